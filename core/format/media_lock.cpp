// The password lock of a media file (a weak lock kept for compatibility).
#include "core/format/header_index.h"
#include "core/format/media_exports.h"

using namespace zq;

namespace {

bool WriteLockWord(FILE* f, uint32_t word) {
  return SeekTo(f, offsetof(ZQ_Header, lockWord)) && WriteExact(f, &word, sizeof word) &&
         std::fflush(f) == 0;
}

}  // namespace

extern "C" {

int32_t GetECTState(const char* path) {
  StdFile f(path, "rb");
  ZQ_Header h;
  if (!f || !LoadHeader(f.get(), h)) return -1;
  return IsUnlocked(h) ? 0 : 1;
}

int32_t ECT(const char* path, const char* password, const char* token) {
  if (!IsLockCallerToken(token)) return 0;
  StdFile f(path, "r+b");
  ZQ_Header h;
  if (!f || !LoadHeader(f.get(), h)) return -1;
  if (!IsUnlocked(h)) return 0;
  if (!WriteLockWord(f.get(), LockedWord(h.durationMs, password ? password : ""))) return 0;
  return f.Close() ? 1 : 0;
}

int32_t UnECT(const char* path, const char* password, const char* token) {
  if (!IsLockCallerToken(token)) return 0;
  StdFile f(path, "r+b");
  ZQ_Header h;
  if (!f || !LoadHeader(f.get(), h)) return -1;
  if (h.lockWord != LockedWord(h.durationMs, password ? password : "")) return 0;
  if (!WriteLockWord(f.get(), UnlockedWord(h.durationMs))) return 0;
  return f.Close() ? 1 : 0;
}

}  // extern "C"
