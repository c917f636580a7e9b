#include "core/format/byte_source.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace zq {

ByteSource::~ByteSource() = default;

int64_t FileByteSource::Size() {
  if (!f_) return -1;
  // Buffered writes of the same stream count too.
  if (std::fflush(f_) != 0) return -1;
  struct stat st;
  return fstat(fileno(f_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool FileByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (!f_ || offset > static_cast<uint64_t>(INT64_MAX) - n) return false;
  if (std::fflush(f_) != 0) return false;
  auto* out = static_cast<uint8_t*>(dst);
  const int fd = fileno(f_);
  while (n > 0) {
    const ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

MemoryByteSource::MemoryByteSource(const void* data, size_t n, uint64_t at, int64_t size)
    : data_(static_cast<const uint8_t*>(data)),
      n_(data ? n : 0),
      at_(at),
      size_(size == -2 ? static_cast<int64_t>(at + n_) : size) {}

bool MemoryByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  if (offset < at_ || offset - at_ > n_ || n > n_ - (offset - at_)) return false;
  if (n) std::memcpy(dst, data_ + (offset - at_), n);
  return true;
}

}  // namespace zq
