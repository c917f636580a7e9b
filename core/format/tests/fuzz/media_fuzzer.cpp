// libFuzzer target: one input is one media file, read by the header-and-index
// loader, both verifiers and the record-walking readers, then walked record
// by record with every screen block through the block decoder table into
// the frame decoder's picture, as the exports and the page player read it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/format/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/record_reader.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zq_fuzz_" + std::to_string(getpid()) + ".zq";
  }();
  return path;
}

// Small pictures only: the exports size their buffers by the header too,
// and a fuzzer's time is better spent on many files than on large ones.
constexpr int64_t kMostPixels = 320 * 240;

void DecodeFrames(const uint8_t* data, size_t size, const zq::HeaderAndIndex& hi) {
  const ZQ_Header& h = hi.header;
  if (h.width < 1 || h.height < 1 || int64_t{h.width} * h.height > kMostPixels ||
      !zq::PictureFitsFile(h.width, h.height, hi.fileSize))
    return;
  static const int loaded = zq::LoadFrameDecoder();
  (void)loaded;
  zq::FrameBuffers bufs(h.width, h.height);
  const zq::PictureFormat fmt{h.version, 24, h.width, h.height};
  const zq::PictureFormat half{h.version, 24, static_cast<uint16_t>(h.width / 2 + 1),
                               static_cast<uint16_t>(h.height / 2 + 1)};
  zq::FrameBuffers scaled(half.width, half.height);
  const uint64_t endOfData = h.endOfData;  // a packed field: no reference to it
  zq::RecordReader records(data, static_cast<size_t>(std::min<uint64_t>(size, endOfData)), zq::kHeaderSize);
  int frames = 0;
  for (zq::RecordInfo r; records.Next(r) && !r.IsEof() && frames < 400;) {
    if (r.tag != FRAME || r.length < zq::kFrameMinLength) continue;
    ++frames;
    std::memcpy(&bufs.block.block, records.payload(), sizeof(ScreenBlock));
    const uint8_t* coded = records.payload() + sizeof(ScreenBlock);
    const size_t n = r.length - zq::kFrameMinLength;
    // Every other frame also at another size, as the MP4 and SWF exports take it.
    if (frames % 2)
      zq::TheFrameDecoder().ApplyFrameBlock(fmt, fmt, bufs.scratch, bufs.current, bufs.block, coded, n, bufs.yuv);
    else
      zq::TheFrameDecoder().ApplyFrameBlockScaled(fmt, half, bufs.scratch, bufs.current, scaled.scratch, scaled.current,
                                                  bufs.block, coded, n, bufs.yuv);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  {
    zq::StdFile in(path.c_str(), "rb");
    zq::HeaderAndIndex hi;
    if (zq::LoadHeaderAndIndex(in.get(), hi)) {
      zq::FindIndexEntry(hi, 640);
      DecodeFrames(data, size, hi);
    }
  }
  verifyZqFile(path.c_str());
  verifyWholeZqFile(path.c_str());
  GetNextFrameTs(path.c_str(), 100);
  GetPrevFrameTs(path.c_str(), 300);
  int32_t w, h;
  GetKeyframeDim(path.c_str(), 128, &w, &h);
  return 0;
}
