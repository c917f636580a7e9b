#include "core/engine/tests/media_walk.h"

#include <fstream>
#include <sstream>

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
  if (!zq::SeekTo(f.get(), zq::kHeaderSize)) return w;
  zq::RecordInfo r;
  while (zq::ReadRecordHead(f.get(), limit, r)) {
    if (r.IsEof()) {
      w.ok = r.offset + zq::kEofDelimiterSize == limit;
      return w;
    }
    uint8_t flags = 0;
    if (r.tag == FRAME) {
      ScreenBlock b;
      if (!zq::ReadExact(f.get(), &b, sizeof b)) return w;
      flags = b.flags;
    }
    w.records.push_back(r);
    w.blockFlags.push_back(flags);
    if (!zq::SeekTo(f.get(), r.offset + r.length)) return w;
  }
  return w;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace enginetest
