#pragma once
// Decoded pictures inside key-frame pieces, so that a seek starts from the
// nearest one before its target instead of from the key frame.  A worker
// decodes the pieces of a local file ahead of the user and keeps a picture
// each time about two pictures' worth of blocks were composed since the
// last one; they are kept zlib-packed within a memory budget.  When the
// budget is reached every second snapshot goes and the spacing doubles, so
// a long recording keeps snapshots all through, further apart.  A piece
// with blocks that predict from each other (MPEG-4) gets none.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/format/media_format.h"
#include "player/part_workers.h"
#include "player/screen_decoder.h"

namespace zqplayer {

struct Snapshot {
  size_t record = 0;  // records of the piece composed into it
  int32_t width = 0, height = 0;
  std::vector<uint8_t> packed;  // zlib of the 24-bit bottom-up picture
  // Or, with packed empty, where those bytes lie in the store's cache file
  // and their CRC-32.
  uint64_t fileOffset = 0;
  uint32_t fileSize = 0, fileCrc = 0;
};

// A file the store keeps snapshots in: a cache entry it reads, or the one
// it is writing (a temporary name in the cache folder, removed with the file
// unless it was put in its place).
class SnapshotFile {
 public:
  explicit SnapshotFile(int fd, std::string temporary = "");
  ~SnapshotFile();
  SnapshotFile(const SnapshotFile&) = delete;
  SnapshotFile& operator=(const SnapshotFile&) = delete;
  // Exactly size bytes at offset; false short of them.
  bool Read(uint64_t offset, uint8_t* dst, size_t size) const;
  // Writes the bytes at the end; false, the end as it was, short of them.
  // Several threads may append at once.
  bool Append(const uint8_t* p, size_t n, uint64_t& offset);
  bool WriteAt(uint64_t offset, const uint8_t* p, size_t n);
  uint64_t end() const;
  const std::string& temporary() const { return temporary_; }
  // Renamed into place: stays when the file is closed.
  void Keep() { temporary_.clear(); }

 private:
  bool WriteLocked(uint64_t offset, const uint8_t* p, size_t n);

  int fd_;
  std::string temporary_;
  mutable std::mutex lock_;  // the end and the writes that move it
  uint64_t end_ = 0;
};

// A snapshot as the cache writes it: its piece and where it lies.
struct SnapshotRef {
  int32_t piece = 0;
  Snapshot shot;  // without its packed bytes
};

class SeekSnapshots {
 public:
  // Snapshots held in memory (those of a file the store writes to are not).
  static constexpr size_t kDefaultBudget = size_t{256} << 20;

  void Clear();
  void SetBudget(size_t bytes) { budget_ = bytes; }
  // Keeps the snapshot, thinning the others when the budget is reached;
  // false when even one snapshot does not fit.
  bool Add(int32_t piece, Snapshot&& s);
  // Pictures' worth of composed blocks from one snapshot to the next.
  int32_t spacing() const { return spacing_.load(); }
  // The record counts of the piece's snapshots of a w x h picture, rising.
  std::vector<size_t> RecordsOf(int32_t piece, int32_t w, int32_t h) const;
  // Unpacks the piece's snapshot taken after `record` records into image
  // (w x h x 3 bytes); false when there is none of that size.
  bool Restore(int32_t piece, size_t record, uint8_t* image, int32_t w, int32_t h) const;
  // In memory (a cache file's are not counted).
  size_t bytes() const;
  size_t count() const;
  // From now on the snapshots added are written to file (as long as it
  // takes them) instead of held in memory.
  void SpillTo(std::shared_ptr<SnapshotFile> file);
  // The file the snapshots are written to (null none).
  std::shared_ptr<SnapshotFile> spill() const;
  // The spill file became a finished entry: nothing more is written to it
  // (the snapshots are still read from it).
  void EndSpill();
  // Writes the snapshots still in memory to the spill file; then every
  // snapshot as it lies there.  False (nothing listed) when one could not
  // be written or there is no spill file.
  bool SpillAll(std::vector<SnapshotRef>& out);
  // Puts the snapshots of a cache file in place of all there are: each of
  // shots names its piece, picture and bytes in the file.
  void Adopt(std::shared_ptr<SnapshotFile> file, std::vector<std::pair<int32_t, Snapshot>> shots, int32_t spacing,
             int32_t piecesDone);
  int32_t piecesDone() const { return piecesDone_.load(); }
  void SetPiecesDone(int32_t n) { piecesDone_ = n; }

 private:
  mutable std::mutex lock_;
  std::map<int32_t, std::vector<Snapshot>> pieces_;
  size_t bytes_ = 0, count_ = 0;
  size_t budget_ = kDefaultBudget;
  std::shared_ptr<SnapshotFile> file_;  // where the file-backed snapshots lie
  bool spilling_ = false;               // file_ takes the new ones
  mutable PartWorkers workers_{PartWorkers::DefaultHelpers()};
  std::atomic<int32_t> piecesDone_{0};
  std::atomic<int32_t> spacing_{2};
};

// A w x h picture packed as bands of rows, each band a zlib stream of its
// own, so that a restore unpacks them side by side.
std::vector<uint8_t> PackPicture(const std::vector<uint8_t>& image, int32_t w, int32_t h);
// Unpacks PackPicture's bytes (or one zlib stream of the whole picture)
// into image (w x h x 3 bytes), the bands on workers when given; false
// unless they give exactly that picture.
bool UnpackPicture(const uint8_t* p, size_t n, uint8_t* image, int32_t w, int32_t h, PartWorkers* workers);

// Decodes the records p[0, n) of one piece from black, as a seek into it
// would, and adds its snapshots.  `decoder` must have the JPEG component a
// seek's decoder has.  False when the budget ran out or stop() said so.
// With `first` it stops after one snapshot, at the first record that
// brings a whole picture's worth (the key frame's picture, which a seek
// would otherwise decode on one thread).
bool SnapshotPiece(const uint8_t* p, size_t n, int32_t piece, int32_t w, int32_t h, ScreenDecoder& decoder,
                   SeekSnapshots& out, const std::function<bool()>& stop, bool first = false);

}  // namespace zqplayer
