#include "player/interval_source.h"

#include "core/format/media_format.h"

namespace zqplayer {

bool IntervalSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  int32_t piece = 0;
  if (offset == 0 && n <= zq::kHeaderSize) {
    piece = -1;
  } else if (endOfData_ >= zq::kHeaderSize && offset == endOfData_) {
    piece = -2;  // a split series keeps these in its "0.bin"
  } else {
    return false;
  }
  if (n > static_cast<size_t>(INT64_MAX)) return false;
  const int64_t length = static_cast<int64_t>(n);
  return FetchRange(c_, piece, static_cast<int64_t>(offset), length, static_cast<uint8_t*>(dst)) == length;
}

}  // namespace zqplayer
