// Mutated files through the WAV conversion and the cropping job.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "advedit/clip_frame.h"
#include "advedit/wave_import.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/advimpfuzzXXXXXX";
    const char* d = mkdtemp(t);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool wave = data[0] % 2 == 0;
  const std::string dir = Folder();
  const std::string path = dir + "/in";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (wave) {
    advedit::ConvertWaveTo32k(path, dir + "/out.wa2", nullptr);
  } else {
    std::atomic<int32_t> progress{0};
    std::atomic<bool> cancel{false};
    advedit::RunClipFrame(path, dir + "/out.zq", {2, 1, 13, 9}, progress, cancel);
    if (progress.load() != -1 && progress.load() != -2) std::abort();
  }
  return 0;
}
