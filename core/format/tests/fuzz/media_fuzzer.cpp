// libFuzzer target: one input is one media file, read by the header-and-index
// loader, both verifiers and the record-walking readers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/format/header_index.h"
#include "core/format/media_exports.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zq_fuzz_" + std::to_string(getpid()) + ".zq";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  {
    zq::StdFile in(path.c_str(), "rb");
    zq::HeaderAndIndex hi;
    if (zq::LoadHeaderAndIndex(in.get(), hi)) zq::FindIndexEntry(hi, 640);
  }
  verifyZqFile(path.c_str());
  verifyWholeZqFile(path.c_str());
  GetNextFrameTs(path.c_str(), 100);
  GetPrevFrameTs(path.c_str(), 300);
  int32_t w, h;
  GetKeyframeDim(path.c_str(), 128, &w, &h);
  return 0;
}
