// A deterministic stand-in for libzqAudio.so: a "packet" is the block's
// bytes unchanged, and a block starting with 0x7777 fails to encode.
#include <cstdint>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int32_t InitOpusEncoder(int32_t channels, int32_t rate, int32_t bits, int32_t, int32_t, int32_t) {
  return channels == 1 && rate == 32000 && bits == 16 ? 0 : -1;
}
FAKE_EXPORT int32_t OpusEncode(const int16_t* pcm, uint8_t* out, int32_t bytes) {
  if (pcm[0] == 0x7777) return -1;
  std::memcpy(out, pcm, bytes);
  return bytes;
}
FAKE_EXPORT int32_t GetEncErrorCode() { return 0; }
#ifndef FAKE_WITHOUT_DESTROY
FAKE_EXPORT void DestroyOpusEncoder() {}
#endif
