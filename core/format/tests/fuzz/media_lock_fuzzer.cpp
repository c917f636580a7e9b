// libFuzzer target: the password lock of a media file.  Input: one byte of
// the password's length (up to 40), the password, the media file.  The
// state query, the lock and the unlock with the right and a wrong password
// keep their rules: a locked file opens only with its password, and lock
// then unlock gives back the bytes it started from.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/format/media_exports.h"
#include "core/format/media_format.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zq_lock_fuzz_" + std::to_string(getpid()) + ".zq";
  }();
  return path;
}

std::string ReadBack(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t pwLength = std::min<size_t>(data[0] % 41, size - 1);
  // The password as the unlock program passes it: a C string.
  std::string password(reinterpret_cast<const char*>(data + 1), pwLength);
  password = password.c_str();
  const std::string media(reinterpret_cast<const char*>(data + 1 + pwLength), size - 1 - pwLength);
  const std::string& path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(media.data(), 1, media.size(), f);
  std::fclose(f);

  const std::string token = zq::LockCallerToken();
  if (ECT(path.c_str(), password.c_str(), "not the caller") > 0 || UnECT(path.c_str(), password.c_str(), "") > 0)
    std::abort();  // only the suite's callers lock and unlock
  const int32_t state = GetECTState(path.c_str());
  if (state == 0) {
    if (ECT(path.c_str(), password.c_str(), token.c_str()) != 1 || GetECTState(path.c_str()) != 1) return 0;
    const std::string wrong = password + "x";
    if (UnECT(path.c_str(), wrong.c_str(), token.c_str()) == 1) std::abort();
    if (UnECT(path.c_str(), password.c_str(), token.c_str()) != 1 || GetECTState(path.c_str()) != 0) std::abort();
    if (ReadBack(path) != media) std::abort();
  } else if (state == 1) {
    if (ECT(path.c_str(), password.c_str(), token.c_str()) == 1) std::abort();  // locked once only
    UnECT(path.c_str(), password.c_str(), token.c_str());
  }
  return 0;
}
