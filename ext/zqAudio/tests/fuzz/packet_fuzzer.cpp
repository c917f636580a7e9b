// libFuzzer target: one input is one AUDIO record payload for the decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ext/zqAudio/opus_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zqaudio::BlockDecoder dec;
  int16_t pcm[2048];
  dec.Decode(std::span(data, size), pcm);
  return 0;
}
