#pragma once
// Reads a media file's records for comparisons in tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/format/media_format.h"

namespace edtest {

struct Rec {
  uint8_t tag;
  uint32_t time;
  std::string bytes;  // the whole record
};

inline const ZQ_Header& HeaderOf(const std::string& file) {
  return *reinterpret_cast<const ZQ_Header*>(file.data());
}

// The records from 4096 up to the delimiter.
inline std::vector<Rec> Records(const std::string& f) {
  std::vector<Rec> out;
  size_t pos = zq::kHeaderSize;
  while (pos + 5 <= f.size() && static_cast<uint8_t>(f[pos]) != EOF_DELIMITER) {
    RecordHead h;
    std::memcpy(&h, f.data() + pos, sizeof h);
    if (h.length < 9 || pos + h.length > f.size()) break;
    out.push_back({h.tag, h.timeMs, f.substr(pos, h.length)});
    pos += h.length;
  }
  return out;
}

// The record with its time field replaced, for comparing re-timed streams.
inline std::string WithTime(std::string rec, uint32_t t) {
  std::memcpy(rec.data() + 5, &t, 4);
  return rec;
}

inline std::vector<zqIndex> Entries(const std::string& f) {
  const ZQ_Header& h = HeaderOf(f);
  std::vector<zqIndex> out;
  for (int32_t i = 0; i < h.indexCount; ++i) {
    zqIndex e;
    const size_t at = i < 200 ? zq::kIndexOffsetInHeader + i * 20u : h.endOfData + (i - 200) * 20u;
    std::memcpy(&e, f.data() + at, sizeof e);
    out.push_back(e);
  }
  return out;
}

}  // namespace edtest
