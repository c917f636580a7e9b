#pragma once
// The player's source as the format library reads it: the header at 0 and
// the index entries behind endOfData, each fetched as the piece that holds
// it (a local file, a split series' "0.bin", HTTP byte ranges through the
// cache).
#include <cstdint>

#include "core/format/byte_source.h"
#include "player/media_source.h"

namespace zqplayer {

class IntervalSource final : public zq::ByteSource {
 public:
  // endOfData 0: only the header can be read yet.
  IntervalSource(FetchContext c, uint64_t endOfData) : c_(std::move(c)), endOfData_(endOfData) {}
  int64_t Size() override { return -1; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override;

 private:
  FetchContext c_;
  uint64_t endOfData_;
};

}  // namespace zqplayer
