#pragma once
// The split's screen blocks whose decoding waits until the running picture
// is needed (a rebuilt start): most of them are painted over by later ones
// first.  Only blocks that need nothing of the picture under them wait
// (zlib, replacing); those are decoded side by side and pasted in order, so
// that the picture comes out as if each had been decoded when it was read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "convert/frame_decoder.h"
#include "core/format/block_decoder.h"
#include "core/format/media_format.h"

namespace editctl {

struct WaitingBlock {
  uint64_t offset = 0;  // the FRAME record's place in the source
  uint32_t length = 0;  // and its length
  int32_t time = 0;
  convert::PictureFormat geometry;  // the picture it is pasted into
  ScreenBlock block{};
  bool whole = false;  // replaces every pixel of its geometry
};

// Whether a block may wait: it decodes on its own and replaces what it covers.
bool MayWait(const ScreenBlock& b);

// Which of blocks[from..] (behind a whole picture at from - 1, all of its
// geometry) show in the picture after the last of them: a block every 8 x 8
// cell of which later blocks paint whole is moot.  All, when the geometry
// changes among them.
std::vector<bool> NeededBlocks(const std::vector<WaitingBlock>& blocks, size_t from);

// Decodes waiting blocks from the source file and pastes them into a
// picture in the given order, several at a time on worker threads.
class BlockPaster {
 public:
  BlockPaster();
  ~BlockPaster();
  // False when some block did not decode (it pasted nothing; the others
  // still were).  picture holds the current picture, capacity its bytes.
  bool Paste(int fd, const std::vector<const WaitingBlock*>& blocks, uint8_t* picture, size_t capacity);

 private:
  struct Slot;
  struct Buffer;
  bool Decode(int fd, const WaitingBlock& w, Slot& s);
  // A free pixel buffer of at least n bytes (under the paste's lock).
  Buffer& Borrow(size_t n);
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  int threads_ = 1;
};

}  // namespace editctl
