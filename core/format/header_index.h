#pragma once
// The header-and-index loader and record-level reading shared by every
// reader of media files.  Files come from outside: every count, length and
// offset is checked against the file before it is used.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/format/byte_source.h"
#include "core/format/media_format.h"

#include "plat/base/export.h"

namespace zq {

// Owns a C stdio file; closes it on destruction.
class BRV_EXPORT StdFile {
 public:
  StdFile() = default;
  StdFile(const char* path, const char* mode);
  ~StdFile();
  StdFile(StdFile&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
  StdFile& operator=(StdFile&& o) noexcept;
  StdFile(const StdFile&) = delete;
  StdFile& operator=(const StdFile&) = delete;

  explicit operator bool() const { return f_ != nullptr; }
  FILE* get() const { return f_; }
  // Closes and reports whether buffered writes reached the file.
  bool Close();

 private:
  FILE* f_ = nullptr;
};

BRV_EXPORT int64_t FileSize(FILE* f);  // -1 on failure; keeps the position
BRV_EXPORT bool SeekTo(FILE* f, uint64_t offset);
BRV_EXPORT int64_t Tell(FILE* f);
BRV_EXPORT bool ReadExact(FILE* f, void* buf, size_t n);
BRV_EXPORT bool WriteExact(FILE* f, const void* buf, size_t n);
// Copies n bytes from the current position of `in` to the current position of
// `out`.
BRV_EXPORT bool CopyBytes(FILE* in, FILE* out, uint64_t n);
// The same for large copies that end with a sync: the output's write-back
// starts behind the copy, so that the sync waits for little.
BRV_EXPORT bool CopyBytesWritingBack(FILE* in, FILE* out, uint64_t n);

// Buffered positional reads for walking records: heads are parsed from a
// large buffer instead of one seek and read per record.
class BRV_EXPORT FileReader {
 public:
  explicit FileReader(FILE* f, size_t bufferBytes = 1u << 20);
  void Seek(uint64_t pos) { pos_ = pos; }
  uint64_t Tell() const { return pos_; }
  // Exactly n bytes at the position, which then moves past them.
  bool Read(void* dst, size_t n);

 private:
  int fd_;
  std::vector<uint8_t> buf_;
  uint64_t bufStart_ = 0;
  size_t bufLen_ = 0;
  uint64_t pos_ = 0;
};

// The 4096-byte header and all index entries (1..n, in file order).
struct BRV_EXPORT HeaderAndIndex {
  ZQ_Header header{};
  std::vector<zqIndex> entries;
  int64_t fileSize = 0;

  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // Entries 201..n as stored after endOfData.
  const zqIndex* overflow() const { return entries.size() > 200 ? entries.data() + 200 : nullptr; }
  // Puts entries 1..200 back into the header (zero past the count); the
  // header's indexCount stays as it is.
  void SyncHeaderIndex();
};

// Reads the header and, when indexCount exceeds 200, the overflow entries at
// endOfData.  False when the source is shorter than the header, indexCount is
// negative, endOfData lies outside the source or the overflow entries do not
// fit in it.
BRV_EXPORT bool LoadHeaderAndIndex(ByteSource& src, HeaderAndIndex& out);
// The same for a file, which is then left at offset 4096.
BRV_EXPORT bool LoadHeaderAndIndex(FILE* f, HeaderAndIndex& out);
// For the queries, which trust the header: the entries in the header (up
// to indexCount; none when it is negative) and the overflow entries that lie
// inside the source.  False only when the header cannot be read.
BRV_EXPORT bool LoadReadableIndex(ByteSource& src, HeaderAndIndex& out);
BRV_EXPORT bool LoadReadableIndex(FILE* f, HeaderAndIndex& out);
// For playing a file that arrives in pieces, over a header already in
// out.header: the overflow entries when the source gives them all and they
// take at most maxOverflowBytes, else only the header's 200 (indexCount is
// cut to 200 when the source failed to give them).  The entries kept then end at the first one that does not
// move forward through the records or whose key picture its interval could
// not hold.
BRV_EXPORT void LoadPlayableIndex(ByteSource& src, HeaderAndIndex& out, uint64_t maxOverflowBytes);
// The overflow entries not yet in out.entries (up to indexCount) that the
// source holds at their places behind endOfData: as many as fit in its
// size (none when it does not know its size).  Gives the count of entries then
// loaded.
BRV_EXPORT size_t AddOverflowEntries(ByteSource& src, HeaderAndIndex& out);
// The head piece of a split series ("0.bin"): the header, then the overflow
// entries right behind it.  False when the source is shorter than the
// header, indexCount is negative or the entries do not fit in it.
BRV_EXPORT bool LoadSplitSeriesHead(ByteSource& src, HeaderAndIndex& out);
// Only the first 4096 bytes; false when the source is shorter.
BRV_EXPORT bool LoadHeader(ByteSource& src, ZQ_Header& out);
BRV_EXPORT bool LoadHeader(FILE* f, ZQ_Header& out);
// As much of the header as a short source holds, the rest zero: the bytes
// loaded (0 when none could be read).  For checks that tell a cut header
// from a missing one.
BRV_EXPORT size_t LoadHeaderPart(ByteSource& src, ZQ_Header& out);
BRV_EXPORT size_t LoadHeaderPart(FILE* f, ZQ_Header& out);

// The index's layout on disk: entries 1..200 and indexCount into the header,
// the rest as the bytes that follow endOfData.  Every writer of a header
// goes through these.
BRV_EXPORT void PlaceIndex(ZQ_Header& h, const zqIndex* entries, size_t count);
inline void PlaceIndex(ZQ_Header& h, const std::vector<zqIndex>& entries) {
  PlaceIndex(h, entries.data(), entries.size());
}
// The bytes of the overflow entries (201..n) as they follow endOfData; none
// for 200 entries or fewer.
struct IndexTail {
  const void* data = nullptr;
  size_t size = 0;
};
inline IndexTail OverflowBytes(const zqIndex* entries, size_t count) {
  if (count <= static_cast<size_t>(kHeaderIndexEntries)) return {};
  return {entries + kHeaderIndexEntries, (count - kHeaderIndexEntries) * sizeof(zqIndex)};
}
inline IndexTail OverflowBytes(const std::vector<zqIndex>& entries) {
  return OverflowBytes(entries.data(), entries.size());
}
// Writes them at the file's current position (endOfData in a finished file).
BRV_EXPORT bool WriteOverflowEntries(FILE* f, const zqIndex* entries, size_t count);
inline bool WriteOverflowEntries(FILE* f, const std::vector<zqIndex>& entries) {
  return WriteOverflowEntries(f, entries.data(), entries.size());
}
// Places the entries into the header, writes the header at 0 and the
// overflow entries at endOfData.
BRV_EXPORT bool WriteHeaderAndIndex(FILE* f, HeaderAndIndex& hi);

// First entry whose time is at least timeMs (times compare signed); null if
// none.
BRV_EXPORT const zqIndex* FindIndexEntry(const HeaderAndIndex& h, int32_t timeMs);

// One record head as read from the file.
struct RecordInfo {
  uint8_t tag = 0;
  uint32_t length = 0;
  int32_t timeMs = 0;
  uint64_t offset = 0;
  bool IsEof() const { return tag == EOF_DELIMITER; }
};

// Reads the head at the current position (5 bytes for the delimiter, else 9).
// False on a short read, an unknown tag or a length below the record's
// minimum for its tag; the record must also end at or before `limit`.
bool ReadRecordHead(FILE* f, uint64_t limit, RecordInfo& out);
bool ReadRecordHead(FileReader& f, uint64_t limit, RecordInfo& out);
// Smallest legal length of a record with this tag (0 for unknown tags).
BRV_EXPORT uint32_t MinRecordLength(uint8_t tag);

}  // namespace zq
