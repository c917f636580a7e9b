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
#include <mutex>
#include <vector>

#include "core/format/media_format.h"
#include "player/screen_decoder.h"

namespace zqplayer {

struct Snapshot {
  size_t record = 0;  // records of the piece composed into it
  int32_t width = 0, height = 0;
  std::vector<uint8_t> packed;  // zlib of the 24-bit bottom-up picture
};

class SeekSnapshots {
 public:
  static constexpr size_t kDefaultBudget = size_t{384} << 20;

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
  size_t bytes() const;
  size_t count() const;
  int32_t piecesDone() const { return piecesDone_.load(); }
  void SetPiecesDone(int32_t n) { piecesDone_ = n; }

 private:
  mutable std::mutex lock_;
  std::map<int32_t, std::vector<Snapshot>> pieces_;
  size_t bytes_ = 0, count_ = 0;
  size_t budget_ = kDefaultBudget;
  std::atomic<int32_t> piecesDone_{0};
  std::atomic<int32_t> spacing_{2};
};

// Decodes the records p[0, n) of one piece from black, as a seek into it
// would, and adds its snapshots.  `decoder` must have the JPEG component a
// seek's decoder has.  False when the budget ran out or stop() said so.
bool SnapshotPiece(const uint8_t* p, size_t n, int32_t piece, int32_t w, int32_t h, ScreenDecoder& decoder,
                   SeekSnapshots& out, const std::function<bool()>& stop);

}  // namespace zqplayer
