#pragma once
// The sound of AUDIO records for the exporters: the Opus component bound
// by name, one decoder, and the WAV file the MP4 export muxes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ext/zqAudio/zqaudio_binding.h"

#include "plat/base/library_text.h"

namespace convert {

inline constexpr plat::LibraryMissing kZqAudioMissingText{"libzqAudio.so"};

class SoundDecoder {
 public:
  ~SoundDecoder() { Close(); }
  // Binds the component; false (after the component message) when it is
  // missing.
  bool Load();
  // False when the component refuses these parameters.
  bool Open(int channels, int sampleRate, int bitrate);
  // PCM bytes of one packet into pcm, negative when it does not decode.
  int Decode(const uint8_t* packet, size_t length);
  const int16_t* pcm() const { return pcm_.data(); }
  void Close();

 private:
  zqaudio::ZqAudioBinding audio_;
  void* handle_ = nullptr;
  std::vector<int16_t> pcm_ = std::vector<int16_t>(16384);
};

// A 16-bit PCM WAV file whose two lengths are filled in at the end.
class WavFile {
 public:
  ~WavFile();
  bool Create(const std::string& path, int channels, int sampleRate);
  bool Append(const void* data, size_t n);
  uint64_t DataBytes() const { return data_; }
  // Writes the lengths and closes; false when any write failed.
  bool Finish();

 private:
  FILE* f_ = nullptr;
  uint64_t data_ = 0;
  bool ok_ = true;
};

}  // namespace convert
