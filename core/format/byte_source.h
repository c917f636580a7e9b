#pragma once
// Where a reader of media files gets its bytes: a file, bytes in memory, or
// whatever a program fetches them from (the player's pieces).  The header
// and index loader reads through it, so that every reader applies the same
// checks whatever the bytes come from.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "plat/base/export.h"

namespace zq {

class BRV_EXPORT ByteSource {
 public:
  // Out of line, so that the class's type information lives in this library
  // alone and not in every library that uses the class.
  virtual ~ByteSource();
  // Bytes in the source; -1 when it does not know (a stream still arriving).
  virtual int64_t Size() = 0;
  // Exactly n bytes at the offset; false when they are not all there.
  virtual bool ReadAt(uint64_t offset, void* dst, size_t n) = 0;
};

// An open stdio file, read by position (its own position is left alone).
class BRV_EXPORT FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(FILE* f) : f_(f) {}
  int64_t Size() override;
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  FILE* f_;
};

// Bytes in memory standing at `at` of a source of `size` bytes (-1 unknown):
// the first bytes of a file that arrives in parts, or a whole file (at 0,
// size its length).  Reads outside the bytes held fail.
class BRV_EXPORT MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const void* data, size_t n, uint64_t at = 0, int64_t size = -2);
  int64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  const uint8_t* data_;
  size_t n_;
  uint64_t at_;
  int64_t size_;
};

}  // namespace zq
