// libzqMP3.so: thin entry points over LAME.
#include <lame/lame.h>

#include <cstdint>
#include "plat/base/export.h"

namespace {
lame_t L(void* e) { return static_cast<lame_t>(e); }
}  // namespace

extern "C" BRV_EXPORT void* zqmp3_create() { return lame_init(); }

extern "C" BRV_EXPORT int32_t zqmp3_close(void* e) { return e ? lame_close(L(e)) : -1; }

extern "C" BRV_EXPORT int32_t zqmp3_set_channels(void* e, int32_t n) { return e ? lame_set_num_channels(L(e), n) : -1; }

// 3 is mono.
extern "C" BRV_EXPORT int32_t zqmp3_set_mode(void* e, int32_t mode) {
  return e && mode >= 0 && mode <= 4 ? lame_set_mode(L(e), static_cast<MPEG_mode>(mode)) : -1;
}

extern "C" BRV_EXPORT int32_t zqmp3_set_in_rate(void* e, int32_t hz) {
  return e ? lame_set_in_samplerate(L(e), hz) : -1;
}

extern "C" BRV_EXPORT int32_t zqmp3_set_out_rate(void* e, int32_t hz) {
  return e ? lame_set_out_samplerate(L(e), hz) : -1;
}

extern "C" BRV_EXPORT int32_t zqmp3_set_bitrate(void* e, int32_t kbps) { return e ? lame_set_brate(L(e), kbps) : -1; }

// Writes the Info frame that tells players the exact length.
extern "C" BRV_EXPORT int32_t zqmp3_set_info_tag(void* e, int32_t on) {
  return e ? lame_set_bWriteVbrTag(L(e), on) : -1;
}

// 0 best .. 9 fastest.
extern "C" BRV_EXPORT int32_t zqmp3_set_quality(void* e, int32_t q) { return e ? lame_set_quality(L(e), q) : -1; }

extern "C" BRV_EXPORT int32_t zqmp3_init_params(void* e) { return e ? lame_init_params(L(e)) : -1; }

extern "C" BRV_EXPORT int32_t zqmp3_encode(void* e, const int16_t* left, const int16_t* right, int32_t samples,
                                           uint8_t* out, int32_t outSize) {
  if (!e || !left || !out || samples < 0 || outSize < 0) return -1;
  return lame_encode_buffer(L(e), left, right ? right : left, samples, out, outSize);
}

extern "C" BRV_EXPORT int32_t zqmp3_flush(void* e, uint8_t* out, int32_t outSize) {
  if (!e || !out || outSize < 0) return -1;
  return lame_encode_flush(L(e), out, outSize);
}

extern "C" BRV_EXPORT int32_t zqmp3_tag_frame(void* e, uint8_t* out, int32_t outSize) {
  if (!e || !out || outSize < 0) return -1;
  return static_cast<int32_t>(lame_get_lametag_frame(L(e), out, static_cast<size_t>(outSize)));
}
