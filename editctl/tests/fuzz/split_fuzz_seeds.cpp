// Writes the split fuzzer's seeds: command files with recordings of each
// kind (key-frame pieces, rebuilt starts, camera video, cursor pictures).
#include <cstdio>
#include <string>

#include "media_builder.h"
#include "real_source.h"
#include "split_fuzz_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  zqtest::RecordingLayout camera;
  camera.cameraCode = zq::kCamera240;
  camera.withCmd = true;
  edtest::RealSource real(40, 24, true);
  real.Segment(0, 384);
  real.Segment(384, 384);
  const std::string seeds[] = {
      edfuzz::Pack("0,128,a\r\n128,384,b\r\n", zqtest::Recording({}).Build()),
      edfuzz::Pack("100,300,a\n300,99999,b\n", zqtest::Recording(camera).Build()),
      edfuzz::Pack("0,200,a\n200,700,b\n", real.Build()),
      edfuzz::Pack("500,768,a\n", real.Build()),
  };
  int n = 0;
  for (const std::string& s : seeds) {
    FILE* f = std::fopen((folder + "/seed" + std::to_string(n++)).c_str(), "wb");
    if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
