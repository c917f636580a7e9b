#include "player/seek_compose.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/format/block_decoder.h"
#include "core/format/pixel_convert.h"
#include "core/format/record_reader.h"

namespace zqplayer {
namespace {

// Decoded blocks waiting for their paste, at most this many bytes at once:
// room for a busy stretch's kept blocks in one go, so that the helpers
// decode the later blocks while one of them is on the key frame.
constexpr size_t kBatchBytes = size_t{64} << 20;

struct Kept {
  size_t record = 0;
  ScreenBlock block{};
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool apart = false;  // decoded on a helper
  size_t room = 0;
  uint8_t* pixels = nullptr;  // in the screen decoder's room for a batch
  bool decoded = false;
};

bool DecodesApart(const ScreenBlock& b) {
  const bool stream = b.compressionKind == ZQ_COMPRESS_ZLIB || b.compressionKind == ZQ_COMPRESS_LZMA;
  return stream && b.combineMode != zq::kCombineAdd;
}

}  // namespace

bool ComposeSeekStretch(const uint8_t* p, size_t n, SeekPlan& plan, int32_t w, int32_t h, ScreenDecoder& screen,
                        plat::CriticalSection& pictureLock, std::vector<uint8_t>* snapshot) {
  if (w <= 0 || h <= 0 || w != screen.width() || h != screen.height()) return false;
  std::vector<Kept> kept;
  size_t record = 0;
  zq::RecordReader records(p, n);
  for (zq::RecordInfo info; record < plan.records() && records.Next(info); ++record) {
    if (info.tag != FRAME || records.payloadSize() < sizeof(ScreenBlock) || plan.Skip(record)) continue;
    Kept k;
    k.record = record;
    std::memcpy(&k.block, records.payload(), sizeof k.block);
    // Blocks that predict from each other decode in the loop, in order.
    if (zq::kPredictedKinds & zq::KindBit(k.block.compressionKind)) return false;
    k.data = records.payload() + sizeof k.block;
    k.size = records.payloadSize() - sizeof k.block;
    const int32_t bw = zq::BlockWidth(k.block), bh = zq::BlockHeight(k.block);
    k.apart = DecodesApart(k.block) && bw > 0 && bh > 0 && k.block.right < w && k.block.bottom < h;
    if (k.apart) k.room = std::max(zq::BlockPixelBytes(k.block.bitsPerPixel, bw, bh), static_cast<size_t>(bw) * bh * 3);
    kept.push_back(std::move(k));
  }
  if (kept.empty()) return false;

  PartWorkers& workers = screen.workers();
  std::vector<std::unique_ptr<zq::BlockDecoders>> decoders(static_cast<size_t>(workers.threads()));
  std::vector<std::vector<uint8_t>> scratch(decoders.size());
  for (auto& d : decoders) {
    d = std::make_unique<zq::BlockDecoders>();
    d->SetKinds(zq::KindBit(ZQ_COMPRESS_ZLIB) | zq::KindBit(ZQ_COMPRESS_LZMA));
  }
  const zq::CombineBase base{nullptr, w, h, 24, nullptr, 0};
  bool first = true;
  for (size_t from = 0; from < kept.size();) {
    size_t to = from, bytes = 0;
    std::vector<Kept*> apart;
    size_t most = 0;
    for (; to < kept.size() && (to == from || bytes + kept[to].room <= kBatchBytes); ++to) {
      if (!kept[to].apart) continue;
      bytes += kept[to].room;
      apart.push_back(&kept[to]);
      most = std::max(most, kept[to].room);
    }
    // One room kept from seek to seek, and scratch sized here: no helper
    // allocates, so no helper's allocator keeps memory after the seek.
    std::vector<uint8_t>& room = screen.seekRoom();
    if (room.size() < bytes) room.resize(bytes);
    size_t at = 0;
    for (Kept* k : apart) {
      k->pixels = room.data() + at;
      at += k->room;
    }
    for (auto& s : scratch) s.reserve(most);
    // The largest first: a large block taken last keeps the others waiting.
    std::stable_sort(apart.begin(), apart.end(), [](const Kept* a, const Kept* b) { return a->room > b->room; });
    workers.Run(apart.size(), [&](size_t i, int thread) {
      Kept& k = *apart[i];
      const size_t t = static_cast<size_t>(thread);
      k.decoded = zq::DecodeBlockTo24(*decoders[t], k.block, k.data, k.size, k.pixels, k.room, base, scratch[t]);
    });
    plat::CsLock l(pictureLock);
    if (first && snapshot) screen.SwapImage(*snapshot);
    first = false;
    for (size_t i = from; i < to; ++i) {
      Kept& k = kept[i];
      const bool done =
          k.apart ? k.decoded && screen.PasteDecoded(k.block, k.pixels) : screen.Compose(k.block, k.data, k.size);
      if (done) plan.SetSkip(k.record);
    }
    from = to;
  }
  return true;
}

}  // namespace zqplayer
