// libFuzzer target: a media file of an older edition (5, 6 or 7) through the
// project format library's readers of the older layouts and its upgrades to
// the current edition, as the format converter calls them, and the written
// file through the whole-file verifier the converter runs on it next (a
// damaged older file can give a current file that the verifier refuses: the
// converter then stops with its verify message).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/format/media_exports.h"
#include "ext/morlet/morlet.h"

namespace {

std::string TempName(const char* what) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/morlet_fuzz_" + std::to_string(getpid()) + what;
}

int32_t WaitEnd() {
  for (int i = 0; i < 20000; ++i) {
    const int32_t t = GetConvertTime();
    if (t < 0) return t;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::abort();  // an upgrade of a small file that does not end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string source = TempName(".old"), target = TempName(".qvm");
  FILE* f = std::fopen(source.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  GetZqLength(source.c_str());
  int32_t w = 0, h = 0;
  GetB5FileHeaderDim(source.c_str(), &w, &h);
  for (auto upgrade : {&Q7Upgrade, &B6Upgrade, &B5Upgrade}) {
    std::remove(target.c_str());
    if (upgrade(source.c_str(), target.c_str()) != 1) continue;
    if (WaitEnd() == morlet::kEnded) verifyWholeZqFile(target.c_str());
  }
  return 0;
}
