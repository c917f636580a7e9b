#include "core/engine/tests/media_walk.h"

#include <fstream>
#include <sstream>

#include "core/format/record_reader.h"

namespace enginetest {

int Walk::Count(uint8_t tag) const {
  int n = 0;
  for (const zq::RecordInfo& r : records) n += r.tag == tag;
  return n;
}

std::vector<int32_t> Walk::AudioTimes() const {
  std::vector<int32_t> t;
  for (const zq::RecordInfo& r : records)
    if (r.tag == AUDIO) t.push_back(r.timeMs);
  return t;
}

bool Walk::KeyFrameAt(uint64_t offset, int32_t timeMs) const {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].offset == offset)
      return records[i].tag == FRAME && records[i].timeMs == timeMs &&
             (blockFlags[i] & zq::kBlockKeyFrame);
  return false;
}

Walk WalkFile(const std::string& path) {
  Walk w;
  zq::StdFile f(path.c_str(), "rb");
  if (!f || !zq::LoadHeaderAndIndex(f.get(), w.hi)) return w;
  const uint64_t limit = w.hi.header.endOfData;
  zq::RecordReader records(f.get(), zq::kHeaderSize, limit);
  zq::RecordInfo r;
  while (records.Next(r)) {
    uint8_t flags = 0;
    if (r.tag == FRAME) {
      ScreenBlock b;
      if (!records.ReadPayload(&b, sizeof b)) return w;
      flags = b.flags;
    }
    w.records.push_back(r);
    w.blockFlags.push_back(flags);
  }
  w.ok = records.end() == zq::RecordReader::End::Delimiter &&
         records.delimiterOffset() + zq::kEofDelimiterSize == limit;
  return w;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace enginetest
