#pragma once
// Where a player source is and how its pieces are read: local files, split
// series, HTTP byte ranges through the cache, and the names of live streams.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zqplayer {

// The source from the host's file name (the ResolveSource rules).
// containerName is the display name of the hosting document (empty: none).
// Empty result when a relative name has no container.
std::string ResolveSource(const std::string& name, bool forceAbsolute, const std::string& containerName);
// "%" and two hexadecimal digits become that byte; anything else is kept.
std::string UrlUnescape(const std::string& s);

bool IsLocalSource(const std::string& uri);
// Live when the URL names "Brivanta.Live" or "/Brivanta.Conference.Server",
// or its port is exactly 800.
bool IsLiveSource(const std::string& uri);

// Split series names: base = the source without its last 8 characters.
std::string SplitFileName(const std::string& uri, int32_t piece);  // piece -1/-2: "%s0.bin"

// The instance's cache of remote pieces, keyed by the source and the range.
class PieceCache {
 public:
  PieceCache();   // makes the folder (mkdtemp, "zqp" prefix, in the temp folder)
  ~PieceCache();  // removes it with everything in it
  PieceCache(const PieceCache&) = delete;
  PieceCache& operator=(const PieceCache&) = delete;

  const std::string& folder() const { return dir_; }
  // The cached bytes of [first, first + length) of the source, when stored.
  bool Read(const std::string& source, int64_t first, int64_t length, uint8_t* dst) const;
  // Stores the bytes (temporary file, then renamed); false when it failed.
  bool Write(const std::string& source, int64_t first, int64_t length, const uint8_t* data) const;
  std::string FileFor(const std::string& source, int64_t first, int64_t length) const;

 private:
  std::string dir_;
};

// Reads pieces into memory for the engine.  Errors are handed to postError
// with the player's error codes; running() false ends every wait.
struct FetchContext {
  std::string uri;
  bool local = true;
  bool byteRange = true;
  PieceCache* cache = nullptr;
  std::function<bool()> running;
  std::function<void(int32_t code)> postError;
};

// Reads `length` bytes at `offset` (piece number for split series) to dst.
// length when complete, 0 when incomplete, -1 on failure (its code posted).
// The caller publishes the bytes only when the piece is complete, so that a
// piece asked for again never leaves half a copy behind.
int64_t FetchRange(const FetchContext& c, int32_t piece, int64_t offset, int64_t length, uint8_t* dst);

}  // namespace zqplayer
