// Writes small recordings with moving-picture runs as the re-packing
// fuzzer's seed corpus.
#include <fstream>
#include <string>

#include "moving_picture_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  convtest::MovingPictureShape s;
  s.width = 160;
  s.height = 120;
  s.durationMs = 1024;
  s.keyEveryMs = 512;
  s.videoWidth = 120;
  s.videoHeight = 96;
  s.changeMs = 192;
  s.runs = {{64, 448, 16, 8, true}, {576, 960, 32, 16, false}};
  const std::string bytes = convtest::MovingPictureRecording(s);
  std::ofstream out(std::string(argv[1]) + "/runs.zq", std::ios::binary);
  out << bytes;
  return bytes.empty() || !out ? 1 : 0;
}
