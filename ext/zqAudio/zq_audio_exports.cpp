// The exported functions: argument checks first, then the block codec.
#include <cstdint>
#include <mutex>
#include <new>
#include <span>

#include "opus_packet.h"
#include "plat/base/export.h"
#include "zqAudio.h"

namespace {

// 512-sample frames: the better of the two sizes custom mode accepts, at
// every bitrate we use (measured with speech-like signals).
constexpr int kFrameSamples = 512;

struct EncoderSlot {
  std::mutex mutex;
  zqaudio::BlockEncoder* encoder = nullptr;
  int32_t error = zqaudio::kNotInitialised;
};

EncoderSlot& Slot() {
  static EncoderSlot slot;
  return slot;
}

struct Decoder {
  zqaudio::BlockDecoder codec;
  int32_t error = zqaudio::kOk;
};

}  // namespace

extern "C" BRV_EXPORT int32_t InitOpusEncoder(int32_t channels, int32_t sampleRate, int32_t bits, int32_t bitrate,
                                              int32_t complexity, int32_t frameMs) {
  EncoderSlot& s = Slot();
  std::lock_guard lock(s.mutex);
  if (channels != 1 || sampleRate != zqaudio::kSampleRate || bits != 16 || frameMs != 64) {
    s.error = zqaudio::kBadArgument;
    return s.error;
  }
  auto* enc = new (std::nothrow) zqaudio::BlockEncoder;
  if (!enc) return s.error = zqaudio::kOutOfMemory;
  int32_t err = 0;
  zqaudio::BlockEncoder::Options o;
  o.frameSamples = kFrameSamples;
  o.bitrate = bitrate;
  o.complexity = complexity;
  if (!enc->Init(o, &err)) {
    delete enc;
    return s.error = err;
  }
  delete s.encoder;
  s.encoder = enc;
  return s.error = zqaudio::kOk;
}

extern "C" BRV_EXPORT int32_t OpusEncode(const int16_t* pcm, uint8_t* out, int32_t pcmBytes) {
  EncoderSlot& s = Slot();
  std::lock_guard lock(s.mutex);
  if (!s.encoder) return s.error = zqaudio::kNotInitialised;
  if (!pcm || !out || pcmBytes != zqaudio::kBlockBytes) return s.error = zqaudio::kBadArgument;
  const int32_t n = s.encoder->Encode(pcm, out, pcmBytes);
  s.error = n > 0 ? zqaudio::kOk : n;
  return n;
}

extern "C" BRV_EXPORT int32_t GetEncErrorCode() {
  EncoderSlot& s = Slot();
  std::lock_guard lock(s.mutex);
  return s.error;
}

extern "C" BRV_EXPORT void DestroyOpusEncoder() {
  EncoderSlot& s = Slot();
  std::lock_guard lock(s.mutex);
  delete s.encoder;
  s.encoder = nullptr;
  s.error = zqaudio::kNotInitialised;
}

// The bitrate is not needed to decode (the packets say everything); it is
// checked only for being a plausible value.
extern "C" BRV_EXPORT int32_t InitOpusDecoder2(int32_t channels, int32_t sampleRate, int32_t bits, int32_t bitrate,
                                               void** handle) {
  if (!handle) return zqaudio::kBadArgument;
  *handle = nullptr;
  if (channels != 1 || sampleRate != zqaudio::kSampleRate || bits != 16 || bitrate < 0)
    return zqaudio::kBadArgument;
  auto* d = new (std::nothrow) Decoder;
  if (!d) return zqaudio::kOutOfMemory;
  *handle = d;
  return zqaudio::kOk;
}

extern "C" BRV_EXPORT int32_t OpusDecode2(const uint8_t* packet, int32_t length, int16_t* pcm, void* handle) {
  auto* d = static_cast<Decoder*>(handle);
  if (!d) return zqaudio::kBadArgument;
  if (!packet || length <= 0 || !pcm) return d->error = zqaudio::kBadArgument;
  const int32_t n = d->codec.Decode(std::span(packet, static_cast<size_t>(length)), pcm);
  d->error = n > 0 ? zqaudio::kOk : n;
  return n;
}

extern "C" BRV_EXPORT int32_t GetDecErrorCode2(void* handle) {
  auto* d = static_cast<Decoder*>(handle);
  return d ? d->error : zqaudio::kBadArgument;
}

extern "C" BRV_EXPORT void DestroyOpusDecoder2(void* handle) { delete static_cast<Decoder*>(handle); }
