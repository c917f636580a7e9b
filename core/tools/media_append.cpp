// zqAppend: one recording appended after another, in place.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/tools/media_tools.h"

using namespace zq;

namespace {

std::atomic<int32_t> g_appendFinished{0};

// The destination's bytes from its delimiter on, kept to put back when the
// copy fails; larger tails are refused rather than held in memory.
constexpr uint64_t kMaxKeptTail = 512ull << 20;

bool SameFile(FILE* a, FILE* b) {
  struct stat sa, sb;
  return fstat(fileno(a), &sa) == 0 && fstat(fileno(b), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Offsets of all entries lie inside the records, so they can be moved.
bool EntriesInsideRecords(const HeaderAndIndex& hi) {
  for (const zqIndex& e : hi.entries)
    if (e.offset < kHeaderSize || e.offset + kEofDelimiterSize > hi.header.endOfData) return false;
  return true;
}

bool Restore(FILE* f, uint64_t at, const std::string& tail) {
  return SeekTo(f, at) && WriteExact(f, tail.data(), tail.size()) && std::fflush(f) == 0 &&
         ftruncate(fileno(f), static_cast<off_t>(at + tail.size())) == 0 && fsync(fileno(f)) == 0;
}

}  // namespace

extern "C" {

int32_t IsAppendFinish() { return g_appendFinished.load(); }

static int32_t AppendRecording(const char* destination, const char* source) {
  g_appendFinished = 0;
  TraceMessage("zqAppend f1=%s f2=%s", destination ? destination : "", source ? source : "");
  StdFile dst(destination, "r+b");
  StdFile src(source, "rb");
  if (!dst || !src || SameFile(dst.get(), src.get())) return 0;
  HeaderAndIndex d, s;
  if (!LoadHeaderAndIndex(dst.get(), d) || !LoadHeaderAndIndex(src.get(), s)) return 0;
  if (d.header.endOfData < kHeaderSize + kEofDelimiterSize ||
      s.header.endOfData < kHeaderSize + kEofDelimiterSize || !EntriesInsideRecords(s))
    return 0;

  const uint64_t writeAt = d.header.endOfData - kEofDelimiterSize;
  const uint64_t shift = writeAt - kHeaderSize;
  const uint64_t srcData = s.header.endOfData - kHeaderSize;
  const uint64_t newEnd = writeAt + srcData;
  // Index offsets are 32-bit: the joined records must stay below 4 GiB.
  if (newEnd > UINT32_MAX || int64_t{d.header.indexCount} + s.header.indexCount > INT32_MAX) return 0;
  const uint64_t tailSize = static_cast<uint64_t>(d.fileSize) - writeAt;
  if (tailSize > kMaxKeptTail) return 0;

  ZQ_Header& dh = d.header;
  const ZQ_Header& sh = s.header;
  TraceMessage("1) video:%d w%d h%d", dh.attributes & kAttrCameraMask, dh.width, dh.height);
  TraceMessage("2) video:%d w%d h%d", sh.attributes & kAttrCameraMask, sh.width, sh.height);
  ZQ_Header out = dh;
  out.version = std::max(dh.version, sh.version);
  out.bitsPerPixel = std::max(dh.bitsPerPixel, sh.bitsPerPixel);
  out.width = std::max(dh.width, sh.width);
  out.height = std::max(dh.height, sh.height);
  out.durationMs = dh.durationMs + sh.durationMs;
  out.lockWord = dh.lockWord + sh.durationMs;
  out.attributes = static_cast<uint16_t>(dh.attributes | sh.attributes);
  out.optimizeLevel = static_cast<uint16_t>(dh.optimizeLevel & sh.optimizeLevel);
  CameraParams cam = CameraParamsForCode(out.attributes & kAttrCameraMask);
  out.codec.cameraKbps = cam.kbps;
  out.codec.cameraWidth = cam.width;
  out.codec.cameraHeight = cam.height;
  TraceMessage("3) video:%d w%d h%d", out.attributes & kAttrCameraMask, out.width, out.height);
  // Embedded data of either file is not carried over.
  out.extendSize = 0;

  HeaderAndIndex joined;
  joined.entries = d.entries;
  for (zqIndex e : s.entries) {
    e.offset = static_cast<uint32_t>(e.offset + shift);
    joined.entries.push_back(e);
  }
  out.indexCount = joined.count();
  out.endOfData = newEnd;
  joined.header = out;
  joined.SyncHeaderIndex();

  std::string tail(static_cast<size_t>(tailSize), '\0');
  if (!SeekTo(dst.get(), writeAt) || !ReadExact(dst.get(), tail.data(), tail.size())) return 0;

  // The order keeps the destination whole, or mendable by RebuildIndex, at
  // every point a crash may stop it:
  // 1. Its embedded data go (the append drops them) before their bytes do.
  // 2. The source's records but their first five bytes, then the overflow
  //    entries: the old records still end at the old delimiter.
  // 3. The five bytes over the old delimiter: the old header then names
  //    records that end without it, which RebuildIndex puts back whether or
  //    not the bytes after them reached the disk.  Synced.
  // 4. The new header, synced.
  auto sync = [&] { return std::fflush(dst.get()) == 0 && fdatasync(fileno(dst.get())) == 0; };
  ZQ_Header plain = dh;
  plain.extendSize = 0;
  bool ok = dh.extendSize == 0 ||
            (SeekTo(dst.get(), 0) && WriteExact(dst.get(), &plain, sizeof plain) && sync());
  const uint64_t head = std::min<uint64_t>(kEofDelimiterSize, srcData);
  ok = ok && SeekTo(src.get(), kHeaderSize + head) && SeekTo(dst.get(), writeAt + head) &&
       CopyBytesWritingBack(src.get(), dst.get(), srcData - head);
  ok = ok && WriteOverflowEntries(dst.get(), joined.entries);
  ok = ok && std::fflush(dst.get()) == 0;
  if (ok) {
    int64_t end = Tell(dst.get());
    ok = end >= 0 && ftruncate(fileno(dst.get()), end) == 0;
  }
  ok = ok && SeekTo(src.get(), kHeaderSize) && SeekTo(dst.get(), writeAt) &&
       CopyBytes(src.get(), dst.get(), head) && sync();
  if (!ok) {
    if (!SeekTo(dst.get(), 0) || !WriteExact(dst.get(), &d.header, sizeof d.header) ||
        !Restore(dst.get(), writeAt, tail))
      TraceMessage("zqAppend: cannot restore %s", destination);
    return 0;
  }
  if (!SeekTo(dst.get(), 0) || !WriteExact(dst.get(), &joined.header, sizeof joined.header) ||
      !sync()) {
    TraceMessage("zqAppend: header write failed");
    if (!SeekTo(dst.get(), 0) || !WriteExact(dst.get(), &d.header, sizeof d.header) ||
        !Restore(dst.get(), writeAt, tail))
      TraceMessage("zqAppend: cannot restore %s", destination);
    return 0;
  }
  if (!dst.Close()) return 0;
  g_appendFinished = 1;
  return 1;
}

int32_t zqAppend(const char* destination, const char* source) {
  return zqcore::NoThrow("zqAppend", 0, [&] { return AppendRecording(destination, source); });
}

}  // extern "C"
