#pragma once
// Entry points of libzqAudio.so, the audio codec every reader and writer of
// AUDIO records goes through.  Callers load the library by name and bind these
// by name; the typedefs below are the shapes they bind.
//
// One packet holds one 64 ms block (2048 samples, mono, 32000 Hz, 16-bit) and
// decodes on a fresh decoder to exactly 4096 bytes, so packets of different
// recordings may follow each other after an edit.
#include <cstdint>

extern "C" {

// One encoder per loaded library.  channels 1, sampleRate 32000, bits 16,
// bitrate in bit/s, complexity 0..10, frameMs 64.  0 on success, negative on
// failure (see GetEncErrorCode).
typedef int32_t (*InitOpusEncoderFn)(int32_t channels, int32_t sampleRate, int32_t bits,
                                     int32_t bitrate, int32_t complexity, int32_t frameMs);
// pcm: pcmBytes (4096) bytes of samples; out must hold pcmBytes bytes.  The
// packet's length, below 1 on failure.
typedef int32_t (*OpusEncodeFn)(const int16_t* pcm, uint8_t* out, int32_t pcmBytes);
typedef int32_t (*GetEncErrorCodeFn)();
typedef void (*DestroyOpusEncoderFn)();

// Creates a decoder into *handle; 0 on success, negative on failure.
typedef int32_t (*InitOpusDecoder2Fn)(int32_t channels, int32_t sampleRate, int32_t bits,
                                      int32_t bitrate, void** handle);
// Decodes one packet into pcm (room for 4096 bytes); PCM bytes written (4096),
// negative on failure.
typedef int32_t (*OpusDecode2Fn)(const uint8_t* packet, int32_t length, int16_t* pcm,
                                 void* handle);
typedef int32_t (*GetDecErrorCode2Fn)(void* handle);
typedef void (*DestroyOpusDecoder2Fn)(void* handle);

}

namespace zqaudio {

inline constexpr char kLibraryName[] = "libzqAudio.so";
inline constexpr int32_t kSampleRate = 32000;
inline constexpr int32_t kBlockSamples = 2048;
inline constexpr int32_t kBlockBytes = kBlockSamples * 2;

// A packet of four empty frames: a gap that decoders conceal (silence on a
// fresh decoder).  Writers use it for a block that could not be encoded.
inline constexpr uint8_t kGapPacket[6] = {0x12, 0x04, 0, 0, 0, 0};

// Values of GetEncErrorCode / GetDecErrorCode2.
enum ErrorCode : int32_t {
  kOk = 0,
  kBadArgument = -1,
  kNotInitialised = -2,
  kCodecFailure = -3,
  kBadPacket = -4,
  kOutOfMemory = -5,
};

}  // namespace zqaudio
