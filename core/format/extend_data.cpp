// Embedded project data (ExtendData) and the empty-project container.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "plat/base/file_io.h"

using namespace zq;

namespace {

// Largest single file that is embedded; keeps a bad argument from filling
// memory and the ExtendData size within its 32-bit field.
constexpr uint64_t kMaxEmbeddedFile = 512ull << 20;

bool ReadSmallFile(const char* path, std::string& out) {
  StdFile f(path, "rb");
  if (!f) return false;
  int64_t size = FileSize(f.get());
  if (size < 0 || static_cast<uint64_t>(size) > kMaxEmbeddedFile) return false;
  out.resize(static_cast<size_t>(size));
  return ReadExact(f.get(), out.data(), out.size());
}

void AppendBlock(std::string& blocks, const std::string& data) {
  uint32_t len = static_cast<uint32_t>(data.size());
  blocks.append(reinterpret_cast<const char*>(&len), sizeof len);
  blocks += data;
}

// Copies are made in pieces of this size, so that a large recording does
// not hold the kernel in one call.
constexpr size_t kCopyChunk = 128 << 10;

bool WriteAllAt(int fd, const void* data, size_t n, uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
  return true;
}

// Bytes [0, length) of `from` into the empty `to`: shared extents where the
// file system offers them, else a copy inside the kernel, else read/write.
bool CopyPrefix(int from, int to, uint64_t length) {
  if (::ioctl(to, FICLONE, from) == 0) return ::ftruncate(to, static_cast<off_t>(length)) == 0;
  uint64_t done = 0;
  bool plain = false;
  std::string buf;
  while (done < length) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, length - done));
    ssize_t n = -1;
    if (!plain) {
      loff_t in = static_cast<loff_t>(done), out = static_cast<loff_t>(done);
      n = ::copy_file_range(from, &in, to, &out, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plain = true;
        continue;
      }
    } else {
      buf.resize(want);
      n = ::pread(from, buf.data(), want, static_cast<off_t>(done));
      if (n > 0 && !WriteAllAt(to, buf.data(), static_cast<size_t>(n), done)) return false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

// Replaces the file at `real` (no link) by its first `keep` bytes with the
// header h at its start and `tail` behind them.  The new file is made beside
// it and renamed over it once all of it is on the disk: a kill at any point
// leaves the old file or the new one.  The replacement keeps the old mode.
bool ReplaceTail(const std::string& real, int oldFd, uint64_t keep, const ZQ_Header& h,
                 const std::string& tail) {
  struct stat st {};
  if (::fstat(oldFd, &st) != 0) return false;
  // One name, locked while in use: a second save at the same time fails
  // instead of waiting, and a file a killed save left behind is reused.
  const size_t slash = real.rfind('/') + 1;
  // Cut so that the suffix still fits a name (255 bytes).
  const std::string temp = real.substr(0, slash) + real.substr(slash, 200) + ".save.tmp";
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat mine {}, named {};
  // Locked, and still the file of that name (not one a save that held the
  // lock meanwhile renamed into place).
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::lstat(temp.c_str(), &named) == 0 && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
  const bool locked = ok;
  ok = ok && ::ftruncate(fd, 0) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0;
  // The old owner and group where we may set them; else they are ours.
  if (ok) (void)!::fchown(fd, st.st_uid, st.st_gid);
  ok = ok && CopyPrefix(oldFd, fd, keep) && WriteAllAt(fd, tail.data(), tail.size(), keep) &&
       ::ftruncate(fd, static_cast<off_t>(keep + tail.size())) == 0 && WriteAllAt(fd, &h, sizeof h, 0) &&
       ::fsync(fd) == 0 && ::rename(temp.c_str(), real.c_str()) == 0;
  if (!ok && locked) ::unlink(temp.c_str());
  ::close(fd);
  if (!ok) return false;
  // The rename itself reaches the disk with its folder.
  const int dir = ::open(real.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The same bytes as ReplaceTail, written into the file itself and synced:
// for a file that is no one's copy yet.
bool WriteTailInPlace(int fd, uint64_t keep, const ZQ_Header& h, const std::string& tail) {
  return WriteAllAt(fd, tail.data(), tail.size(), keep) && ::ftruncate(fd, static_cast<off_t>(keep + tail.size())) == 0 &&
         WriteAllAt(fd, &h, sizeof h, 0) && ::fsync(fd) == 0;
}

bool Exists(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0;
}

// The blocks of a file's ExtendData, checked against extendSize.
struct ExtendBlocks {
  std::array<std::string, EXTEND_BLOCK_COUNT> data;
  std::array<bool, EXTEND_BLOCK_COUNT> present{};
};

bool ParseBlocks(const std::string& bytes, int extendCount, ExtendBlocks& out) {
  size_t pos = 0;
  auto take = [&](int which) {
    ExtendData d;
    if (bytes.size() - pos < sizeof d) return false;
    std::memcpy(&d, bytes.data() + pos, sizeof d);
    pos += sizeof d;
    if (d.length > bytes.size() - pos) return false;
    out.data[which].assign(bytes, pos, d.length);
    out.present[which] = true;
    pos += d.length;
    return true;
  };
  for (int i = 0; i < extendCount; ++i)
    if (!take(i)) return false;
  if (pos < bytes.size() && !take(EXTEND_POINTS)) return false;
  return true;
}

}  // namespace

extern "C" {

int32_t GenerateEmptyProject(const char* path) {
  if (!path || !*path) return -1;
  ZQ_Header h = MakeEmptyProjectHeader();
  return plat::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&h), sizeof h))
             ? 0
             : -1;
}

}  // extern "C"

namespace {

int32_t SetExtendData(const char* media, const char* project, const char* cursor, const char* photo,
                      const char* points, bool inPlace) {
  if (!media || !*media) return -1;
  // Everything to embed is read before the media file is touched.
  std::string files[EXTEND_BLOCK_COUNT];
  if (!ReadSmallFile(project, files[EXTEND_PROJECT]) || !ReadSmallFile(cursor, files[EXTEND_CURSOR]) ||
      !ReadSmallFile(photo, files[EXTEND_PHOTO]))
    return -1;
  const bool withPoints = ReadSmallFile(points, files[EXTEND_POINTS]);
  std::string blocks;
  for (int i = 0; i < EXTEND_BLOCK_COUNT; ++i)
    if (i != EXTEND_POINTS || withPoints) AppendBlock(blocks, files[i]);
  if (blocks.size() > UINT32_MAX) return -1;

  if (!inPlace && !Exists(media) && GenerateEmptyProject(media) != 0) return -1;
  // A link to the media file stays a link: the file it names is replaced.
  char realBuf[PATH_MAX];
  if (!::realpath(media, realBuf)) return -1;
  const std::string real = realBuf;
  StdFile f(real.c_str(), inPlace ? "r+b" : "rb");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi) || hi.header.version < kVersion) return -1;
  const uint64_t start = ExtendDataOffset(hi.header);
  if (start > static_cast<uint64_t>(hi.fileSize)) return -1;

  ZQ_Header h = hi.header;
  h.extendCount = 3;
  h.extendSize = static_cast<uint32_t>(blocks.size());
  if (inPlace) return WriteTailInPlace(fileno(f.get()), start, h, blocks) ? 0 : -1;
  return ReplaceTail(real, fileno(f.get()), start, h, blocks) ? 0 : -1;
}

}  // namespace

extern "C" {

int32_t SetExtendDataInProject(const char* media, const char* project, const char* cursor,
                               const char* photo, const char* points) {
  return SetExtendData(media, project, cursor, photo, points, false);
}

int32_t SetExtendDataInNewMedia(const char* media, const char* project, const char* cursor,
                                const char* photo, const char* points) {
  return SetExtendData(media, project, cursor, photo, points, true);
}

int32_t GetExtendDataFromProject(const char* media, const char* project, const char* cursor,
                                 const char* photo, const char* points) {
  if (!project || !*project || !cursor || !*cursor) return -1;
  StdFile f(media, "rb");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi)) return -1;
  const ZQ_Header& h = hi.header;
  if (h.version < kVersion || h.extendCount < 1 || h.extendCount > 3 || h.extendSize == 0) return -1;
  const uint64_t start = ExtendDataOffset(h);
  if (start > static_cast<uint64_t>(hi.fileSize) || h.extendSize > hi.fileSize - start) return -1;
  std::string bytes(h.extendSize, '\0');
  if (!SeekTo(f.get(), start) || !ReadExact(f.get(), bytes.data(), bytes.size())) return -1;
  ExtendBlocks b;
  if (!ParseBlocks(bytes, h.extendCount, b)) return -1;

  // Valid: only now are the output files replaced.
  if (!plat::WriteFileAtomic(project, b.data[EXTEND_PROJECT])) return -1;
  if (!plat::WriteFileAtomic(cursor, b.data[EXTEND_CURSOR])) return -1;
  if (b.present[EXTEND_PHOTO] && !b.data[EXTEND_PHOTO].empty() && photo && *photo &&
      !plat::WriteFileAtomic(photo, b.data[EXTEND_PHOTO]))
    return -1;
  if (b.present[EXTEND_POINTS] && points && *points &&
      !plat::WriteFileAtomic(points, b.data[EXTEND_POINTS]))
    return -1;
  return 0;
}

}  // extern "C"
