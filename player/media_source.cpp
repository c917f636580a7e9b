#include "player/media_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "plat/net/http.h"
#include "player/player_trace.h"
#include "player/player_types.h"

namespace zqplayer {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HasAny(const std::string& s, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (s.find(p) != std::string::npos) return true;
  return false;
}

uint64_t Fnv64(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Local and split files: 32 KB reads, ten failures in a row give up.
int64_t ReadFile(const FetchContext& c, const std::string& path, int64_t offset, int64_t length, uint8_t* dst,
                 int32_t piece) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (!c.local || !c.byteRange || piece >= 0)
      PlayerTrace("[CocxPlayer::fetchZQ] Read Split File error : slot = %d\n", piece);
    c.postError(kErrFileAccess);
    return -1;
  }
  // A range past the end of a file stays missing however often it is read.
  struct stat st;
  if (::fstat(fd, &st) != 0 || offset + length > st.st_size) {
    ::close(fd);
    c.postError(kErrFileAccess);
    return -1;
  }
  int64_t done = 0;
  int fails = 0;
  while (done < length && c.running()) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(32768, length - done));
    const ssize_t n = ::pread(fd, dst + done, want, offset + done);
    if (n > 0) {
      done += n;
      fails = 0;
      continue;
    }
    PlayerTrace("[CocxPlayer::fetchZQ] retry::bOK=%d, nSize=%d nLeft=%d\n", n >= 0, static_cast<int>(n),
                static_cast<int>(length - done));
    if (++fails >= 10) {
      ::close(fd);
      c.postError(kErrFileAccess);
      return -1;
    }
    plat::Sleep(100);
  }
  ::close(fd);
  return done;
}

// Slower than this for 15 s is a server that drips, not one that serves.
constexpr uint32_t kLowestRate = 256;
// A piece's reads end by this (every retry included): time enough at the
// lowest rate below, never the server's pace.
int64_t PieceDeadlineMs(int64_t length) { return 20000 + length / 16; }  // 16 KB/s at least

plat::net::Request BaseRequest(const FetchContext& c, const std::string& url) {
  plat::net::Request q;
  q.url = url;
  q.userAgent = "zqPlayer";
  q.headers = {"Cache-Control: no-cache", "Pragma: no-cache"};
  q.connectTimeoutMs = 10000;
  q.stallTimeoutMs = 15000;
  q.minBytesPerSecond = kLowestRate;
  q.lowSpeedWindowMs = 15000;
  // The sinks below take the asked bytes and no more.
  q.maxReplyBytes = 0;
  q.abort = [&c] { return !c.running(); };
  return q;
}

// fetchHTTP / fetchHTTP2: the bytes still missing (0 complete) or -1.  Only a
// 206 of the asked range, or a 200 that is exactly the asked bytes from the
// start of the file (a split file, or a file that is the piece), fills dst.
int64_t FetchHttp(const FetchContext& c, int32_t piece, int64_t first, int64_t length, uint8_t* dst) {
  const bool split = !c.byteRange;
  const std::string url = split ? SplitFileName(c.uri, piece) : c.uri;
  // A split file holds its piece from byte 0, the continuation from 4096.
  const int64_t skip = split && piece == -2 ? 4096 : 0;
  plat::net::HttpClient client;
  int64_t got = 0;
  int openFails = 0, resumes = 0;
  const uint64_t deadline = plat::GetTickCount64() + static_cast<uint64_t>(PieceDeadlineMs(length));
  while (c.running()) {
    const uint64_t now = plat::GetTickCount64();
    if (now >= deadline) {
      PlayerTrace("[CocxPlayer::fetchHTTP] too slow: piece %d\n", piece);
      c.postError(kErrNetworkSlow);
      return -1;
    }
    plat::net::Request q = BaseRequest(c, url);
    q.totalTimeoutMs = static_cast<uint32_t>(std::min<uint64_t>(deadline - now, UINT32_MAX));
    const int64_t base = split ? 0 : got;  // a split file is read again whole
    if (!split) {
      q.rangeFirst = first + base;
      q.rangeLast = first + length - 1;
    }
    int64_t seen = 0;
    long status = 0;
    bool tooLong = false;
    q.onData = [&](long s, const uint8_t* d, size_t n) {
      status = s;
      if (s != 206 && s != 200) return false;  // an error page never reaches the buffer
      const int64_t from = base + seen - skip;  // offset of d[0] in the asked range
      const int64_t a = std::max<int64_t>(from, base), e = std::min<int64_t>(from + static_cast<int64_t>(n), length);
      if (e > a) std::memcpy(dst + a, d + (a - from), static_cast<size_t>(e - a));
      seen += static_cast<int64_t>(n);
      if (base + seen - skip > length && !split) {
        tooLong = true;
        return false;
      }
      // A split file may hold more than the piece (the header's file holds
      // its continuation too): the rest is never read.
      if (split && seen - skip >= length) return false;
      return true;
    };
    const plat::net::Response r = client.Perform(q);
    if (!c.running()) return -1;
    if (status == 0) {
      PlayerTrace("[CocxPlayer::fetchHTTP] InternetOpenUrl error:%s\n", r.error.c_str());
      if (++openFails >= 4) {
        c.postError(kErrNetworkLoad);
        return -1;
      }
      plat::Sleep(100);
      continue;
    }
    bool accepted = false;
    if (split) {
      accepted = status == 200;
    } else if (status == 206 && !tooLong) {
      const std::string range = r.Header("Content-Range");
      accepted = range.rfind("bytes " + std::to_string(first + base) + "-", 0) == 0;
    } else if (status == 200 && !tooLong) {
      accepted = first == 0 && base == 0 && seen == length;
    }
    if (!accepted) {
      if (status == 200 || status == 206) {
        c.postError(first == 0 || status == 200 ? kErrNoByteRange : kErrNetworkSlow);
      } else {
        c.postError(static_cast<int32_t>(status));
      }
      return -1;
    }
    got = std::clamp<int64_t>(base + seen - skip, got, length);
    if (got >= length) return 0;
    if (++resumes >= 9) {
      c.postError(kErrNetworkSlow);
      return length - got;
    }
    PlayerTrace("[CocxPlayer::fetchHTTP] retry nLoop=%d\n", resumes);
  }
  return -1;
}

}  // namespace

std::string UrlUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string ResolveSource(const std::string& name, bool forceAbsolute, const std::string& container) {
  if (!forceAbsolute && !HasAny(name, {"://", "\\\\", ":\\"}) && !(name.size() > 1 && name[0] == '/' && name[1] == '/')) {
    PlayerTrace("[CocxPlayer::InitFile] case 2\n");
    if (container.empty()) return "";
    std::string r;
    if (container.rfind("file://", 0) == 0) {
      std::string path = container.substr(7);
      if (!path.empty() && path[0] == '/') path.erase(0, 1);
      // Paths here are absolute '/' paths; a drive form keeps its drive.
      if (path.find(':') == std::string::npos) path.insert(0, "/");
      const size_t colon = path.find(':');
      if ((name[0] == '\\' || name[0] == '/') && colon != std::string::npos) {
        r = path.substr(0, colon + 1) + name;
      } else {
        size_t cut = path.find_last_of("\\/");
        r = cut == std::string::npos ? path + name : path.substr(0, cut + 1) + name;
      }
      return plat::NormalizeSeparators(r);
    }
    if (name[0] == '/' && container.size() > 7) {
      const size_t slash = container.find('/', 7);
      if (slash != std::string::npos) return container.substr(0, slash) + name;
    }
    const size_t last = container.rfind('/');
    return last == std::string::npos ? container + name : container.substr(0, last + 1) + name;
  }
  PlayerTrace("[CocxPlayer::InitFile] case 1\n");
  if (name.rfind("file://", 0) == 0) {
    std::string rest = name.substr(7);
    if (!rest.empty() && rest[0] == '/') {
      // file:///path keeps its leading '/' here: the path is absolute.
      if (!forceAbsolute && rest.find('%') != std::string::npos) rest = UrlUnescape(rest);
      return rest;
    }
    return "//" + rest;  // a file URL that names a server
  }
  return name;
}

bool IsLocalSource(const std::string& uri) { return uri.find("://") == std::string::npos; }

bool IsLiveSource(const std::string& uri) {
  if (IsLocalSource(uri)) return false;
  if (HasAny(uri, {"Brivanta.Live", "/Brivanta.Conference.Server"})) return true;
  plat::net::UrlParts u;
  return plat::net::SplitUrl(uri, u) && u.explicitPort && u.port == 800;
}

std::string SplitFileName(const std::string& uri, int32_t piece) {
  const std::string base = uri.size() >= 8 ? uri.substr(0, uri.size() - 8) : std::string();
  return base + std::to_string(piece < 0 ? 0 : piece + 1) + ".bin";
}

PieceCache::PieceCache() { dir_ = plat::MakeOwnedFolder(plat::TempFolder(), "zqp"); }

PieceCache::~PieceCache() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  plat::DisownFolder(dir_);
}

std::string PieceCache::FileFor(const std::string& source, int64_t first, int64_t length) const {
  char name[96];
  std::snprintf(name, sizeof name, "%016llx-%lld-%lld.zqs", static_cast<unsigned long long>(Fnv64(source)),
                static_cast<long long>(first), static_cast<long long>(first + length - 1));
  return plat::PathJoin(dir_, name);
}

// A cache file: the source's length (u32), the source, then the bytes; the
// stored source must match, so that two sources never share a piece.
bool PieceCache::Read(const std::string& source, int64_t first, int64_t length, uint8_t* dst) const {
  if (dir_.empty() || length <= 0) return false;
  FILE* f = std::fopen(FileFor(source, first, length).c_str(), "rb");
  if (!f) return false;
  uint32_t n = 0;
  std::string stored;
  bool ok = std::fread(&n, 4, 1, f) == 1 && n == source.size();
  if (ok) {
    stored.resize(n);
    ok = std::fread(stored.data(), 1, n, f) == n && stored == source &&
         std::fread(dst, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length) && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  return ok;
}

bool PieceCache::Write(const std::string& source, int64_t first, int64_t length, const uint8_t* data) const {
  if (dir_.empty() || length <= 0) return false;
  const std::string target = FileFor(source, first, length);
  const std::string tmp = target + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const uint32_t n = static_cast<uint32_t>(source.size());
  bool ok = std::fwrite(&n, 4, 1, f) == 1 && std::fwrite(source.data(), 1, n, f) == n &&
            std::fwrite(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

int64_t FetchRange(const FetchContext& c, int32_t piece, int64_t offset, int64_t length, uint8_t* dst) {
  if (length <= 0 || offset < 0) return 0;
  if (c.local) {
    if (c.byteRange) {
      PlayerTrace("[CocxPlayer::fetchZQ] nStart=%lld, nLength=%lld\n", static_cast<long long>(offset),
                  static_cast<long long>(length));
      return ReadFile(c, c.uri, offset, length, dst, piece);
    }
    PlayerTrace("[CocxPlayer::fetchZQ] no byte-range\n");
    return ReadFile(c, SplitFileName(c.uri, piece), piece == -2 ? 4096 : 0, length, dst, piece);
  }
  if (c.cache && c.cache->Read(c.uri, offset, length, dst)) return length;
  const int64_t missing = FetchHttp(c, piece, offset, length, dst);
  if (missing != 0) return missing < 0 ? -1 : 0;
  if (c.cache) c.cache->Write(c.uri, offset, length, dst);
  return length;
}

}  // namespace zqplayer
