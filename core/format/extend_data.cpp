// Embedded project data (ExtendData) and the empty-project container.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

bool WriteHeader(FILE* f, const ZQ_Header& h) {
  return SeekTo(f, 0) && WriteExact(f, &h, sizeof h) && std::fflush(f) == 0 &&
         fsync(fileno(f)) == 0;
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

int32_t SetExtendDataInProject(const char* media, const char* project, const char* cursor,
                               const char* photo, const char* points) {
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

  if (!Exists(media) && GenerateEmptyProject(media) != 0) return -1;
  StdFile f(media, "r+b");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi) || hi.header.version < kVersion) return -1;
  const uint64_t start = ExtendDataOffset(hi.header);

  // The old blocks are overwritten below: first mark the file as holding
  // none, so that a failure in between never leaves a header describing
  // half-written blocks.
  ZQ_Header h = hi.header;
  if (h.extendSize != 0) {
    h.extendSize = 0;
    if (!WriteHeader(f.get(), h)) return -1;
  }
  if (!SeekTo(f.get(), start) || !WriteExact(f.get(), blocks.data(), blocks.size()) ||
      std::fflush(f.get()) != 0 || ftruncate(fileno(f.get()), static_cast<off_t>(start + blocks.size())) != 0 ||
      fsync(fileno(f.get())) != 0)
    return -1;
  h.extendCount = 3;
  h.extendSize = static_cast<uint32_t>(blocks.size());
  if (!WriteHeader(f.get(), h)) return -1;
  return f.Close() ? 0 : -1;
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
