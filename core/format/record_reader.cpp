#include "core/format/record_reader.h"

#include <cstring>

namespace zq {

RecordReader::RecordReader(FILE* f, uint64_t begin, uint64_t limit, size_t bufferBytes)
    : file_(f, bufferBytes), limit_(limit), next_(begin) {}

RecordReader::RecordReader(const uint8_t* data, size_t size, uint64_t begin)
    : file_(nullptr, 0), data_(data), limit_(data ? size : 0), next_(begin) {}

bool RecordReader::ReadAt(uint64_t at, void* dst, size_t n) {
  if (at > limit_ || n > limit_ - at) return false;
  if (data_) {
    std::memcpy(dst, data_ + at, n);
    return true;
  }
  file_.Seek(at);
  return file_.Read(dst, n);
}

bool RecordReader::Next(RecordInfo& r) {
  haveRecord_ = false;
  if (end_ != End::None) return false;
  if (next_ >= limit_ || limit_ - next_ < kEofDelimiterSize) {
    end_ = End::Limit;
    return false;
  }
  uint8_t head[kRecordHeadSize];
  if (!ReadAt(next_, head, kEofDelimiterSize)) {
    end_ = End::Damaged;
    return false;
  }
  RecordInfo info;
  info.offset = next_;
  info.tag = head[0];
  std::memcpy(&info.length, head + 1, 4);
  if (info.tag == EOF_DELIMITER) {
    delimiter_ = next_;
    end_ = End::Delimiter;
    return false;
  }
  uint32_t min = MinRecordLength(info.tag);
  if (min == 0 && passUnknown_) min = kRecordHeadSize;
  pastLimit_ = min != 0 && info.length >= min && info.length > limit_ - next_;
  if (min == 0 || info.length < min || info.length > limit_ - next_ ||
      !ReadAt(next_ + kEofDelimiterSize, head + kEofDelimiterSize, 4)) {
    end_ = End::Damaged;
    return false;
  }
  std::memcpy(&info.timeMs, head + kEofDelimiterSize, 4);
  current_ = info;
  haveRecord_ = true;
  next_ += info.length;
  r = info;
  return true;
}

bool RecordReader::ReadPayload(void* dst, size_t n) { return ReadRecordBytes(kRecordHeadSize, dst, n); }

bool RecordReader::ReadRecord(void* dst) { return ReadRecordBytes(0, dst, current_.length); }

bool RecordReader::ReadRecordBytes(size_t from, void* dst, size_t n) {
  return haveRecord_ && from <= current_.length && n <= current_.length - from &&
         ReadAt(current_.offset + from, dst, n);
}

const uint8_t* RecordReader::payload() const {
  return haveRecord_ && data_ ? data_ + current_.offset + kRecordHeadSize : nullptr;
}

void RecordReader::Seek(uint64_t offset) {
  next_ = offset;
  end_ = End::None;
  haveRecord_ = false;
  pastLimit_ = false;
}

}  // namespace zq
