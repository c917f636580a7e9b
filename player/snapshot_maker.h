#pragma once
// The seek snapshots' worker (zqp-ahead), part of the record decoding: from
// the open on it decodes each key-frame piece of a file (a local file's in
// order, a remote one's once the playback has cached them) and keeps
// pictures inside it, so that a seek decodes from the nearest one.  A
// local file's snapshots are kept in the snapshot cache once all are made,
// and taken from there when the same file is opened again.
//
// Threads: Start, Stop and Hold are for the UI thread; the worker owns its
// copy of the index and the fetch settings, and fills the store, which any
// thread may read.  The worker is stopped and joined before anything it
// reads goes: by Stop, by the next Start and by the destructor.
#include <atomic>
#include <cstdint>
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

  const SeekSnapshots& snapshots() const { return snapshots_; }
  // Whether the worker has been through every piece (or the cache had them).
  bool complete() const { return done_.load(); }
  // Where the snapshots are kept between opens ("" keeps none); for the
  // next Start.
  void SetCacheFolder(const std::string& folder) { snapCache_ = SnapshotCache(folder); }

 private:
  void Run();

  const PieceCache& cache_;
  // The worker's own: set only while it is stopped.
  std::vector<zqIndex> index_;
  int32_t count_ = 0;
  FetchContext fetch_;
  bool jpeg_ = false;
  SnapshotCache snapCache_;
  bool keyed_ = false;  // a single local file, whose key is key_
  SnapshotKey key_;
  SeekSnapshots snapshots_;
  std::atomic<bool> done_{false};
  std::atomic<bool> held_{false};
  // Declared last: it is stopped before the members above are destroyed.
  plat::JobThread thread_;
};

}  // namespace zqplayer
