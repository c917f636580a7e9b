#include <sys/stat.h>
#include <unistd.h>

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

bool NewMediaFile::Create(const std::string& target) {
  Abandon();
  if (target.empty()) return false;
  std::string tmpl = target + ".XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; a media file gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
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
