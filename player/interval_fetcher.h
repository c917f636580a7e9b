#pragma once
// The interval fetcher: the open source's key-frame pieces, or a live stream's
// bytes, into the stream buffer, which is its one queue out, to the record
// decoder.  [decode, read) of the buffer is unread: the fetch thread
// (zqp-fetch, one piece at a time) and the live download write behind read,
// the decoding thread takes whole records from decode.
//
// Threads: SetSource, Restart and PutHeader are for the UI thread while no
// decoding runs.  The buffer's ends move under lock(); the decoding thread
// calls the ...Locked members holding it.  pending(), failed() and
// nextPiece() may be read on any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/format/media_format.h"
#include "plat/base/job_thread.h"
#include "plat/base/sync.h"
#include "player/media_source.h"

namespace zqplayer {

class IntervalFetcher {
 public:
  IntervalFetcher();
  ~IntervalFetcher() { thread_.Join(); }
  IntervalFetcher(const IntervalFetcher&) = delete;
  IntervalFetcher& operator=(const IntervalFetcher&) = delete;

  // ---- UI thread, no decoding running ----
  // The pieces of an open file (its entries and the sentinel behind them)
  // and how they are read.
  void SetSource(const std::vector<zqIndex>& index, int32_t count, FetchContext fetch);
  // Empties the buffer; the next piece fetched is `piece`.
  void Restart(int32_t piece);
  // The header's bytes at the start of the empty buffer.
  void PutHeader(const ZQ_Header& h);

  // ---- the decoding thread ----
  plat::CriticalSection& lock() const { return lock_; }
  // A new run: no fetch pending or failed (the last run's fetch has ended).
  void BeginRun();
  // Starts the next piece's fetch once little is left unread; false for a
  // piece too long to be one (a damaged index).
  bool FetchAheadLocked();
  // Whether the piece a seek starts in is all in (or never will be).
  bool PieceInLocked(int32_t piece) const { return next_ > piece || failed_ || next_ >= count_; }
  const uint8_t* unreadLocked() const { return stream_.data() + decode_; }
  size_t unreadBytes() const { return read_ - decode_; }
  // The next whole record, copied out, or the delimiter (eof), or a record
  // that breaks the format (damaged); false while none has all arrived.
  bool TakeRecordLocked(std::vector<uint8_t>& rec, bool& eof, bool& damaged);
  // Waits for a fetch on its way (the run's end).
  void JoinFetch() { thread_.Join(); }

  bool pending() const { return pending_.load(); }
  bool failed() const { return failed_.load(); }
  int32_t nextPiece() const { return next_.load(); }
  // Every piece is in.
  bool allFetched() const { return !pending_ && next_ >= count_; }

  // ---- the live download ----
  // Appends a live stream's bytes, waiting while too much is unread; false
  // when they cannot be taken (too many at once, or `abort` is set).  Under
  // the lock, `arrived` sees the unread bytes and gives how many of them
  // to pass over (the stream's header).
  bool AppendLive(const uint8_t* d, size_t n, const std::atomic<bool>& abort,
                  const std::function<size_t(const uint8_t* unread, size_t n)>& arrived);

 private:
  bool StartFetchLocked();
  void Fetch();

  std::vector<zqIndex> index_;
  int32_t count_ = 0;
  FetchContext fetch_;

  mutable plat::CriticalSection lock_;
  std::vector<uint8_t> stream_;
  size_t decode_ = 0;
  std::atomic<size_t> read_{0};
  std::atomic<int32_t> next_{0};
  std::atomic<bool> pending_{false};
  std::atomic<bool> failed_{false};
  // Declared last: joined before the buffer goes.
  plat::JobThread thread_;
};

}  // namespace zqplayer
