// libFuzzer target: a mutated recording through the index reader, the frame
// decoder and the MP4 picture composition (fitting, cursor pictures and
// moves, the camera track), record by record as the MP4 export reads it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/mp4_compose.h"
#include "core/format/record_reader.h"
#include "convert/optimize_exports.h"

namespace {

std::string TempPath() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/export_fuzz_" + std::to_string(getpid()) + ".zq";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempPath();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  int32_t w = 0, h = 0;
  convert::GetMaxPictureSize(path.c_str(), &w, &h);
  GetFrameCount(path.c_str());
  GetVideoMinDim(path.c_str(), &w, &h);

  zq::StdFile f(path.c_str(), "rb");
  auto index = convert::LoadMediaIndex(f.get());
  if (!index) return 0;
  const ZQ_Header& hd = index->header();
  int maxW = hd.width, maxH = hd.height;
  for (int32_t i = 0; i < index->count(); ++i) {
    maxW = std::max<int>(maxW, index->entries[i].width);
    maxH = std::max<int>(maxH, index->entries[i].height);
  }
  // The export sizes its buffers so; the fuzzer keeps to small pictures.
  if (maxW <= 0 || maxH <= 0 || int64_t{maxW} * maxH > 256 * 256) return 0;
  const int W = 48, H = 32;
  convert::FrameBuffers bufs(maxW, maxH);
  convert::Mp4Composer comp(W, H, static_cast<size_t>(std::max(maxW * maxH, W * H)) * 3 + 16, data[size / 2] & 1);
  SetVideoAreaInMp4(16, 12, -1, -1);
  comp.SetUpCamera(hd, convert::GetVideoArea());
  comp.ChooseFitting(hd.width, hd.height);
  convert::LoadFrameDecoder();
  convert::PictureFormat fmt{hd.version, 24, hd.width, hd.height};
  int next = 0;

  const uint64_t fileSize = static_cast<uint64_t>(zq::FileSize(f.get()));
  zq::RecordReader r(f.get(), zq::kHeaderSize, fileSize);
  std::vector<uint8_t> payload;
  zq::RecordInfo info;
  for (int records = 0; records < 2000 && r.Next(info); ++records) {
    const int32_t t = info.timeMs;
    const uint8_t tag = info.tag;
    if (tag == FRAME) {
      convert::BlockPicture& blk = bufs.block;
      payload.resize(r.payloadSize() - zq::kScreenBlockSize);
      if (!r.ReadPayload(&blk.block, sizeof blk.block) ||
          !r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), payload.size()))
        break;
      if (next < index->count() && zq::BlockMatchesIndexEntry(blk.block, static_cast<uint32_t>(t), index->entries[next])) {
        fmt = {fmt.version, 24, index->entries[next].width, index->entries[next].height};
        comp.OnKeyPicture(index->entries[next++]);
      }
      if (convert::TheFrameDecoder().ApplyFrameBlock(fmt, fmt, bufs.scratch, bufs.current, blk, payload.data(),
                                                     payload.size(), bufs.yuv))
        comp.FitPicture(bufs.current);
    } else if (tag == CURSOR_PIC || tag == VIDEO || tag == VIDEX || tag == CURSOR) {
      if (r.payloadSize() > 1u << 20) continue;
      payload.resize(r.payloadSize());
      if (!r.ReadPayload(payload.data(), payload.size())) break;
      if (tag == CURSOR && payload.size() >= 4) {
        int16_t x, y;
        std::memcpy(&x, payload.data(), 2);
        std::memcpy(&y, payload.data() + 2, 2);
        comp.OnCursorPosition(x, y);
      } else if (tag == CURSOR_PIC) {
        comp.OnCursorPicture(payload.data(), payload.size(), t, {f.get(), r.position(), fileSize});
      } else if (tag == VIDEO || tag == VIDEX) {
        comp.OnCamera(tag == VIDEO, payload.data(), payload.size());
      }
    }
    if (comp.changed) comp.Compose();
    comp.changed = false;
  }
  convert::FreeFrameDecoder();
  return 0;
}
