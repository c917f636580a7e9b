// Seeds of the media-jobs fuzzer: a short recording with real audio for
// each job, and a screen block for the codec.
#include <cstdio>
#include <string>

#include "adv_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  const std::string rec =
      advtest::RealRecording({.keyFrames = 3, .msPerKeyFrame = 256, .width = 16, .height = 12}).Build();
  for (char mode = 1; mode <= 3; ++mode) {
    const std::string seed = std::string(1, mode) + rec;
    if (!zqtest::WriteFileBytes(dir + "/seed" + std::to_string(int(mode)), seed)) return 1;
  }
  std::string block(1, '\0');
  const ScreenBlock b{24, zq::kCombineReplace, ZQ_COMPRESS_RAW, 0, 0, 0, 3, 3};
  block += std::string(reinterpret_cast<const char*>(&b), sizeof b) + std::string(48, '\x40');
  return zqtest::WriteFileBytes(dir + "/seed0", block) ? 0 : 1;
}
