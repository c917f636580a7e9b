#pragma once
// What the snapshot cache's fuzzer and its seeds share: the index of the
// recording the entries are of (64 pieces of 16 x 8 pictures).
#include <vector>

#include "core/format/media_format.h"

namespace snapfuzz {

inline std::vector<zqIndex> Index() {
  std::vector<zqIndex> index(65);
  for (size_t k = 0; k < index.size(); ++k) {
    index[k].timeMs = static_cast<uint32_t>(k) * 6144;
    index[k].offset = 4096 + static_cast<uint32_t>(k) * 1000;
    index[k].width = 16;
    index[k].height = 8;
  }
  return index;
}

}  // namespace snapfuzz
