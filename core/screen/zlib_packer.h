#pragma once
// Packs blocks into zlib streams byte for byte as compress2 does, but keeps
// the compressor's working memory from block to block (compress2 takes and
// frees some 270 kB a call, which the allocator hands back to the system
// and the next call faults in again) and sums the check value with SSSE3.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace screen {

class ZlibPacker {
 public:
  ZlibPacker();
  ~ZlibPacker();
  ZlibPacker(const ZlibPacker&) = delete;
  ZlibPacker& operator=(const ZlibPacker&) = delete;

  // The zlib stream of `in` at `level` (0-9) in out, at most capacity
  // bytes: its length, or 0 when it does not fit (compress2's buffer
  // error) or zlib fails.
  size_t Pack(const uint8_t* in, size_t n, uint8_t* out, size_t capacity, int level);

 private:
  // The compressor's allocations for one stream, taken in turn from one
  // block that lives as long as the packer.
  struct Arena {
    std::unique_ptr<uint8_t[]> block;
    size_t size = 0, used = 0;
    std::vector<void*> spilled;  // what did not fit, freed after the stream
  };
  static void* Take(void* opaque, unsigned items, unsigned itemSize);
  static void Give(void* opaque, void* p);
  void EndStream();

  Arena arena_;
};

}  // namespace screen
