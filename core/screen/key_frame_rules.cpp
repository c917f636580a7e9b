#include "core/screen/key_frame_rules.h"

#include <cstring>

namespace screen {

PreDiffDecision DecideBeforeDiff(const KeyFrameState& s) {
  if (s.keyFrameRequest) return PreDiffDecision::KeyAsked;
  if (s.jpegFramesSinceKey > 100) return PreDiffDecision::KeyJpegCount;
  if (uint64_t{s.frameBytesSinceKey} + s.otherBytesSinceKey > 0x500000) {
    return PreDiffDecision::KeyByteBudget;
  }
  if (s.forceKey) return PreDiffDecision::KeyForced;
  if (s.whiteFrameMode) return PreDiffDecision::SkipWhite;
  return PreDiffDecision::Compare;
}

bool BlockBecomesKeyFrame(int64_t blockPixels, int64_t picturePixels,
                          uint32_t frameBytesSinceKey) {
  if (frameBytesSinceKey <= 0x180000) return false;
  if (blockPixels >= picturePixels) return true;
  const int64_t percent = blockPixels * 100 / picturePixels;
  return frameBytesSinceKey > 0x300000 || percent > 90 ||
         (percent > 70 && frameBytesSinceKey > 0x200000) ||
         (percent > 50 && frameBytesSinceKey > 0x280000);
}

int32_t KeyFrameTime(int32_t t) {
  if (t <= 0) return 0;
  return (t + 63) / 64 * 64;
}

int BufferBytesPerPixel(int bitsPerPixel) {
  return bitsPerPixel == 24 || bitsPerPixel == 32 ? bitsPerPixel / 8 : 3;
}

void Rgb565RowToBgr(const uint8_t* src, size_t count, uint8_t* dst) {
  for (size_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, src + 2 * i, 2);
    Rgb565ToBgr(v, dst + 3 * i);
  }
}

bool ThrottleHalved(bool halvedNow, size_t bytes) {
  if (!halvedNow) return bytes > kThrottleHigh;
  return !(bytes < kThrottleLow);
}

int32_t FrameIntervalFor(int32_t frameRate, bool halved) {
  int32_t rate = halved ? frameRate / 2 : frameRate;
  if (rate < 1) rate = 1;
  return 1000 / rate;
}

}  // namespace screen
