#include "core/writer/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/base/ticks.h"

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

FileHandle FileHandle::Open(const std::string& path, int flags, int attempts, uint32_t retryMs) {
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) plat::Sleep(retryMs);
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return FileHandle(fd);
  }
  return FileHandle();
}

bool FileHandle::ReadAt(void* buffer, size_t length, uint64_t offset) const {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pread(fd_, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool FileHandle::WriteAt(const void* buffer, size_t length, uint64_t offset) const {
  const auto* p = static_cast<const char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pwrite(fd_, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

int64_t FileHandle::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool FileHandle::Truncate(uint64_t size) const {
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool FileHandle::Sync() const { return ::fdatasync(fd_) == 0; }

bool FileHandle::Close() {
  if (fd_ < 0) return true;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}
