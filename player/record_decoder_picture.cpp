// The record decoder's pictures: screen blocks into the image and the
// presentation queue, the cursor's moves and pictures, the camera track and
// a seek's finished picture.
#include <algorithm>
#include <cstring>

#include "core/format/cursor_picture.h"
#include "core/format/header_index.h"
#include "plat/base/byte_order.h"
#include "player/player_trace.h"
#include "player/record_decoder.h"

namespace zqplayer {

namespace {

// The cache holds top-down rows of 4 bytes a pixel.
bool UnpackCursor(const uint8_t* payload, size_t n, std::vector<uint8_t>& out) {
  zq::CursorImage image;
  if (!zq::UnpackCursorPicture(payload, n, image)) return false;
  const size_t w = static_cast<size_t>(image.width);
  out.resize(w * static_cast<size_t>(image.height) * 4);
  for (int32_t r = 0; r < image.height; ++r) {
    const uint8_t* src = image.rows.data() + static_cast<size_t>(r) * image.rowBytes;
    uint8_t* dst = out.data() + static_cast<size_t>(r) * w * 4;
    for (size_t c = 0; c < w; ++c, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0xFF;
    }
  }
  return true;
}

}  // namespace

void RecordDecoder::ClearPicture() {
  plat::CsLock l(presenter_.lock());
  screen_.Clear();
}

Placement RecordDecoder::placement() const {
  plat::CsLock l(presenter_.lock());
  return place_;
}

void RecordDecoder::ComputePlacement() {
  plat::CsLock l(presenter_.lock());
  if (screen_.width() != frameW_ || screen_.height() != frameH_) screen_.SetPictureSize(frameW_, frameH_);
  place_ = KeepRatio(frameW_, frameH_, presenter_.width(), presenter_.height(), false);
  screen_.SetPlacement(place_);
  presenter_.ClearLocked();
}

void RecordDecoder::HandleFrame(const uint8_t* p, size_t n, int32_t t) {
  ScreenBlock b;
  std::memcpy(&b, p + 4, sizeof b);
  const uint8_t* data = p + 4 + sizeof b;
  const size_t size = n - 4 - sizeof b;
  const int32_t count = run_.indexCount;
  if (!state_.live && count > 0) {
    const uint32_t bt = plat::LoadLe<uint32_t>(p);
    const auto it = std::lower_bound(index_.begin(), index_.begin() + count, bt,
                                     [](const zqIndex& e, uint32_t v) { return e.timeMs < v; });
    if (it != index_.begin() + count) {
      const zqIndex& e = *it;
      if (zq::BlockMatchesIndexEntry(b, bt, e) &&
          (e.width != frameW_ || e.height != frameH_ || screen_.width() != e.width)) {
        frameW_ = e.width;
        frameH_ = e.height;
        ComputePlacement();
      }
    }
  }
  if (screen_.width() == 0) return;
  if (state_.seek >= 0) {
    // Painted over before the seek's target: its time counts, its pixels not.
    if (skipCompose_) {
      lastComposedTime_ = t;
      return;
    }
    PlayerTrace("[CocxPlayer::DecodeToFrame] m_Decoder.decoder2: %d %d\n", b.left, b.top);
    plat::CsLock l(presenter_.lock());
    if (screen_.Compose(b, data, size)) lastComposedTime_ = t;
    return;
  }
  PlayerTrace("[CocxPlayer::DecodeToFrame] m_Decoder.decoder: %d %d\n", b.left, b.top);
  PresentEntry e;
  bool ok;
  {
    plat::CsLock l(presenter_.lock());
    ok = screen_.ComposeAndCut(b, data, size, e.patch);
  }
  if (!ok) return;  // the block did not decode: its rectangle stays as it was
  lastComposedTime_ = t;
  e.time = t;
  e.full = e.patch.width == place_.width && e.patch.height == place_.height;
  presenter_.Queue(std::move(e), state_.running);
}

void RecordDecoder::HandleCamera(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t) {
  if (plen <= 4 || !camera_.Decode(tag == VIDEO, payload + 4, plen - 4)) return;
  if (state_.seek >= 0) {
    camera_.ShowNow(t);
    seekHasCamera_ = true;
  } else {
    camera_.Push(t);
  }
}

void RecordDecoder::HandleCursor(const uint8_t* p, size_t n, int32_t t, bool withPicture) {
  if (!showCursor_ || n < 8) return;
  const int16_t x = plat::LoadLe<int16_t>(p + 4), y = plat::LoadLe<int16_t>(p + 6);
  int32_t newPic = -1;
  if (withPicture) {
    if (n < 10) return;
    const uint16_t slot = plat::LoadLe<uint16_t>(p + 8);
    if (slot >= zq::kCursorSlots) return;
    if (n > 10) {
      CursorPicture pic;
      bool ok = false;
      CursorPicInfo info;
      if (zq::ReadCursorPicInfo(p + 4, n - 4, info) == zq::CursorPicForm::Full) {
        pic.hotX = info.hotspotX;
        pic.hotY = info.hotspotY;
        ok = UnpackCursor(p + 4, n - 4, pic.pixels);
        if (ok) {
          pic.width = info.picWidth;
          pic.height = info.picHeight;
        }
      }
      if (!ok) {
        pic = CursorPicture{};
        pic.width = pic.height = 4;
        pic.pixels.assign(4 * 4 * 4, 0xFF);
        placeholderPic_ = slot;
      }
      plat::CsLock l(presenter_.lock());
      presenter_.StoreCursorLocked(slot, std::move(pic));
    }
    decCursorPic_ = slot;
    newPic = slot;
  }
  if (frameW_ == 0 || frameH_ == 0) return;
  int32_t sx = static_cast<int32_t>(int64_t{x} * place_.width / frameW_) + place_.x;
  int32_t sy = static_cast<int32_t>(int64_t{y} * place_.height / frameH_) + place_.y;
  int32_t hx = 0, hy = 0;
  if (decCursorPic_ >= 0) {
    plat::CsLock l(presenter_.lock());
    presenter_.HotSpotLocked(static_cast<size_t>(decCursorPic_), hx, hy);
  }
  if (decCursorPic_ >= 0 && decCursorPic_ == placeholderPic_) sx = presenter_.width();  // the cursor leaves the picture
  const int32_t ax = sx - hx, ay = sy - hy;
  const bool moved = ax != lastCx_ || ay != lastCy_;
  if (state_.seek < 0 && (withPicture || moved)) {
    PresentEntry e;
    e.time = t;
    e.cursorOnly = true;
    e.cx = static_cast<int16_t>(ax);
    e.cy = static_cast<int16_t>(ay);
    e.cx2 = static_cast<int16_t>(sx);
    e.cy2 = static_cast<int16_t>(sy);
    e.cursorPic = newPic;
    presenter_.Queue(std::move(e), state_.running);
  }
  lastCx_ = realCursor_ ? ax : sx;
  lastCy_ = realCursor_ ? ay : sy;
}

void RecordDecoder::ShowSeekedFrame() {
  Patch whole;
  {
    plat::CsLock l(presenter_.lock());
    screen_.WholePicture(whole);
    presenter_.ShowWholeLocked(whole, decCursorPic_, lastCx_, lastCy_);
  }
  if (host_.invalidate) host_.invalidate(0, 0, presenter_.width(), presenter_.height());
  if (cam_) showCamera_(seekHasCamera_);
  state_.lastFrameTime = lastComposedTime_;
  state_.currentTime = list_ ? state_.baseTime.load() : state_.decodedTime.load();
  state_.seek = -1;
  state_.ready.Set();
  if (run_.notify) host_.Post(SeekFinishMessage, 0);
}

}  // namespace zqplayer
