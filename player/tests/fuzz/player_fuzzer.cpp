// libFuzzer target: one input is one media file, opened and decoded by the
// player engine.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "open_and_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto engine = playerfuzz::MakeEngine();
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zqp_fuzz_" + std::to_string(getpid()) + ".zq";
  }();
  playerfuzz::OpenAndDecode(*engine, path, data, size);
  return 0;
}
