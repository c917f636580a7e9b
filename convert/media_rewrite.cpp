#include "convert/media_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace convert {

bool MediaRewrite::Create(const std::string& target) {
  Abandon();
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return false;
  // Created as a plain file, so that it gets the permissions the user's
  // umask gives new files.
  static std::atomic<uint32_t> serial{0};
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    temp_ = dir + "/." + name + "." + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
    fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp_.clear();
    return false;
  }
  f_ = fdopen(fd, "wb");
  if (!f_) {
    close(fd);
    Abandon();
    return false;
  }
  buffer_.resize(1 << 20);
  std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
  target_ = target;
  pos_ = 0;
  return true;
}

bool MediaRewrite::Write(const void* data, size_t n) {
  if (!f_ || !zq::WriteExact(f_, data, n)) return false;
  pos_ += n;
  return true;
}

bool MediaRewrite::Finish(ZQ_Header header, const std::vector<zqIndex>& entries) {
  if (!f_) return false;
  header.endOfData = pos_;
  const zq::IndexTail tail = zq::OverflowBytes(entries);
  if (!Write(tail.data, tail.size)) return false;
  zq::PlaceIndex(header, entries);
  const bool written = zq::SeekTo(f_, 0) && zq::WriteExact(f_, &header, sizeof header) &&
                       std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!written || !closed || std::rename(temp_.c_str(), target_.c_str()) != 0) {
    Abandon();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  const size_t slash = target_.find_last_of('/');
  const int dir = open(slash == std::string::npos ? "." : target_.substr(0, slash).c_str(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void MediaRewrite::Abandon() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace convert
