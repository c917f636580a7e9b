// zqSplit and zqMerge: a media file as a header file and one chunk per key
// frame for delivery as a series of files, and back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/tools/media_tools.h"
#include "plat/base/file_io.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/paths.h"

using namespace zq;

namespace {

constexpr uint64_t kCopyPiece = 0xA00000;

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string FolderWithSlash(const std::string& media) {
  std::string folder = plat::FolderOf(plat::NormalizeSeparators(media));
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string ChunkPath(const std::string& folder, int64_t i) {
  return folder + std::to_string(i) + ".bin";
}

bool CopyInPieces(FILE* in, FILE* out, uint64_t n) {
  while (n > 0) {
    uint64_t piece = std::min(n, kCopyPiece);
    if (!CopyBytes(in, out, piece)) return false;
    n -= piece;
  }
  return true;
}

// ---- split ----

// Starts writing a chunk to the disk without waiting for it.
bool StartWriteBack(FILE* f) {
  return ::sync_file_range(fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

// The whole series on the disk, names included, before the original goes.
// Each chunk's write-back began as it was written, so these mostly wait for
// what is already under way.
bool SyncSeries(const std::string& folder, int64_t chunks) {
  for (int64_t c = 0; c <= chunks; ++c) {
    const int fd = ::open(ChunkPath(folder, c).c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) {
      TraceMessage("splitFile : write bytes error");
      return false;
    }
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  if (!ok) TraceMessage("splitFile : write bytes error");
  return ok;
}

class Splitter {
 public:
  ~Splitter() { Wait(); }

  // A split reads no run flag: the previous one is waited for.
  void Start(std::string media) {
    status_.Start([this, media = std::move(media)] {
      return zqcore::NoThrow("zqSplit thread", false, [&] { return Run(media); }) ? -1 : -2;
    });
  }
  void Wait() { family_.Stop(); }
  int32_t status() const { return status_.Read(); }

 private:
  bool Run(const std::string& media);
  bool WriteChunks(FILE* in, const HeaderAndIndex& hi, const std::vector<uint64_t>& starts,
                   const std::string& folder, int64_t& written);

  plat::JobFamily family_{"zqSplit"};
  plat::JobPosition status_{family_, "zqSplit", 0, -2};  // 0 to 99 while it runs, then -1 or -2
};

Splitter& TheSplitter() {
  static Splitter s;
  return s;
}

// Chunk c covers entry c's offset up to entry c + 1's; chunk 1 starts at
// 4096 so that records before the first key frame are kept as well.
bool ChunkBounds(const HeaderAndIndex& hi, std::vector<uint64_t>& starts) {
  const int32_t n = hi.count();
  starts.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t c = 0; c < n; ++c) starts[c] = c == 0 ? kHeaderSize : hi.entries[c].offset;
  starts[n] = hi.header.endOfData;
  for (int32_t c = 0; c < n; ++c) {
    if (hi.entries[c].offset < kHeaderSize || starts[c + 1] <= starts[c]) {
      TraceMessage("chunk size wrong, %d", static_cast<int32_t>(starts[c + 1] - starts[c]));
      return false;
    }
  }
  return true;
}

bool Splitter::WriteChunks(FILE* in, const HeaderAndIndex& hi, const std::vector<uint64_t>& starts,
                           const std::string& folder, int64_t& written) {
  const int32_t n = hi.count();
  for (int32_t c = 1; c <= n; ++c) {
    status_ = std::min<int32_t>(99, static_cast<int32_t>(int64_t{100} * c / n));
    StdFile out(ChunkPath(folder, c).c_str(), "wb");
    if (!out) {
      TraceMessage("Open split file %d error !! ", c);
      return false;
    }
    written = c;
    if (!SeekTo(in, starts[c - 1])) {
      TraceMessage("splitFile : read bytes error");
      return false;
    }
    if (!CopyInPieces(in, out.get(), starts[c] - starts[c - 1]) || std::fflush(out.get()) != 0 ||
        !StartWriteBack(out.get()) || !out.Close()) {
      TraceMessage("splitFile : write bytes error");
      return false;
    }
  }
  return true;
}

bool Splitter::Run(const std::string& media) {
  if (!Exists(media)) {
    TraceMessage("No zq file Exist !! ");
    return false;
  }
  const std::string folder = FolderWithSlash(media);
  const std::string spt = plat::ReplaceExtension(media, ".spt");
  if (Exists(spt)) {
    TraceMessage("Delete tmp File !!");
    std::remove(spt.c_str());
  }
  if (std::rename(media.c_str(), spt.c_str()) != 0) {
    TraceMessage("tmp file is locked!");
    return false;
  }
  const std::string headerPath = ChunkPath(folder, 0);
  int64_t chunks = 0;
  bool headCreated = false;
  bool ok = false;
  {
    StdFile in(spt.c_str(), "rb");
    HeaderAndIndex hi;
    std::vector<uint64_t> starts;
    if (!in || !LoadHeaderAndIndex(in.get(), hi)) {
      TraceMessage("zqHeader : read bytes error");
    } else if (hi.count() == 0) {
      // Nothing to split: the records would not come back from the chunks.
      TraceMessage("chunk size wrong, %d", 0);
    } else if (!ChunkBounds(hi, starts)) {
      // Checked before any file of the series is written.
    } else {
      StdFile head(headerPath.c_str(), "wb");
      headCreated = static_cast<bool>(head);
      const uint64_t tail = static_cast<uint64_t>(hi.fileSize) - hi.header.endOfData;
      if (!head) {
        TraceMessage("Open header file error !! ");
      } else if (!SeekTo(in.get(), 0) || !CopyBytes(in.get(), head.get(), kHeaderSize)) {
        TraceMessage("zqHeader : write bytes error");
      } else if (!SeekTo(in.get(), hi.header.endOfData) || !CopyBytes(in.get(), head.get(), tail) ||
                 !head.Close()) {
        // Overflow entries and the embedded data: everything after the records.
        TraceMessage("zqIndex : write bytes error");
      } else {
        ok = WriteChunks(in.get(), hi, starts, folder, chunks) && SyncSeries(folder, chunks);
      }
    }
  }
  if (ok) {
    std::remove(spt.c_str());
    return true;
  }
  // Put the original back under its name; the partial series is of no use.
  if (headCreated) std::remove(headerPath.c_str());
  for (int64_t c = 1; c <= chunks; ++c) std::remove(ChunkPath(folder, c).c_str());
  if (std::rename(spt.c_str(), media.c_str()) != 0) TraceMessage("tmp file is locked!");
  return false;
}

// ---- merge ----

// One byte of a chunk file.
bool ByteAt(FILE* f, uint64_t offset, uint8_t& out) {
  return ::pread(fileno(f), &out, 1, static_cast<off_t>(offset)) == 1;
}

bool UpdateControlPage(const std::string& folder) {
  const std::string page = folder + kControlPageName;
  std::string text;
  if (!plat::ReadWholeFile(page, text)) {
    TraceMessage("read zqctrl file error!, numRead = %d, fileLength = %d", 0, -1);
    return false;
  }
  int32_t state = SetObjectParam(text, "ByteRange", "1");
  if (state != 1) {
    TraceMessage("update ByteRange tag in zqctrl file error ! state = %d", state);
    return false;
  }
  if (!plat::WriteFileAtomic(page, text)) {
    TraceMessage("jsFile : write bytes error");
    return false;
  }
  TraceMessage("Update zqctrl file success !");
  return true;
}

}  // namespace

namespace zq {

void WaitForSplit() { TheSplitter().Wait(); }

}  // namespace zq

extern "C" {

int32_t zqSplit(const char* mediaPath) {
  TheSplitter().Start(mediaPath ? plat::NormalizeSeparators(mediaPath) : std::string());
  return 0;
}

int32_t getZqSplitStatus() { return TheSplitter().status(); }

static int32_t MergeChunks(const char* mediaPath) {
  if (!mediaPath || !*mediaPath) return 0;
  const std::string media = plat::NormalizeSeparators(mediaPath);
  if (Exists(media)) {
    TraceMessage("zq file Exist !!");
    return 0;
  }
  const std::string folder = FolderWithSlash(media);
  const std::string headerPath = ChunkPath(folder, 0);
  if (!Exists(headerPath)) {
    TraceMessage("No header file Exist !!");
    return 0;
  }
  StdFile head(headerPath.c_str(), "rb");
  if (!head) {
    TraceMessage("Open header file error !!");
    return 0;
  }
  // The index, for checking each chunk as it is copied.
  FileByteSource headBytes(head.get());
  HeaderAndIndex headIndex;
  if (!LoadSplitSeriesHead(headBytes, headIndex) || headIndex.header.indexCount <= 0) {
    TraceMessage("zqHeader : read bytes error");
    return 0;
  }
  const ZQ_Header& h = headIndex.header;
  const std::vector<zqIndex>& entries = headIndex.entries;
  const uint64_t rest = static_cast<uint64_t>(headIndex.fileSize) - kHeaderSize;
  // Built under a temporary name; the chunks go only once it is complete.
  const std::string tmp = media + ".merge.tmp";
  StdFile out(tmp.c_str(), "wb");
  if (!out) {
    TraceMessage("Open zq file error !!");
    return 0;
  }
  auto fail = [&](const char* fmt, int32_t arg) {
    TraceMessage(fmt, arg);
    out.Close();
    std::remove(tmp.c_str());
    return 0;
  };
  if (!WriteExact(out.get(), &h, sizeof h)) return fail("zqHeader : write bytes error", 0);
  uint64_t total = kHeaderSize;
  for (int32_t i = 1; i <= h.indexCount; ++i) {
    StdFile chunk(ChunkPath(folder, i).c_str(), "rb");
    if (!chunk) return fail("Open split file %d error !!", i);
    int64_t size = FileSize(chunk.get());
    if (size <= 0) return fail("splitFile : read bytes error", i);
    // Checked on the way rather than read back: each key frame is where its
    // entry says (the first chunk also holds what precedes the first key
    // frame), and the records end with the delimiter.
    const zqIndex& e = entries[static_cast<size_t>(i - 1)];
    const uint64_t end = total + static_cast<uint64_t>(size);
    uint8_t tag = 0;
    if ((i == 1 ? e.offset < total || e.offset >= end : e.offset != total) ||
        !ByteAt(chunk.get(), e.offset - total, tag) || tag != FRAME)
      return fail("zqMerge: chunk %d does not start at its key frame", i);
    if (i == h.indexCount) {
      uint8_t d[kEofDelimiterSize];
      if (size < static_cast<int64_t>(kEofDelimiterSize) || end != h.endOfData ||
          ::pread(fileno(chunk.get()), d, sizeof d, size - static_cast<int64_t>(sizeof d)) != sizeof d ||
          std::memcmp(d, kEofDelimiter, sizeof d) != 0)
        return fail("zqMerge: the records do not end at the delimiter, %d", i);
    }
    if (!SeekTo(chunk.get(), 0) || !CopyBytesWritingBack(chunk.get(), out.get(), static_cast<uint64_t>(size)))
      return fail("splitFile : write bytes error", i);
    total = end;
  }
  if (!SeekTo(head.get(), kHeaderSize) || !CopyBytes(head.get(), out.get(), rest))
    return fail("headerFile : write bytes error", 0);
  if (std::fflush(out.get()) != 0 || fsync(fileno(out.get())) != 0 || !out.Close())
    return fail("headerFile : write bytes error", 0);
  if (std::rename(tmp.c_str(), media.c_str()) != 0) {
    std::remove(tmp.c_str());
    TraceMessage("Open zq file error !!");
    return 0;
  }
  head.Close();
  for (int32_t i = 1; i <= h.indexCount; ++i) std::remove(ChunkPath(folder, i).c_str());
  std::remove(headerPath.c_str());
  return UpdateControlPage(folder) ? 1 : 0;
}

int32_t zqMerge(const char* mediaPath) {
  return zqcore::NoThrow("zqMerge", 0, [&] { return MergeChunks(mediaPath); });
}

}  // extern "C"
