#pragma once
// The audio component's decoder, bound by name for one job: AUDIO record
// packets back to 4096 bytes of 16-bit mono PCM.
#include <cstdint>
#include <string>

#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/dynlib.h"
#include "plat/base/library_text.h"

namespace advedit {

inline constexpr plat::LibraryMissing kZqAudioMissingText{"libzqAudio.so"};

// The component's file name; tests point it elsewhere.  Null restores it.
void SetAudioLibraryName(const char* name);
std::string AudioLibraryName();

class AudioDecoder {
 public:
  AudioDecoder() = default;
  ~AudioDecoder() { Destroy(); }
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Loads the component (a missing one is shown through the component
  // message) and creates the decoder.  False on any failure.
  bool Init(int32_t channels, int32_t sampleRate, int32_t bitsPerSecond);
  // One packet into pcm (kBlockBytes); PCM bytes written, or -1 when the
  // decoder failed or did not give one whole block.
  int32_t Decode(const uint8_t* packet, int32_t length, int16_t* pcm);
  void Destroy();

 private:
  plat::DynLib lib_;
  zqaudio::ZqAudioDecoderEntries entries_;
  void* handle_ = nullptr;
};

}  // namespace advedit
