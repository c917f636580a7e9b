#include "editctl/waiting_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "plat/base/job_threads.h"

namespace editctl {
namespace {

// Blocks decoded or waiting to be pasted at once, and the bytes their
// pixels may take together.
constexpr size_t kSlots = 16;
constexpr size_t kHeldPixelBytes = 48u << 20;
constexpr int kMostThreads = 4;

size_t PixelBytes(const ScreenBlock& b) {
  // Room for the block at its own depth (up to 32 bits) before conversion.
  return static_cast<size_t>(zq::BlockWidth(b)) * zq::BlockHeight(b) * 4;
}

}  // namespace

bool MayWait(const ScreenBlock& b) {
  // 12-bit blocks build on a YUV reference of the pictures before.
  return b.compressionKind == ZQ_COMPRESS_ZLIB && b.combineMode == zq::kCombineReplace && b.bitsPerPixel != 12;
}

std::vector<bool> NeededBlocks(const std::vector<WaitingBlock>& blocks, size_t from) {
  const size_t n = blocks.size() - from;
  const convert::PictureFormat& g = blocks[from - 1].geometry;
  for (size_t i = from; i < blocks.size(); ++i)
    if (blocks[i].geometry.width != g.width || blocks[i].geometry.height != g.height) return std::vector<bool>(n, true);
  // Cells of 8 x 8 pixels (fewer at the right and bottom edges) wholly
  // painted by the blocks seen so far, from the last block backwards.
  constexpr int kCell = 8;
  const int cols = (g.width + kCell - 1) / kCell, rows = (g.height + kCell - 1) / kCell;
  std::vector<uint8_t> painted(static_cast<size_t>(cols) * rows, 0);
  std::vector<bool> needed(n, true);
  for (size_t k = n; k-- > 0;) {
    const ScreenBlock& b = blocks[from + k].block;
    // A block outside the picture pastes nothing (and is left to fail).
    if (b.left > b.right || b.top > b.bottom || b.right >= g.width || b.bottom >= g.height) continue;
    const int c0 = b.left / kCell, c1 = b.right / kCell, r0 = b.top / kCell, r1 = b.bottom / kCell;
    bool covered = true;
    for (int y = r0; y <= r1 && covered; ++y)
      for (int x = c0; x <= c1 && covered; ++x) covered = painted[static_cast<size_t>(y) * cols + x] != 0;
    if (covered) {
      needed[k] = false;
      continue;
    }
    // The cells this block paints whole.
    const int x0 = (b.left + kCell - 1) / kCell, y0 = (b.top + kCell - 1) / kCell;
    const int x1 = b.right + 1 == g.width ? cols : (b.right + 1) / kCell;
    const int y1 = b.bottom + 1 == g.height ? rows : (b.bottom + 1) / kCell;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) painted[static_cast<size_t>(y) * cols + x] = 1;
  }
  return needed;
}

// Grows, never shrinks, and is never filled: only what a block writes is
// touched.
class GrowingBuffer {
 public:
  uint8_t* Get(size_t n) {
    if (n > size_) {
      bytes_ = std::make_unique_for_overwrite<uint8_t[]>(n);
      size_ = n;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

// Pixel buffers that slots borrow while a block is decoded and pasted:
// a block takes the smallest free one it fits, so that memory once touched
// is used again instead of new pages being mapped in for each slot.
struct BlockPaster::Buffer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  bool busy = false;
};

BlockPaster::Buffer& BlockPaster::Borrow(size_t n) {
  Buffer* fit = nullptr;
  Buffer* largestFree = nullptr;
  for (const std::unique_ptr<Buffer>& b : buffers_) {
    if (b->busy) continue;
    if (b->size >= n && (!fit || b->size < fit->size)) fit = b.get();
    if (!largestFree || b->size > largestFree->size) largestFree = b.get();
  }
  if (!fit) {
    // One buffer per slot at most: past that, a free one grows.
    fit = buffers_.size() < kSlots || !largestFree ? buffers_.emplace_back(std::make_unique<Buffer>()).get()
                                                  : largestFree;
    fit->bytes = std::make_unique_for_overwrite<uint8_t[]>(n);
    fit->size = n;
  }
  fit->busy = true;
  return *fit;
}

struct BlockPaster::Slot {
  GrowingBuffer record;
  Buffer* pixels = nullptr;
  std::vector<uint8_t> scratch;
  zq::BlockDecoders decoders;
  uint8_t* decoded = nullptr;  // the last block's 24-bit pixels
  bool ok = false;
};

BlockPaster::BlockPaster() {
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  threads_ = static_cast<int>(std::clamp<long>(cpus, 1, kMostThreads));
  for (size_t i = 0; i < kSlots; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->decoders.SetKinds(zq::KindBit(ZQ_COMPRESS_ZLIB));
  }
}

BlockPaster::~BlockPaster() = default;

bool BlockPaster::Decode(int fd, const WaitingBlock& w, Slot& s) {
  // As the frame decoder takes a block: inside its picture, room for it.
  const int W = w.geometry.width, H = w.geometry.height;
  const ScreenBlock& b = w.block;
  if (W <= 0 || H <= 0 || b.left > b.right || b.top > b.bottom || b.right >= W || b.bottom >= H ||
      w.length < zq::kFrameMinLength)
    return false;
  uint8_t* record = s.record.Get(w.length);
  if (::pread(fd, record, w.length, static_cast<off_t>(w.offset)) != static_cast<ssize_t>(w.length)) return false;
  s.decoded = s.pixels->bytes.get();
  const zq::CombineBase base{nullptr, W, H, w.geometry.bitsPerPixel, nullptr, 0};
  return zq::DecodeBlockTo24(s.decoders, b, record + zq::kFrameMinLength, w.length - zq::kFrameMinLength, s.decoded,
                             PixelBytes(b), base, s.scratch);
}

bool BlockPaster::Paste(int fd, const std::vector<const WaitingBlock*>& blocks, uint8_t* picture, size_t capacity) {
  // The blocks are decoded side by side in their order, and each is pasted
  // as soon as those before it are: a long block (a whole picture) holds up
  // the pasting behind it, not the decoding.  A block starts when its slot
  // is free and the pixels held with it stay within the bound (the first
  // unpasted block always may).
  std::mutex mu;
  std::condition_variable freed;
  std::vector<bool> decoded(blocks.size(), false);
  size_t pasted = 0, held = 0;
  bool all = true;
  auto pasteInOrder = [&] {
    for (; pasted < blocks.size() && decoded[pasted]; ++pasted) {
      const WaitingBlock& w = *blocks[pasted];
      Slot& s = *slots_[pasted % slots_.size()];
      const size_t picBytes = static_cast<size_t>(w.geometry.width) * w.geometry.height * 3;
      if (!s.ok || picBytes > capacity ||
          !zq::PasteBlock24(w.block, s.decoded, picture, w.geometry.width, w.geometry.height))
        all = false;
      held -= PixelBytes(w.block);
      s.pixels->busy = false;
    }
  };
  plat::RunParts("zqSplitDecode", threads_, blocks.size(), [&](size_t k) {
    const size_t bytes = PixelBytes(blocks[k]->block);
    {
      std::unique_lock<std::mutex> lk(mu);
      freed.wait(lk, [&] { return k < pasted + slots_.size() && (k == pasted || held + bytes <= kHeldPixelBytes); });
      held += bytes;
      slots_[k % slots_.size()]->pixels = &Borrow(bytes);
    }
    Slot& s = *slots_[k % slots_.size()];
    s.ok = Decode(fd, *blocks[k], s);
    std::lock_guard<std::mutex> lk(mu);
    decoded[k] = true;
    pasteInOrder();
    freed.notify_all();
  });
  return all;
}

}  // namespace editctl
