#include "advedit/record_stream.h"

namespace advedit {

uint64_t RecordStream::SizeOf(FILE* f) {
  const int64_t n = zq::FileSize(f);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

RecordStream::RecordStream(FILE* f, uint64_t start) : reader_(f, start, SizeOf(f)) {}

RecordStream::Next RecordStream::ReadHead(zq::RecordInfo& info) {
  if (reader_.position() >= reader_.limit()) return Next::End;
  if (!reader_.Next(info)) {
    // A few bytes too short for a head are damage, not the end.
    return reader_.end() == zq::RecordReader::End::Delimiter ? Next::End : Next::Bad;
  }
  return info.length > kMaxRecordBytes ? Next::Bad : Next::Record;
}

bool RecordStream::ReadBody(const zq::RecordInfo& info, std::vector<uint8_t>& body) {
  if (info.length < zq::kRecordHeadSize || info.length > kMaxRecordBytes) return false;
  body.resize(info.length - zq::kEofDelimiterSize);
  return reader_.ReadRecordBytes(zq::kEofDelimiterSize, body.data(), body.size());
}

}  // namespace advedit
