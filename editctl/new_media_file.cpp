#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  setvbuf(f_, nullptr, _IOFBF, 1u << 20);
  target_ = target;
  temp_ = tmpl;
  pos_ = 0;
  failed_ = false;
  return true;
}

bool NewMediaFile::Write(const void* data, size_t n) {
  if (!f_ || failed_) return false;
  if (n && std::fwrite(data, 1, n, f_) != n) failed_ = true;
  if (!failed_) pos_ += n;
  return !failed_;
}

bool NewMediaFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  if (!f_ || failed_) return false;
  if (!zq::SeekTo(f_, offset) || !zq::WriteExact(f_, data, n) || !zq::SeekTo(f_, pos_)) failed_ = true;
  return !failed_;
}

bool NewMediaFile::Commit() {
  if (!f_) return false;
  bool ok = !failed_ && std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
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
