// libFuzzer target: a mutated recording through the whole Xvid re-packing
// job (index, scan, grouping, decoding, coding and the rewrite), as the
// exports run it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/xvid_repack_exports.h"

namespace {

std::string Folder() {
  const char* tmp = getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/xvid_repack_fuzz_XXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = Folder();
  if (dir.empty()) return 0;
  const std::string in = dir + "/in.zq", out = dir + "/out.zq";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (XvidStart(in.c_str(), out.c_str()) == 1) {
    while (XvidTime() >= 0) usleep(100);
    XvidStop();
  }
  std::remove(out.c_str());
  return 0;
}
