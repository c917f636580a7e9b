#include "core/format/header_index.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zq {

StdFile::StdFile(const char* path, const char* mode) {
  if (path && *path) f_ = std::fopen(path, mode);
}

StdFile::~StdFile() {
  if (f_) std::fclose(f_);
}

StdFile& StdFile::operator=(StdFile&& o) noexcept {
  if (this != &o) {
    if (f_) std::fclose(f_);
    f_ = o.f_;
    o.f_ = nullptr;
  }
  return *this;
}

bool StdFile::Close() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0;
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  return ok;
}

int64_t FileSize(FILE* f) {
  off_t pos = ftello(f);
  if (pos < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(f);
  if (fseeko(f, pos, SEEK_SET) != 0) return -1;
  return end;
}

bool SeekTo(FILE* f, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t Tell(FILE* f) { return ftello(f); }

bool ReadExact(FILE* f, void* buf, size_t n) { return n == 0 || std::fread(buf, 1, n, f) == n; }

bool WriteExact(FILE* f, const void* buf, size_t n) { return n == 0 || std::fwrite(buf, 1, n, f) == n; }

namespace {

// In-kernel copy between the two files' current positions.  0: the kernel
// cannot do it here (nothing moved; read and write instead); 1: copied, with
// n lowered by what was copied and both streams at the new positions; -1:
// failed part-way.
int KernelCopy(FILE* in, FILE* out, uint64_t& n) {
  if (std::fflush(out) != 0) return -1;
  off_t inPos = ftello(in), outPos = ftello(out);
  if (inPos < 0 || outPos < 0) return -1;
  bool moved = false;
  while (n > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, 1u << 30));
    ssize_t got = copy_file_range(fileno(in), &inPos, fileno(out), &outPos, chunk, 0);
    if (got < 0 && !moved) return 0;
    if (got <= 0) break;
    moved = true;
    n -= static_cast<uint64_t>(got);
  }
  // Bring both streams to the new positions (drops stale read-ahead).
  if (fseeko(in, inPos, SEEK_SET) != 0 || fseeko(out, outPos, SEEK_SET) != 0) return -1;
  return 1;
}

}  // namespace

bool CopyBytes(FILE* in, FILE* out, uint64_t n) {
  if (n == 0) return true;
  if (KernelCopy(in, out, n) < 0) return false;
  if (n == 0) return true;
  // One buffer per thread: a fresh megabyte per call costs page faults.
  static thread_local std::vector<char> buf(1u << 20);
  while (n > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    if (!ReadExact(in, buf.data(), chunk) || !WriteExact(out, buf.data(), chunk)) return false;
    n -= chunk;
  }
  return true;
}

bool CopyBytesWritingBack(FILE* in, FILE* out, uint64_t n) {
  constexpr uint64_t kStep = uint64_t{32} << 20;
  while (n > 0) {
    const uint64_t step = std::min(n, kStep);
    if (!CopyBytes(in, out, step) || std::fflush(out) != 0) return false;
    const off_t end = ftello(out);
    // Only a hint: a file system without it still gets the final sync.
    if (end >= static_cast<off_t>(step))
      ::sync_file_range(fileno(out), end - static_cast<off_t>(step), static_cast<off_t>(step),
                        SYNC_FILE_RANGE_WRITE);
    n -= step;
  }
  return true;
}

FileReader::FileReader(FILE* f, size_t bufferBytes) : fd_(f ? fileno(f) : -1), buf_(bufferBytes) {}

bool FileReader::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
      size_t at = static_cast<size_t>(pos_ - bufStart_);
      size_t take = std::min(n, bufLen_ - at);
      std::memcpy(out, buf_.data() + at, take);
      out += take;
      n -= take;
      pos_ += take;
      continue;
    }
    if (fd_ < 0 || pos_ > static_cast<uint64_t>(INT64_MAX)) return false;
    if (n >= buf_.size()) {  // large reads bypass the buffer
      ssize_t got = pread(fd_, out, n, static_cast<off_t>(pos_));
      if (got <= 0) return false;
      out += got;
      n -= static_cast<size_t>(got);
      pos_ += static_cast<uint64_t>(got);
      continue;
    }
    ssize_t got = pread(fd_, buf_.data(), buf_.size(), static_cast<off_t>(pos_));
    if (got <= 0) return false;
    bufStart_ = pos_;
    bufLen_ = static_cast<size_t>(got);
  }
  return true;
}

namespace {

void PlaceHeaderEntries(ZQ_Header& h, const zqIndex* entries, size_t count) {
  std::memset(h.index, 0, sizeof h.index);
  const size_t inHeader = std::min<size_t>(count, kHeaderIndexEntries);
  if (inHeader) std::memcpy(h.index, entries, inHeader * sizeof(zqIndex));
}

// Entries 1..n of the header up to its count (none when it is negative).
void TakeHeaderEntries(HeaderAndIndex& out) {
  const int32_t count = std::max(out.header.indexCount, 0);
  out.entries.assign(out.header.index, out.header.index + std::min(count, kHeaderIndexEntries));
}

// The `add` entries behind those loaded (all at least the header's 200),
// whole or not at all.
bool ReadOverflow(ByteSource& src, HeaderAndIndex& out, uint64_t add) {
  const size_t have = out.entries.size();
  const uint64_t at = out.header.endOfData + uint64_t{have - kHeaderIndexEntries} * kIndexEntrySize;
  out.entries.resize(have + add);
  if (src.ReadAt(at, out.entries.data() + have, add * sizeof(zqIndex))) return true;
  out.entries.resize(have);
  return false;
}

}  // namespace

void HeaderAndIndex::SyncHeaderIndex() { PlaceHeaderEntries(header, entries.data(), entries.size()); }

void PlaceIndex(ZQ_Header& h, const zqIndex* entries, size_t count) {
  PlaceHeaderEntries(h, entries, count);
  h.indexCount = static_cast<int32_t>(count);
}

bool WriteOverflowEntries(FILE* f, const zqIndex* entries, size_t count) {
  const IndexTail tail = OverflowBytes(entries, count);
  return WriteExact(f, tail.data, tail.size);
}

bool WriteHeaderAndIndex(FILE* f, HeaderAndIndex& hi) {
  PlaceIndex(hi.header, hi.entries);
  return SeekTo(f, hi.header.endOfData) && WriteOverflowEntries(f, hi.entries) && SeekTo(f, 0) &&
         WriteExact(f, &hi.header, sizeof hi.header);
}

bool LoadHeader(ByteSource& src, ZQ_Header& out) { return src.ReadAt(0, &out, sizeof out); }

bool LoadHeader(FILE* f, ZQ_Header& out) {
  return f && SeekTo(f, 0) && ReadExact(f, &out, sizeof out);
}

size_t LoadHeaderPart(ByteSource& src, ZQ_Header& out) {
  out = ZQ_Header{};
  const int64_t size = src.Size();
  const size_t n = size < 0 ? sizeof out : static_cast<size_t>(std::min<int64_t>(size, sizeof out));
  return src.ReadAt(0, &out, n) ? n : 0;
}

size_t LoadHeaderPart(FILE* f, ZQ_Header& out) {
  if (!f) {
    out = ZQ_Header{};
    return 0;
  }
  FileByteSource src(f);
  return LoadHeaderPart(src, out);
}

bool LoadHeaderAndIndex(ByteSource& src, HeaderAndIndex& out) {
  out.fileSize = src.Size();
  if (out.fileSize < static_cast<int64_t>(kHeaderSize)) return false;
  if (!LoadHeader(src, out.header)) return false;
  const ZQ_Header& h = out.header;
  const uint64_t size = static_cast<uint64_t>(out.fileSize);
  if (h.indexCount < 0 || h.endOfData < kHeaderSize || h.endOfData > size) return false;
  const uint64_t overflow = OverflowEntries(h.indexCount);
  if (overflow > (size - h.endOfData) / kIndexEntrySize) return false;
  TakeHeaderEntries(out);
  return !overflow || ReadOverflow(src, out, overflow);
}

bool LoadHeaderAndIndex(FILE* f, HeaderAndIndex& out) {
  if (!f) return false;
  FileByteSource src(f);
  return LoadHeaderAndIndex(src, out) && SeekTo(f, kHeaderSize);
}

size_t AddOverflowEntries(ByteSource& src, HeaderAndIndex& out) {
  const ZQ_Header& h = out.header;
  const uint64_t count = static_cast<uint64_t>(std::max(h.indexCount, 0));
  if (count <= kHeaderIndexEntries || out.entries.size() < kHeaderIndexEntries || out.entries.size() >= count)
    return out.entries.size();
  const int64_t size = src.Size();
  const uint64_t at = h.endOfData + uint64_t{out.entries.size() - kHeaderIndexEntries} * kIndexEntrySize;
  if (size < 0 || at >= static_cast<uint64_t>(size)) return out.entries.size();
  const uint64_t add = std::min(count - out.entries.size(), (static_cast<uint64_t>(size) - at) / kIndexEntrySize);
  if (add) ReadOverflow(src, out, add);
  return out.entries.size();
}

bool LoadReadableIndex(ByteSource& src, HeaderAndIndex& out) {
  out.fileSize = src.Size();
  if ((out.fileSize >= 0 && out.fileSize < static_cast<int64_t>(kHeaderSize)) || !LoadHeader(src, out.header))
    return false;
  TakeHeaderEntries(out);
  AddOverflowEntries(src, out);
  return true;
}

bool LoadReadableIndex(FILE* f, HeaderAndIndex& out) {
  if (!f) return false;
  FileByteSource src(f);
  return LoadReadableIndex(src, out) && SeekTo(f, kHeaderSize);
}

bool LoadSplitSeriesHead(ByteSource& src, HeaderAndIndex& out) {
  out.fileSize = src.Size();
  if (out.fileSize < static_cast<int64_t>(kHeaderSize) || !LoadHeader(src, out.header) || out.header.indexCount < 0)
    return false;
  const uint64_t overflow = OverflowEntries(out.header.indexCount);
  if (overflow > (static_cast<uint64_t>(out.fileSize) - kHeaderSize) / kIndexEntrySize) return false;
  TakeHeaderEntries(out);
  if (!overflow) return true;
  out.entries.resize(kHeaderIndexEntries + overflow);
  return src.ReadAt(kHeaderSize, out.entries.data() + kHeaderIndexEntries, overflow * sizeof(zqIndex));
}

void LoadPlayableIndex(ByteSource& src, HeaderAndIndex& out, uint64_t maxOverflowBytes) {
  out.fileSize = src.Size();
  ZQ_Header& h = out.header;
  TakeHeaderEntries(out);
  uint64_t overflow = OverflowEntries(std::max(h.indexCount, 0));
  if (overflow * kIndexEntrySize > maxOverflowBytes) overflow = 0;  // a count no file of the kind holds
  if (overflow && !ReadOverflow(src, out, overflow)) h.indexCount = kHeaderIndexEntries;
  // Offsets are 32 bits wide: so is the end of the records they point into.
  const uint64_t end = h.endOfData & 0xFFFFFFFFu;
  size_t good = 0;
  uint32_t lastOffset = kHeaderSize;
  int64_t lastTime = -1;
  for (; good < out.entries.size(); ++good) {
    const zqIndex& e = out.entries[good];
    if (e.offset < lastOffset || e.offset >= end || static_cast<int64_t>(e.timeMs) < lastTime) break;
    const uint64_t next = good + 1 < out.entries.size() ? out.entries[good + 1].offset : end;
    if (next < e.offset || !PictureFitsFile(e.width, e.height, static_cast<int64_t>(next - e.offset))) break;
    lastOffset = e.offset;
    lastTime = e.timeMs;
  }
  out.entries.resize(good);
}

const zqIndex* FindIndexEntry(const HeaderAndIndex& h, int32_t timeMs) {
  for (const zqIndex& e : h.entries)
    if (static_cast<int32_t>(e.timeMs) >= timeMs) return &e;
  return nullptr;
}

uint32_t MinRecordLength(uint8_t tag) {
  switch (tag) {
    case EOF_DELIMITER: return kEofDelimiterSize;
    case FRAME: return kFrameMinLength;
    case CURSOR: return kCursorLength;
    case CURSOR_PIC: return kCursorPicRefLength;
    case AUDIO: case AUDIO_MEND: case CMD: case VIDEO: case VIDEX: return kRecordHeadSize;
    default: return 0;
  }
}

namespace {

template <typename Source>
bool ReadHead(Source&& read, uint64_t pos, uint64_t limit, RecordInfo& out) {
  uint8_t head[kRecordHeadSize];
  if (!read(head, kEofDelimiterSize)) return false;
  out.offset = pos;
  out.tag = head[0];
  std::memcpy(&out.length, head + 1, 4);
  out.timeMs = 0;
  if (out.tag == EOF_DELIMITER) return true;
  uint32_t min = MinRecordLength(out.tag);
  if (min == 0 || out.length < min) return false;
  if (out.offset + out.length > limit) return false;
  if (!read(head + kEofDelimiterSize, 4)) return false;
  std::memcpy(&out.timeMs, head + kEofDelimiterSize, 4);
  return true;
}

}  // namespace

bool ReadRecordHead(FILE* f, uint64_t limit, RecordInfo& out) {
  int64_t pos = Tell(f);
  if (pos < 0) return false;
  return ReadHead([f](void* b, size_t n) { return ReadExact(f, b, n); }, static_cast<uint64_t>(pos),
                  limit, out);
}

bool ReadRecordHead(FileReader& f, uint64_t limit, RecordInfo& out) {
  return ReadHead([&f](void* b, size_t n) { return f.Read(b, n); }, f.Tell(), limit, out);
}

}  // namespace zq
