#pragma once
// When the screen thread writes a whole key frame instead of a difference
// block, and the small conversions that go with it.  Pure functions, so the
// rules read as tables in the tests.
#include <cstddef>
#include <cstdint>

namespace screen {

// Before the pictures are compared.
enum class PreDiffDecision {
  Compare,        // no key frame due: look for a changed block
  KeyAsked,       // AddKeyFrame asked (item flags 0x60)
  KeyJpegCount,   // more than 100 JPEG blocks since the key frame
  KeyByteBudget,  // more than 5 MiB written since the key frame
  KeyForced,      // a lost block left the file behind the screen
  SkipWhite,      // white-frame mode: nothing but key frames
};

struct KeyFrameState {
  bool keyFrameRequest = false;
  bool forceKey = false;
  bool whiteFrameMode = false;
  uint32_t jpegFramesSinceKey = 0;
  uint32_t frameBytesSinceKey = 0;
  uint32_t otherBytesSinceKey = 0;
};

PreDiffDecision DecideBeforeDiff(const KeyFrameState& s);

// After a block was found: whether its size makes it a key frame.
bool BlockBecomesKeyFrame(int64_t blockPixels, int64_t picturePixels,
                          uint32_t frameBytesSinceKey);

// Key frames fall on the 64 ms grid: the next multiple of 64 at or after t.
int32_t KeyFrameTime(int32_t t);

// Bytes per pixel of the frame buffers: 3 for depths below 24.
int BufferBytesPerPixel(int bitsPerPixel);

// One 5-6-5 value to B, G, R.
inline void Rgb565ToBgr(uint16_t v, uint8_t* bgr) {
  bgr[0] = static_cast<uint8_t>((v << 3) & 0xF8);
  bgr[1] = static_cast<uint8_t>((v >> 3) & 0xFC);
  bgr[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
}
// count 5-6-5 pixels (u16, little-endian) to packed B, G, R.
void Rgb565RowToBgr(const uint8_t* src, size_t count, uint8_t* dst);

// Frame-rate steering by kScreen's fill level: halve above the high mark,
// return to full below the low mark.
inline constexpr size_t kThrottleHigh = 36864000;
inline constexpr size_t kThrottleLow = 27648000;
bool ThrottleHalved(bool halvedNow, size_t screenQueueBytes);
int32_t FrameIntervalFor(int32_t frameRate, bool halved);

}  // namespace screen
