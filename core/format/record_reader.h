#pragma once
// The one walk over a media file's records, for a file or for bytes in
// memory.  Every head is checked before it is used: a known tag, a length
// at least the tag's minimum and a record that ends inside the limit (the
// header's endOfData, or the size of what is walked).  Next moves past the
// previous record whatever of it was read.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/format/header_index.h"

#include "plat/base/export.h"

namespace zq {

class BRV_EXPORT RecordReader {
 public:
  // Why the walk stopped.
  enum class End {
    None,       // still walking
    Delimiter,  // the EOF delimiter
    Limit,      // no room left for a head before the limit
    Damaged,    // a head that breaks the format, or a short read
  };

  // Records of an open file from `begin` up to `limit`.
  RecordReader(FILE* f, uint64_t begin, uint64_t limit, size_t bufferBytes = 1u << 20);
  // Records of `size` bytes in memory, from `begin`.
  RecordReader(const uint8_t* data, size_t size, uint64_t begin = 0);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next record's head; false at the end of the walk (see end()).  The
  // delimiter is not a record: it ends the walk with End::Delimiter.
  bool Next(RecordInfo& r);
  // The first n payload bytes of the record Next gave (n at most its
  // payload); false on a short read.
  bool ReadPayload(void* dst, size_t n);
  // The whole record Next gave, head included (its length in bytes).
  bool ReadRecord(void* dst);
  // n bytes of that record from byte `from` of it (0 is the tag).
  bool ReadRecordBytes(size_t from, void* dst, size_t n);
  // In memory: the record's payload, which lies in the walked bytes.
  const uint8_t* payload() const;
  uint32_t payloadSize() const { return current_.length - kRecordHeadSize; }

  // Records of unknown tags (at least a head long) are given to the caller,
  // to be passed over by their length, instead of ending the walk.
  void PassUnknownTags() { passUnknown_ = true; }

  // Walks on from another place (the next head is read there).
  void Seek(uint64_t offset);
  // Where the next head is read.
  uint64_t position() const { return next_; }
  uint64_t limit() const { return limit_; }
  End end() const { return end_; }
  // The delimiter's offset when the walk ended at it.
  uint64_t delimiterOffset() const { return delimiter_; }
  // The walk ended Damaged at a head that is sound but whose record runs
  // past the limit: what a file cut inside its last record looks like.
  bool ranPastLimit() const { return pastLimit_; }

 private:
  bool ReadAt(uint64_t at, void* dst, size_t n);

  FileReader file_;
  const uint8_t* data_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t next_ = 0;
  uint64_t delimiter_ = 0;
  RecordInfo current_{};
  bool haveRecord_ = false;
  bool pastLimit_ = false;
  bool passUnknown_ = false;
  End end_ = End::None;
};

}  // namespace zq
