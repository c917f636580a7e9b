#pragma once
// A POSIX file descriptor with whole-buffer positional reads and writes
// (64-bit offsets): the writer's only file access.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/base/export.h"

class BRV_EXPORT FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // flags as for open(2); tries `attempts` times, `retryMs` apart.
  static FileHandle Open(const std::string& path, int flags, int attempts = 1, uint32_t retryMs = 0);

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // False unless every byte was transferred.
  bool ReadAt(void* buffer, size_t length, uint64_t offset) const;
  bool WriteAt(const void* buffer, size_t length, uint64_t offset) const;
  // Size in bytes, -1 on failure.
  int64_t Size() const;
  bool Truncate(uint64_t size) const;
  bool Sync() const;
  // False when close reports a lost write.
  bool Close();

 private:
  int fd_ = -1;
};
