// The presentation thread (zqp-present): the clock from the sound output's
// played bytes, the presenter's due entries drawn by it, the camera window
// and the end of the stream.
#include <algorithm>
#include <cstring>

#include "plat/base/ticks.h"
#include "player/player_engine.h"
#include "player/player_trace.h"

namespace zqplayer {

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
      int32_t next = presenter_.DrawDue(now + 8, running_, lastFrameTime_);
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
