#pragma once
// Seek snapshots kept between opens of a local recording, in the user's
// cache folder ($XDG_CACHE_HOME or ~/.cache, "Brivanta/player-snapshots"),
// one file a recording, named after its key.  An entry is used only when it
// is whole and its key is the recording's as it is now: device, inode,
// size, change and modification times, and a digest of its index; anything
// else in it (a changed recording, a torn or hostile file) is ignored.  A
// used entry's pictures are read from the file when a seek asks for them,
// each checked by its CRC-32 first.  The folder is kept under a bound, the
// entries used longest ago going first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/format/media_format.h"
#include "player/seek_snapshots.h"

namespace zqplayer {

struct SnapshotKey {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t changeNs = 0, modifyNs = 0;
  std::array<uint8_t, 16> index{};  // MD5 of the pieces' entries and the sentinel
  uint32_t pieces = 0;
  bool operator==(const SnapshotKey&) const = default;
};

// The key of the file at path as it is now, with its first count entries
// and the sentinel behind them; false when it cannot be read.
bool KeyOfRecording(const std::string& path, const std::vector<zqIndex>& index, int32_t count, SnapshotKey& out);

// One snapshot of an entry: its piece and where its bytes lie.
struct CachedSnapshot {
  int32_t piece = 0;
  Snapshot shot;
};

// An entry: a head of kSnapshotHeadBytes, the packed pictures, and a table
// of the snapshots at its end.  Reads the head: where the table lies and
// its bytes; false when it is not an entry's head.
inline constexpr size_t kSnapshotHeadBytes = 112;
bool SnapshotTableOf(const uint8_t* head, size_t n, uint64_t fileSize, uint64_t& offset, size_t& bytes);
// Reads an entry's head and its table (the bytes SnapshotTableOf names):
// its spacing and snapshots when the key matches and every field is in
// range, each picture of its piece's size; false otherwise.  For the
// fuzzer too.
bool ParseSnapshotEntry(const uint8_t* head, size_t headBytes, const uint8_t* table, size_t tableBytes,
                        uint64_t fileSize, const SnapshotKey& key, const std::vector<zqIndex>& index, int32_t& spacing,
                        std::vector<CachedSnapshot>& out);

class SnapshotCache {
 public:
  static constexpr uint64_t kDefaultBound = uint64_t{1} << 30;

  // The folder is made when first written.
  explicit SnapshotCache(std::string folder = DefaultFolder()) : folder_(std::move(folder)) {}
  static std::string DefaultFolder();
  void SetBound(uint64_t bytes) { bound_ = bytes; }
  const std::string& folder() const { return folder_; }
  std::string PathOf(const SnapshotKey& key) const;

  // A file in the folder for a store to write its snapshots to as they
  // are made (SeekSnapshots::SpillTo); null when it cannot be made.
  std::shared_ptr<SnapshotFile> NewEntryFile() const;
  // Puts the store's snapshots in place as the entry of key (replacing an
  // older one at once), writing them to a new entry file first unless the
  // store writes to one; then trims the folder to the bound.
  bool Save(const SnapshotKey& key, const std::vector<zqIndex>& index, SeekSnapshots& store) const;
  // Puts the entry of key in place of the store's snapshots: false, the
  // store untouched, when there is none or it is not usable.
  bool Load(const SnapshotKey& key, const std::vector<zqIndex>& index, SeekSnapshots& store) const;

 private:
  void Trim() const;

  std::string folder_;
  uint64_t bound_ = kDefaultBound;
};

}  // namespace zqplayer
