#pragma once
// The seek snapshots' worker (zqp-ahead), part of the record decoding: from
// the open on it decodes each key-frame piece of a file (a remote one's once
// the playback has cached them) and keeps pictures inside it, so that a
// seek decodes from the nearest one.  A key frame is a whole picture, so the
// pieces are independent: several niced threads take one each, nearest to
// the last seek first (from the start before any seek).  Before the pieces'
// other snapshots every piece gets its first, the key frame's picture: the
// block a seek decodes alone while its helpers wait.  A local
// file's snapshots are kept in the snapshot cache once all are made, and
// taken from there when the same file is opened again.
//
// Threads: Start, Stop, Hold and SetWorkers are for the UI thread, Prefer
// for any; the worker owns its copy of the index and the fetch settings,
// and fills the store, which any thread may read.  The worker and its
// helpers are stopped and joined before anything they read goes: by Stop,
// by the next Start and by the destructor.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/format/media_format.h"
#include "plat/base/job_thread.h"
#include "player/media_source.h"
#include "player/seek_snapshots.h"
#include "player/snapshot_cache.h"

namespace zqplayer {

class SnapshotMaker {
 public:
  // The cache of remote pieces must outlive the maker.
  explicit SnapshotMaker(const PieceCache& cache) : cache_(cache) {}
  ~SnapshotMaker() { Stop(); }
  SnapshotMaker(const SnapshotMaker&) = delete;
  SnapshotMaker& operator=(const SnapshotMaker&) = delete;

  // Starts over for a file: its entries and the sentinel entry behind them,
  // where and how it is read, and whether JPEG blocks can be decoded.
  void Start(const std::vector<zqIndex>& index, int32_t count, const std::string& uri, bool local, bool byteRange,
             bool jpeg);
  // Stops the worker (the snapshots made stay until Clear or Start).
  void Stop() { thread_.Stop(); }
  void Clear();
  // While held the worker starts no piece.
  void Hold(bool on) { held_ = on; }
  // A seek went to this piece: it is taken first, then each piece's first
  // snapshot and then the pieces' others, each nearest to it first.
  void Prefer(int32_t piece) { near_ = piece; }
  // Threads that make snapshots side by side, for the next Start (at least
  // one; never more than there are pieces).
  void SetWorkers(int n) { workers_ = n < 1 ? 1 : n; }
  // Half the cores, at most 4: the seeks' own helpers keep the rest.
  static int DefaultWorkers();
  // The pieces in the order the worker took them since the last Start, for
  // all their snapshots; and the pieces taken for their first alone.
  std::vector<int32_t> takenOrder() const;
  std::vector<int32_t> firstOrder() const;

  const SeekSnapshots& snapshots() const { return snapshots_; }
  // Whether the worker has been through every piece (or the cache had them).
  bool complete() const { return done_.load(); }
  // Where the snapshots are kept between opens ("" keeps none); for the
  // next Start.
  void SetCacheFolder(const std::string& folder) { snapCache_ = SnapshotCache(folder); }

 private:
  void Run();
  // One thread's share: pieces from Take until none are left.
  void Work();
  // The next piece to make, -1 when none may start now; `finished` when
  // every piece is done; `first` when only its first snapshot is to be made.
  int32_t Take(bool& finished, bool& first);
  // The piece is done, or (a remote one not cached yet) tried again later.
  void Settle(int32_t piece, bool first, bool done);
  int64_t PieceBytes(int32_t piece) const;
  bool Stopping() const { return thread_.StopRequested() || failed_.load(); }

  const PieceCache& cache_;
  // The worker's own: set only while it is stopped.
  std::vector<zqIndex> index_;
  int32_t count_ = 0;
  FetchContext fetch_;
  bool jpeg_ = false;
  SnapshotCache snapCache_;
  bool keyed_ = false;  // a single local file, whose key is key_
  SnapshotKey key_;
  int workers_ = DefaultWorkers();
  SeekSnapshots snapshots_;
  std::atomic<bool> done_{false};
  std::atomic<bool> held_{false};
  std::atomic<int32_t> near_{0};
  // A thread failed (its decoder, the budget): all stop, nothing is kept.
  std::atomic<bool> failed_{false};
  // The pieces' queue, shared by the threads.
  mutable std::mutex queueLock_;
  std::vector<uint8_t> state_;     // each piece: to do, taken, done
  std::vector<uint8_t> firstState_;  // its first snapshot alone: the same
  std::vector<uint64_t> retryAt_;  // a remote piece not cached yet: ticks
  std::vector<int32_t> taken_;     // in the order taken
  std::vector<int32_t> takenFirst_;
  int32_t left_ = 0;               // pieces not done
  int64_t inFlight_ = 0;           // bytes of the pieces taken
  // Declared last: it is stopped before the members above are destroyed.
  plat::JobThread thread_;
};

}  // namespace zqplayer
