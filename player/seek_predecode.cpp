#include "player/seek_predecode.h"

#include <algorithm>
#include <cstring>

#include "core/format/block_decoder.h"
#include "core/format/jpeg_component.h"
#include "core/format/pixel_convert.h"
#include "core/format/record_reader.h"

namespace zqplayer {
namespace {

// Decoded blocks held ahead of the decode thread at most (one block more
// when a single one is larger).
constexpr size_t kAheadBytes = size_t{64} << 20;

uint32_t StatelessKinds(bool jpegUsable) {
  uint32_t kinds = zq::KindBit(ZQ_COMPRESS_ZLIB) | zq::KindBit(ZQ_COMPRESS_LZMA);
  if (jpegUsable) kinds |= zq::KindBit(ZQ_COMPRESS_JPEG);
  return kinds;
}

// Room for a block at its own depth, as the screen decoder gives it.
size_t Room(const ScreenBlock& b) {
  const int32_t bw = zq::BlockWidth(b), bh = zq::BlockHeight(b);
  return std::max(zq::BlockPixelBytes(b.bitsPerPixel, bw, bh), static_cast<size_t>(bw + 16) * (bh + 16) * 3);
}

}  // namespace

void SeekPredecoder::Start(const uint8_t* p, size_t n, const SeekPlan& plan, int32_t w, int32_t h, bool jpegUsable,
                           int helpers) {
  Stop();
  if (helpers < 1) return;
  const uint32_t kinds = StatelessKinds(jpegUsable);
  std::vector<Job> jobs;
  size_t record = 0, bytes = 0;
  zq::RecordReader records(p, n);
  for (zq::RecordInfo info; record < plan.records() && records.Next(info); ++record) {
    if (info.tag != FRAME || plan.Skip(record) || records.payloadSize() < sizeof(ScreenBlock)) continue;
    Job j;
    std::memcpy(&j.block, records.payload(), sizeof j.block);
    const ScreenBlock& b = j.block;
    if (!(kinds & zq::KindBit(b.compressionKind)) || b.bitsPerPixel == 12 || zq::BlockWidth(b) <= 0 ||
        zq::BlockHeight(b) <= 0 || b.right >= w || b.bottom >= h)
      continue;
    j.record = record;
    j.offset = static_cast<size_t>(records.payload() - p) + sizeof b;
    j.size = records.payloadSize() - sizeof b;
    j.bytesBefore = bytes;
    bytes += Room(b);
    jobs.push_back(std::move(j));
  }
  if (jobs.size() < 2) return;
  // The helpers read a copy: the stream buffer moves when the next piece
  // is fetched.
  const size_t end = jobs.back().offset + jobs.back().size;
  copy_.assign(p, p + end);
  jobs_ = std::move(jobs);
  jpegUsable_ = jpegUsable;
  next_ = taken_ = 0;
  stop_ = false;
  for (int i = 0; i < helpers; ++i) {
    threads_.push_back(std::make_unique<plat::JobThread>());
    threads_.back()->Start("zqp-predecode", [this] { Helper(); });
  }
}

void SeekPredecoder::Stop() {
  {
    std::lock_guard<std::mutex> l(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // each joins
  jobs_.clear();
  copy_.clear();
  next_ = taken_ = 0;
}

void SeekPredecoder::Helper() {
  zq::BlockDecoders decoders;
  zqcore::JpegComponent jpeg;
  const bool jpegHere = jpegUsable_ && jpeg.Load(zqcore::JpegComponent::Side::Decompress) == plat::BindStatus::Ok;
  if (jpegHere) decoders.SetJpeg(&jpeg);
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> l(lock_);
      // Not too far ahead of the decode thread: the decoded blocks are
      // held until it takes them.
      changed_.wait(l, [&] {
        next_ = std::max(next_, taken_);  // the decode thread went past them
        return stop_ || next_ >= jobs_.size() || next_ == taken_ ||
               jobs_[next_].bytesBefore - jobs_[taken_].bytesBefore < kAheadBytes;
      });
      if (stop_ || next_ >= jobs_.size()) return;
      k = next_++;
    }
    Job& j = jobs_[k];
    Decoded out;
    // Without a component of its own a JPEG block is the decode thread's.
    const bool here = jpegHere || j.block.compressionKind != ZQ_COMPRESS_JPEG;
    if (here) {
      out.pixels.resize(Room(j.block));
      out.ok = zq::DecodeBlockPayload(decoders, j.block, copy_.data() + j.offset, j.size, out.pixels.data(),
                                      out.pixels.size(), out.depth);
    }
    {
      std::lock_guard<std::mutex> l(lock_);
      j.out = std::move(out);
      j.done = true;
      j.declined = !here;
    }
    changed_.notify_all();
  }
}

SeekPredecoder::Decoded* SeekPredecoder::Take(size_t record) {
  std::unique_lock<std::mutex> l(lock_);
  // The jobs before this record are done with.
  while (taken_ < jobs_.size() && jobs_[taken_].record < record) {
    jobs_[taken_].out = Decoded{};
    ++taken_;
  }
  changed_.notify_all();
  if (taken_ >= jobs_.size() || jobs_[taken_].record != record) return nullptr;
  Job& j = jobs_[taken_];
  changed_.wait(l, [&] { return j.done || stop_; });
  return j.done && !j.declined ? &j.out : nullptr;
}

}  // namespace zqplayer
