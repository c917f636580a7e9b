#pragma once
// Series files of the second player build for tests: an audio-track file
// whose AUDIO records carry Vorbis packets made with libvorbisenc in the
// build's 32 kbit/s mode, one record per 2048 samples, without the header
// packets (the player has them as resources).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace playertest {

struct SeriesShape {
  int32_t durationMs = 2048;                  // a multiple of 64
  std::function<double(int64_t)> signal;      // sample index -> -1 .. 1; null: silence
  // A camera track of this size (0: none): a flat picture of this colour
  // (B, G, R) every 128 ms, a key picture every 512 ms.
  uint16_t cameraWidth = 0, cameraHeight = 0;
  uint8_t cameraColour[3] = {30, 160, 220};
};

bool BuildSeriesFile(const SeriesShape& shape, std::string& bytes);
// The three header packets of the encoder's mode.
bool SeriesHeaderPackets(std::vector<std::string>& packets);

}  // namespace playertest
