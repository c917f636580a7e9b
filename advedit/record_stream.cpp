#include "advedit/record_stream.h"

namespace advedit {

RecordStream::RecordStream(FILE* f, uint64_t start) : reader_(f) {
  const int64_t n = zq::FileSize(f);
  size_ = n > 0 ? static_cast<uint64_t>(n) : 0;
  reader_.Seek(start);
}

RecordStream::Next RecordStream::ReadHead(zq::RecordInfo& info) {
  if (reader_.Tell() >= size_) return Next::End;
  if (!zq::ReadRecordHead(reader_, size_, info)) return Next::Bad;
  if (info.IsEof()) return Next::End;
  return info.length > kMaxRecordBytes ? Next::Bad : Next::Record;
}

bool RecordStream::ReadBody(const zq::RecordInfo& info, std::vector<uint8_t>& body) {
  if (info.length < zq::kRecordHeadSize || info.length > kMaxRecordBytes) return false;
  body.resize(info.length - zq::kEofDelimiterSize);
  reader_.Seek(info.offset + zq::kEofDelimiterSize);
  return reader_.Read(body.data(), body.size());
}

}  // namespace advedit
