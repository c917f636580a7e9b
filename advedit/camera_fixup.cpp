#include "advedit/camera_fixup.h"

#include <cstring>

#include "advedit/adv_trace.h"
#include "advedit/gen_video.h"
#include "core/devices/capture_formats.h"
#include "core/format/media_format.h"

namespace advedit {
namespace {

// Coded pictures never come near this; it bounds the record buffer.
constexpr size_t kCodedSlack = 65536;

std::unique_ptr<CXvidEncoder> NewEncoder(int32_t w, int32_t h) {
  auto e = std::make_unique<CXvidEncoder>(w, h, 10.0, static_cast<int32_t>(int64_t{w} * h * 64000 / 19200),
                                          89999999, csp::kI420);
  if (!e->Initialize()) return nullptr;
  return e;
}

size_t I420Size(int32_t w, int32_t h) { return static_cast<size_t>(w) * h * 3 / 2; }

}  // namespace

bool CameraFixup::Open(int32_t maxWidth, int32_t maxHeight) {
  if (maxWidth <= 0 || maxHeight <= 0 || !decoder_.Initialize()) return false;
  encoder_ = NewEncoder(maxWidth, maxHeight);
  if (!encoder_) return false;
  work_.assign(I420Size(maxWidth, maxHeight), 0);
  picture_.assign(work_.size(), 0);
  return true;
}

bool CameraFixup::Decode(const std::vector<uint8_t>& rec) {
  if (!decoder_.ready() || rec.size() <= zq::kRecordHeadSize) return false;
  const uint8_t* bits = rec.data() + zq::kRecordHeadSize;
  int left = static_cast<int>(rec.size() - zq::kRecordHeadSize);
  // A stream header comes out on its own call; the picture follows.
  while (left > 1) {
    const int w = decoder_.width(), h = decoder_.height();
    const bool fits = w > 0 && I420Size(w, h) <= work_.size();
    XvidDecodeStats st;
    const int used = decoder_.Decode(bits, left, work_.data(), work_.size(), &st);
    if (st.type > 0) {
      // A picture larger than the sources' camera size is not kept.
      if (!fits) return false;
      std::memcpy(picture_.data(), work_.data(), I420Size(w, h));
      width_ = w;
      height_ = h;
      havePicture_ = true;
      return true;
    }
    if (used <= 0 || used > left) return false;
    bits += used;
    left -= used;
  }
  return false;
}

bool CameraFixup::Recode(uint32_t y, bool forceKey, std::vector<uint8_t>& rec) {
  if (!havePicture_) return false;
  // A track whose pictures are smaller than the largest gets a coder of its
  // own size; a fresh coder starts with a key picture.
  if (!encoder_ || encoder_->width() != width_ || encoder_->height() != height_) {
    encoder_ = NewEncoder(width_, height_);
    if (!encoder_) return false;
  }
  rec.resize(zq::kRecordHeadSize + I420Size(width_, height_) + kCodedSlack);
  RecordHead head{};
  const int32_t n = genVideo(*encoder_, rec.data() + zq::kRecordHeadSize, rec.size() - zq::kRecordHeadSize,
                             picture_.data(), forceKey, &head);
  if (n <= 0) return false;
  head.timeMs = y;
  std::memcpy(rec.data(), &head, sizeof head);
  rec.resize(head.length);
  keyWritten_ = true;
  ++recoded_;
  return true;
}

CameraFixup::Result CameraFixup::Camera(std::vector<uint8_t>& rec, uint32_t y) {
  const uint8_t tag = rec[0];
  const bool decoded = Decode(rec);
  // Outside a restart, and at the track's own key picture, the record is
  // copied; from its key picture on the track's stream is whole again.
  if (!fixing_ || tag == VIDEO) {
    if (tag == VIDEO) fixing_ = false;
    std::memcpy(rec.data() + 5, &y, 4);
    return Result::Write;
  }
  if (!decoded) return Result::Drop;
  LogMessage("call genVideo on %d", static_cast<int>(y));
  // The first picture of a restart is a key picture, so that the stream
  // decodes from the key frame on whatever came before.
  return Recode(y, !keyWritten_, rec) ? Result::Write : Result::Drop;
}

bool CameraFixup::KeyBeforeAudio(uint32_t y, std::vector<uint8_t>& rec) {
  if (!fixing_ || keyWritten_ || !havePicture_) return false;
  return Recode(y, true, rec);
}

}  // namespace advedit
