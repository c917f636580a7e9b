#include "core/format/media_format.h"

#include <cstring>
#include <mutex>

namespace zq {

ZQ_Header MakeEmptyProjectHeader() {
  ZQ_Header h;
  std::memset(&h, 0, sizeof h);
  h.version = kEmptyProjectVersion;
  h.endOfData = kHeaderSize;
  return h;
}

namespace {

struct TokenState {
  std::mutex mutex;
  std::string token = kDefaultLockCallerToken;
};

TokenState& Token() {
  static TokenState state;
  return state;
}

}  // namespace

void SetLockCallerToken(const char* token) {
  TokenState& s = Token();
  std::lock_guard lock(s.mutex);
  s.token = (token && *token) ? token : kDefaultLockCallerToken;
}

std::string LockCallerToken() {
  TokenState& s = Token();
  std::lock_guard lock(s.mutex);
  return s.token;
}

bool IsLockCallerToken(const char* token) {
  if (!token) return false;
  TokenState& s = Token();
  std::lock_guard lock(s.mutex);
  return s.token == token;
}

}  // namespace zq
