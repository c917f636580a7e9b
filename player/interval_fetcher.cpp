#include "player/interval_fetcher.h"

#include <algorithm>
#include <cstring>

#include "core/format/record_reader.h"
#include "plat/base/ticks.h"
#include "player/player_trace.h"
#include "player/player_types.h"

namespace zqplayer {

IntervalFetcher::IntervalFetcher() { stream_.resize(kStreamBufferBytes); }

void IntervalFetcher::SetSource(const std::vector<zqIndex>& index, int32_t count, FetchContext fetch) {
  count = std::clamp<int32_t>(count, 0, index.empty() ? 0 : static_cast<int32_t>(index.size()) - 1);
  index_.assign(index.begin(), index.begin() + (index.empty() ? 0 : count + 1));
  count_ = count;
  fetch_ = std::move(fetch);
}

void IntervalFetcher::Restart(int32_t piece) {
  plat::CsLock l(lock_);
  decode_ = 0;
  read_ = 0;
  next_ = piece;
}

void IntervalFetcher::PutHeader(const ZQ_Header& h) {
  plat::CsLock l(lock_);
  std::memcpy(stream_.data(), &h, sizeof h);
  decode_ = 0;
  read_ = sizeof h;
}

void IntervalFetcher::BeginRun() {
  pending_ = false;
  failed_ = false;
}

bool IntervalFetcher::FetchAheadLocked() {
  if (read_ - decode_ > kFetchLowWater || pending_ || next_ >= count_ || failed_) return true;
  return StartFetchLocked();
}

bool IntervalFetcher::StartFetchLocked() {
  const size_t k = static_cast<size_t>(next_.load());
  const size_t need = size_t{index_[k + 1].offset} - index_[k].offset + 16;
  // A key-frame interval this long is a damaged index, not a recording.
  if (need > kMaxPieceBytes) return false;
  const size_t unread = read_ - decode_;
  if (stream_.size() - read_ < need) {
    if (stream_.size() < unread + need) stream_.resize(unread + need + 1048576);
    std::memmove(stream_.data(), stream_.data() + decode_, unread);
    decode_ = 0;
    read_ = unread;
  }
  pending_ = true;
  thread_.Join();
  thread_.Start("zqp-fetch", [this] { Fetch(); });
  return true;
}

void IntervalFetcher::Fetch() {
  const uint64_t t0 = plat::GetTickCount64();
  const int32_t piece = next_;
  try {
    const size_t at = read_.load();
    const int64_t offset = index_[static_cast<size_t>(piece)].offset;
    const int64_t length = int64_t{index_[static_cast<size_t>(piece) + 1].offset} - offset;
    const int64_t n = length >= 0 && static_cast<uint64_t>(length) <= stream_.size() - at
                          ? FetchRange(fetch_, piece, offset, length, stream_.data() + at)
                          : 0;
    if (n == length && n > 0) {
      read_.store(at + static_cast<size_t>(n));
      next_ = piece + 1;
    } else if (n < 0) {
      failed_ = true;
    }
  } catch (...) {
    failed_ = true;
  }
  PlayerTrace("[CocxPlayer::fetcher] ~fetcher:%d take %d\n", piece, static_cast<int>(plat::GetTickCount64() - t0));
  pending_ = false;
}

bool IntervalFetcher::TakeRecordLocked(std::vector<uint8_t>& rec, bool& eof, bool& damaged) {
  eof = damaged = false;
  const size_t end = read_.load();
  zq::RecordReader records(stream_.data(), end, decode_);
  zq::RecordInfo info;
  if (records.Next(info)) {
    if (info.length > kRecordLimit) {
      damaged = true;
      return true;
    }
    const uint8_t* p = stream_.data() + info.offset;
    rec.assign(p, p + info.length);
    decode_ = static_cast<size_t>(records.position());
    return true;
  }
  switch (records.end()) {
    case zq::RecordReader::End::Delimiter:
      decode_ += zq::kEofDelimiterSize;
      eof = true;
      return true;
    case zq::RecordReader::End::Damaged: {
      // A sound head whose record has not all arrived yet is waited for,
      // unless it could never fit the record buffer.
      uint32_t length = 0;
      if (end - decode_ >= 5) std::memcpy(&length, stream_.data() + decode_ + 1, sizeof length);
      damaged = !records.ranPastLimit() || length > kRecordLimit;
      return damaged;
    }
    default:
      return false;  // no whole head yet
  }
}

bool IntervalFetcher::AppendLive(const uint8_t* d, size_t n, const std::atomic<bool>& abort,
                                 const std::function<size_t(const uint8_t*, size_t)>& arrived) {
  if (n > kLiveUnreadLimit) return false;
  std::unique_lock<plat::CriticalSection> l(lock_);
  while (read_ - decode_ + n > kLiveUnreadLimit) {
    l.unlock();
    if (abort.load()) return false;
    plat::Sleep(10);
    l.lock();
  }
  const size_t unread = read_ - decode_;
  if (stream_.size() < read_ + 16 + n) {
    std::memmove(stream_.data(), stream_.data() + decode_, unread);
    decode_ = 0;
    read_ = unread;
    if (stream_.size() < unread + 24 + n) {
      PlayerTrace("[CocxPlayer::OnZqdData] resize m_pStreamBuffer to %d\n", static_cast<int>(unread + 24 + n));
      stream_.resize(unread + 24 + n);
    }
  }
  std::memcpy(stream_.data() + read_, d, n);
  read_ += n;
  decode_ += std::min(arrived(stream_.data() + decode_, read_ - decode_), read_ - decode_);
  return true;
}

}  // namespace zqplayer
