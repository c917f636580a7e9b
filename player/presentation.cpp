// The presentation thread (the clock and the drawing of due entries) and the
// audio thread that keeps the sound output fed from the PCM ring.
#include <algorithm>
#include <cstring>

#include "plat/base/ticks.h"
#include "player/player_engine.h"
#include "player/player_trace.h"

namespace zqplayer {

// ---- drawing (canvas lock held) ----

void PlayerEngine::ClearSurface() { std::fill(surface_.begin(), surface_.end(), 0); }

void PlayerEngine::BlitPatch(const Patch& p) {
  const int32_t x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
  const int32_t x1 = std::min(p.x + p.width, dcW_), y1 = std::min(p.y + p.height, dcH_);
  if (x0 >= x1 || y0 >= y1 || p.pixels.size() < static_cast<size_t>(p.width) * p.height * 3) return;
  for (int32_t y = y0; y < y1; ++y)
    std::memcpy(surface_.data() + (static_cast<size_t>(y) * dcW_ + x0) * 3,
                p.pixels.data() + (static_cast<size_t>(y - p.y) * p.width + (x0 - p.x)) * 3,
                static_cast<size_t>(x1 - x0) * 3);
}

// Cursor points are top-down like the screen; the surface's rows are
// bottom-up, so row r of the cursor lands on surface row dcH - 1 - (y + r).
void PlayerEngine::RestoreCursorBackground() {
  if (!backSaved_) return;
  for (int32_t r = 0; r < backH_; ++r) {
    const int32_t sy = dcH_ - 1 - (backY_ + r);
    std::memcpy(surface_.data() + (static_cast<size_t>(sy) * dcW_ + backX_) * 3,
                cursorBack_.data() + static_cast<size_t>(r) * backW_ * 3, static_cast<size_t>(backW_) * 3);
  }
  backSaved_ = false;
}

void PlayerEngine::DrawCursor(int32_t x, int32_t y) {
  curX_ = x;
  curY_ = y;
  if (cursorShown_ < 0) return;
  const CursorPicture& pic =
      !realCursor_ && !substitute_.pixels.empty() ? substitute_ : cursorCache_[static_cast<size_t>(cursorShown_)];
  if (pic.width <= 0 || pic.pixels.empty()) return;
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + pic.width, dcW_), y1 = std::min(y + pic.height, dcH_);
  if (x0 >= x1 || y0 >= y1) return;
  backX_ = x0;
  backY_ = y0;
  backW_ = x1 - x0;
  backH_ = y1 - y0;
  cursorBack_.resize(static_cast<size_t>(backW_) * backH_ * 3);
  for (int32_t r = 0; r < backH_; ++r) {
    const int32_t sy = dcH_ - 1 - (y0 + r);
    uint8_t* row = surface_.data() + (static_cast<size_t>(sy) * dcW_ + x0) * 3;
    std::memcpy(cursorBack_.data() + static_cast<size_t>(r) * backW_ * 3, row, static_cast<size_t>(backW_) * 3);
    const uint8_t* src = pic.pixels.data() + (static_cast<size_t>(y0 - y + r) * pic.width + (x0 - x)) * 4;
    for (int32_t c = 0; c < backW_; ++c, src += 4) {
      // White is the transparent colour of cursor pictures.
      if (src[0] == 0xFF && src[1] == 0xFF && src[2] == 0xFF) continue;
      row[c * 3] = src[0];
      row[c * 3 + 1] = src[1];
      row[c * 3 + 2] = src[2];
    }
  }
  backSaved_ = true;
}

void PlayerEngine::SetSubstituteCursor(int32_t width, int32_t height, const uint8_t* bgra, size_t bytes) {
  if (width < 1 || height < 1 || width > 256 || height > 256 || !bgra ||
      bytes < static_cast<size_t>(width) * height * 4)
    return;
  CursorPicture pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.assign(bgra, bgra + static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pic.pixels.size(); i += 4)
    if (pic.pixels[i + 3] < 128) pic.pixels[i] = pic.pixels[i + 1] = pic.pixels[i + 2] = 0xFF;
  plat::CsLock l(canvasLock_);
  substitute_ = std::move(pic);
}

int32_t PlayerEngine::BltFrame(int32_t now) {
  while (running_) {
    const int32_t r = qRead_.load();
    if (r == qWrite_.load()) return kEndOfTime;
    PresentEntry& e = queue_[static_cast<size_t>(r)];
    if (e.time > now) return e.time;
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    bool changed = false;
    {
      plat::CsLock l(canvasLock_);
      if (!e.cursorOnly) {
        RestoreCursorBackground();
        if (e.full) ClearSurface();
        BlitPatch(e.patch);
        if (showCursor_ && cursorShown_ >= 0 && curX_ != 0xFF00) DrawCursor(curX_, curY_);
        ix = e.patch.x;
        iy = dcH_ - e.patch.y - e.patch.height;
        iw = e.patch.width;
        ih = e.patch.height;
        changed = true;
        lastFrameTime_ = e.time;
      } else if (showCursor_) {
        const int32_t ox = backX_, oy = backY_, ow = backSaved_ ? backW_ : 0, oh = backSaved_ ? backH_ : 0;
        if (e.cursorPic >= 0) cursorShown_ = e.cursorPic;
        const int32_t x = realCursor_ || e.cx2 < 0 ? e.cx : e.cx2;
        const int32_t y = realCursor_ || e.cy2 < 0 ? e.cy : e.cy2;
        RestoreCursorBackground();
        DrawCursor(x, y);
        // The union of the old and the new cursor rectangles (top-down).
        const int32_t nx = backSaved_ ? backX_ : ox, ny = backSaved_ ? backY_ : oy;
        const int32_t nw = backSaved_ ? backW_ : 0, nh = backSaved_ ? backH_ : 0;
        if (ow + nw > 0) {
          const int32_t ax = ow ? std::min(ox, nx) : nx, ay = oh ? std::min(oy, ny) : ny;
          const int32_t bx = std::max(ox + ow, nx + nw), by = std::max(oy + oh, ny + nh);
          ix = ax;
          iy = ay;
          iw = bx - ax;
          ih = by - ay;
          changed = true;
        }
      }
    }
    e.patch.pixels = std::vector<uint8_t>();
    qRead_.store((r + 1) % kPresentSlots);
    if (changed && host_.invalidate) host_.invalidate(ix, iy, iw, ih);
  }
  return kEndOfTime;
}

void PlayerEngine::ShowFrameFunc() {
  PlayerTrace("[CocxPlayer::ShowFrameFunc] begin on %d, bShowVideo=%d m_lDecodedFrameTime=%d\n",
              currentTime_.load(), 0, decodedFrameTime_.load());
  const bool cam = camRun_;
  bool camStarted = false;
  size_t camAt = 0;
  // Whether the stretch holding the clock has camera pictures: the key-frame
  // interval's camera code, or for the second build the segment's file.
  auto stretchHasCamera = [this](size_t k) {
    if (bv()) {
      const auto& segs = bvActive_.segs;
      if (k >= segs.size()) return false;
      const int32_t f = segs[k].fileIndex;
      return f >= 0 && static_cast<size_t>(f) < bvCamera_.size() && bvCamera_[static_cast<size_t>(f)] != 0;
    }
    return k < static_cast<size_t>(indexCount_) && (index_[k].cameraFlags & zq::kIndexCameraMask) != 0;
  };
  auto stretchEnd = [this](size_t k) -> int64_t {
    if (bv()) {
      const auto& segs = bvActive_.segs;
      return k < segs.size() ? int64_t{segs[k].pos} + segs[k].len : INT64_MAX;
    }
    return k + 1 < static_cast<size_t>(indexCount_) ? int64_t{index_[k + 1].timeMs} : INT64_MAX;
  };
  auto stretchStart = [this](size_t k) -> int32_t {
    if (bv()) return k < bvActive_.segs.size() ? bvActive_.segs[k].pos : -1;
    return k < static_cast<size_t>(indexCount_) ? static_cast<int32_t>(index_[k].timeMs) : -1;
  };
  // Play lists of the media player map times: their stretches are not the index's.
  const bool track = cam && (bv() || !active_.Active());
  try {
    while (running_) {
      if (playState_ == PS_PAUSE) {
        plat::Sleep(128);
        continue;
      }
      const int32_t t0 = sound_.PlayedMs();
      if (t0 < 0) {
        PlayerTrace("[CocxPlayer::ShowFrameFunc] waverTime neg\n");
        plat::Sleep(live_ ? 1 : 20);
        continue;
      }
      const int32_t t = static_cast<int32_t>(int64_t{t0} * speed_ / 10) + sound_.timeAdjust();
      int32_t now = baseTime_ + 64 + t;
      // The clock stands at the end once the sound has played out.
      if (!live_) now = std::min(now, timelineEnd());
      currentTime_ = now;
      int32_t next = BltFrame(now + 8);
      if (cam) {
        if (track && !camStarted) {
          camStarted = true;
          const int32_t k = bv() ? bvActive_.SegmentAt(now) : -1;
          camAt = k >= 0 ? static_cast<size_t>(k) : 0;
          if (!bv())
            while (camAt + 1 < static_cast<size_t>(indexCount_) && int64_t{index_[camAt + 1].timeMs} <= now) ++camAt;
          if (!stretchHasCamera(camAt)) {
            PlayerTrace("[CocxPlayer::ShowFrameFunc] hide video on ts=%d pIndex->timestamp=%d\n", now,
                        stretchStart(camAt));
            PostCamera(false);
          }
        }
        while (track && now >= stretchEnd(camAt)) {
          ++camAt;
          if (!stretchHasCamera(camAt)) {
            PlayerTrace("[CocxPlayer::ShowFrameFunc] HIDE video on ts=%d pIndex->timestamp=%d\n", now,
                        stretchStart(camAt));
            PostCamera(false);
          }
        }
        bool moved = false;
        next = std::min(next, camera_.Step(now + 8, moved));
        if (moved) {
          PostCamera(true);
          if (host_.invalidate) host_.invalidate(0, 0, 0, 0);
        }
      }
      if (sound_.TakeEnded()) {
        UpdatePlayState(streamEnded_ ? PS_LIVE_ENDED : PS_END_OF_STREAM);
      }
      const int64_t wait = std::clamp<int64_t>(int64_t{next} - now, 1, 128);
      plat::Sleep(static_cast<uint32_t>(wait));
    }
  } catch (...) {
  }
  showRunning_ = false;
  PlayerTrace("[CocxPlayer::ShowFrameFunc] ~ShowFrameFunc\n");
}

}  // namespace zqplayer
