#pragma once
// Reads back a recorded media file: its header, index and record heads.
#include <cstdint>
#include <string>
#include <vector>

#include "core/format/header_index.h"

namespace enginetest {

struct Walk {
  bool ok = false;             // header, index and every record head read
  zq::HeaderAndIndex hi;
  std::vector<zq::RecordInfo> records;  // up to the delimiter
  std::vector<uint8_t> blockFlags;      // ScreenBlock.flags of FRAME records (else 0)
  int Count(uint8_t tag) const;
  // Times of the AUDIO records, in file order.
  std::vector<int32_t> AudioTimes() const;
  // Whether a key FRAME with this time starts at this offset.
  bool KeyFrameAt(uint64_t offset, int32_t timeMs) const;
};

Walk WalkFile(const std::string& path);

// The file's text, "" when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace enginetest
