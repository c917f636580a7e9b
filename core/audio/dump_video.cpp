#include "dump_video.h"

#include <cstdlib>

#include "core/core_trace.h"
#include "plat/base/ticks.h"

CDumpVideo::CDumpVideo(void* user, FrameCallback callback, ColourSpaceFn colourSpaceOf, TickClock clock)
    : callback_(callback), user_(user), colourSpaceOf_(colourSpaceOf),
      clock_(clock ? clock : &plat::GetTickCount) {}

int CDumpVideo::SetFormat(int32_t width, int32_t height, double frameRate) {
  std::lock_guard lock(filterLock_);
  width_ = width;
  height_ = height;
  frameRate_ = frameRate;
  return 1;
}

void CDumpVideo::Run() {
  std::lock_guard lock(filterLock_);
  std::lock_guard rlock(receiveLock_);
  TraceMessage("CDumpVideo::Reset()");
  delivered_ = 0;
  startClock_ = clock_();
}

CaptureResult CDumpVideo::CheckMediaType(const MediaType* type) const {
  if (!type) return CaptureResult::Pointer;
  if (type->formatType != FormatType::VideoInfo) return CaptureResult::InvalidArg;
  VideoInfoHeader v;
  if (!type->FormatAs(v)) return CaptureResult::Fail;
  if (type->major != MajorType::Video) return CaptureResult::InvalidArg;
  if (!colourSpaceOf_ || colourSpaceOf_(type->subtype) <= 0) return CaptureResult::InvalidArg;
  const BitmapInfoHeader& b = v.bmiHeader;
  if (width_ > 0 && height_ > 0 && frameRate_ > 0 && (b.biWidth != width_ || b.biHeight != height_))
    return CaptureResult::InvalidArg;
  const int64_t stride = (int64_t{b.biWidth} * b.biBitCount + 31) / 32 * 4;
  const int64_t implied = stride * std::llabs(b.biHeight);
  if ((b.biSizeImage != 0 && b.biSizeImage != implied) || b.biSize != 40) return CaptureResult::InvalidArg;
  return CaptureResult::Ok;
}

CaptureResult CDumpVideo::Receive(const MediaSample& sample) {
  std::lock_guard lock(receiveLock_);
  if (!sample.data) return CaptureResult::Pointer;
  Render(sample.data, sample.length);
  return CaptureResult::Ok;
}

void CDumpVideo::Render(const uint8_t* frame, int32_t length) {
  if (!callback_ || length <= 0) return;
  const uint32_t now = clock_();
  const auto due = static_cast<int64_t>(static_cast<double>(now - startClock_) * frameRate_ * 0.001);
  if (due > delivered_) {
    callback_(frame, length, user_);
    ++delivered_;
  }
}
