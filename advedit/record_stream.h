#pragma once
// Forward reading of one file's records with every length checked against
// the file and a bound, for the jobs' single passes over their sources.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/format/record_reader.h"

namespace advedit {

// Largest record the jobs read whole.
inline constexpr uint32_t kMaxRecordBytes = 0xA00000;

class RecordStream {
 public:
  RecordStream(FILE* f, uint64_t start);
  enum class Next { Record, End, Bad };
  // The next record's head; the delimiter, the end of the file or a record
  // whose head is unreadable end the records.
  Next ReadHead(zq::RecordInfo& info);
  // The record whose head was just read, from its time word on (length - 5
  // bytes) into body.
  bool ReadBody(const zq::RecordInfo& info, std::vector<uint8_t>& body);
  // The next head is the next record's whatever was read of this one.
  void SkipBody(const zq::RecordInfo&) {}
  // Back to the start of a record whose head was read.
  void Unread(const zq::RecordInfo& info) { reader_.Seek(info.offset); }
  uint64_t Tell() const { return reader_.position(); }

 private:
  static uint64_t SizeOf(FILE* f);

  zq::RecordReader reader_;
};

}  // namespace advedit
