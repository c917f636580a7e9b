#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

#include "editctl/job_state.h"

namespace editctl {

std::atomic<int32_t>& AppendProgress() {
  static std::atomic<int32_t> v{0};
  return v;
}
std::atomic<int32_t>& SplitProgress() {
  static std::atomic<int32_t> v{0};
  return v;
}
std::atomic<int32_t>& SplitRunFlag() {
  static std::atomic<int32_t> v{0};
  return v;
}

namespace {

constexpr size_t kStreamBuffer = 1u << 20;
// Bytes copied per call, so that progress moves on a large file.
constexpr size_t kCopyPiece = 8u << 20;
// Written bytes are sent to the disk in steps of this size while the file
// grows: Commit's sync then waits only for the last of them, instead of
// writing the whole file after all of it has been made.
constexpr uint64_t kWriteBackStep = 2u << 20;

// A new file beside `target` with a free random suffix, made with the usual
// mode for media files (0666 less the umask, applied by the kernel: reading
// the umask would change it for every thread of the host).
int CreateBeside(const std::string& target, std::string& path) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (::getentropy(random, sizeof random) != 0) return -1;
    path = target + ".";
    for (uint8_t r : random) path += kChars[r % (sizeof kChars - 1)];
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool NewMediaFile::Create(const std::string& target) {
  Abandon();
  if (target.empty()) return false;
  std::string tmpl;
  const int fd = CreateBeside(target, tmpl);
  if (fd < 0) return false;
  f_ = fdopen(fd, "wb");
  if (!f_) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return false;
  }
  if (!buffer_) buffer_.reset(new char[kStreamBuffer]);
  setvbuf(f_, buffer_.get(), _IOFBF, kStreamBuffer);
  target_ = target;
  temp_ = tmpl;
  pos_ = 0;
  sentToDisk_ = 0;
  failed_ = false;
  return true;
}

void NewMediaFile::StartWriteBack(uint64_t end) {
  if (end < sentToDisk_ + kWriteBackStep) return;
  // Only a start: a failure shows in Commit's sync.
  (void)::sync_file_range(fileno(f_), static_cast<off64_t>(sentToDisk_), static_cast<off64_t>(end - sentToDisk_),
                          SYNC_FILE_RANGE_WRITE);
  sentToDisk_ = end;
}

bool NewMediaFile::Write(const void* data, size_t n) {
  if (!f_ || failed_) return false;
  if (n && std::fwrite(data, 1, n, f_) != n) failed_ = true;
  if (!failed_) pos_ += n;
  if (!failed_ && pos_ >= sentToDisk_ + kWriteBackStep) {
    if (std::fflush(f_) != 0) failed_ = true;
    else StartWriteBack(pos_);
  }
  return !failed_;
}

bool NewMediaFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (!f_ || failed_) return false;
  if (!zq::SeekTo(f_, offset) || !zq::WriteExact(f_, data, n) || !zq::SeekTo(f_, pos_)) failed_ = true;
  return !failed_;
}

bool NewMediaFile::CopyFrom(int fd, uint64_t offset, uint64_t n, const std::function<void(uint64_t)>& progress) {
  return Copy(fd, offset, n, progress, true);
}

bool NewMediaFile::CopyAndEdit(int fd, uint64_t offset, uint64_t n,
                               const std::function<uint64_t(uint8_t*, uint64_t)>& edit) {
  const uint64_t at = pos_;
  // Their writeback waits for the edit: pages written to the disk and then
  // changed would go there twice.
  if (!Copy(fd, offset, n, {}, false)) return false;
  uint64_t kept = 0;
  const int out = fileno(f_);
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t from = at / page * page, span = at + n - from;
  void* m = n ? ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, out, static_cast<off_t>(from))
              : MAP_FAILED;
  if (m != MAP_FAILED) {
    kept = edit(static_cast<uint8_t*>(m) + (at - from), n);
    if (::munmap(m, span) != 0) failed_ = true;
  } else {
    // A file that cannot be mapped: through memory and back.
    std::vector<uint8_t> buf(static_cast<size_t>(n));
    for (size_t got = 0; got < buf.size() && !failed_;) {
      const ssize_t r = ::pread(out, buf.data() + got, buf.size() - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) failed_ = true;
      else got += static_cast<size_t>(r);
    }
    kept = failed_ ? 0 : edit(buf.data(), n);
    if (!failed_ && ::pwrite(out, buf.data(), static_cast<size_t>(kept), static_cast<off_t>(at)) != static_cast<ssize_t>(kept))
      failed_ = true;
  }
  kept = std::min(kept, n);
  if (!failed_ && kept < n) {
    pos_ = at + kept;
    if (::ftruncate(out, static_cast<off_t>(pos_)) != 0 || !zq::SeekTo(f_, pos_)) failed_ = true;
  }
  if (!failed_) StartWriteBack(pos_);
  return !failed_;
}

bool NewMediaFile::Copy(int fd, uint64_t offset, uint64_t n, const std::function<void(uint64_t)>& progress,
                        bool writeBack) {
  if (!f_ || failed_) return false;
  if (std::fflush(f_) != 0) failed_ = true;
  const int out = fileno(f_);
  std::vector<uint8_t> buf;
  uint64_t done = 0;
  bool inKernel = true;
  while (!failed_ && done < n) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, n - done));
    ssize_t got;
    if (inKernel) {
      loff_t in = static_cast<loff_t>(offset + done), at = static_cast<loff_t>(pos_ + done);
      got = ::copy_file_range(fd, &in, out, &at, want, 0);
      if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        inKernel = false;
        continue;
      }
    } else {
      buf.resize(want);
      got = ::pread(fd, buf.data(), want, static_cast<off_t>(offset + done));
      if (got > 0 && ::pwrite(out, buf.data(), static_cast<size_t>(got), static_cast<off_t>(pos_ + done)) != got) got = -1;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<uint64_t>(got);
    if (writeBack) StartWriteBack(pos_ + done);
    if (progress) progress(done);
  }
  // The stream goes on behind the copied bytes.
  if (!failed_ && !zq::SeekTo(f_, pos_ + n)) failed_ = true;
  if (!failed_) pos_ += n;
  return !failed_;
}

bool NewMediaFile::Commit(Sync sync) {
  if (!f_) return false;
  bool ok = !failed_ && std::fflush(f_) == 0 && (sync == Sync::ByCaller || fsync(fileno(f_)) == 0);
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void NewMediaFile::Abandon() {
  if (!f_) return;
  std::fclose(f_);
  f_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace editctl
