// first_frame MEDIA OUT.ppm [MS]: the picture a movie made of the recording
// shows first (or at MS), as the format library's frame decoder makes it,
// written as a binary PPM, top row first.  A movie picture stands for 50 ms:
// it shows the screen as the records have drawn it by the first record of
// 50 ms (MS) or later.  The decoder's components are loaded from the program
// folder named by BRV_BIN_DIR.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/format/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "plat/base/paths.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: first_frame MEDIA OUT.ppm [MS]\n");
    return 2;
  }
  if (const char* bin = std::getenv("BRV_BIN_DIR")) plat::OverrideProgramFolder(bin);
  zq::StdFile f(argv[1], "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) {
    std::fprintf(stderr, "first_frame: %s is no readable media file\n", argv[1]);
    return 1;
  }
  const int W = hi.header.width, H = hi.header.height;
  if (W <= 0 || H <= 0) return 1;
  zq::LoadFrameDecoder();
  zq::FrameBuffers bufs(W, H);
  const zq::PictureFormat format{hi.header.version, 24, static_cast<uint16_t>(W), static_cast<uint16_t>(H)};
  zq::RecordReader r(f.get(), zq::kHeaderSize, hi.header.endOfData);
  zq::RecordInfo rec;
  std::vector<uint8_t> payload;
  const int32_t kPictureMs = argc == 4 ? static_cast<int32_t>(std::strtol(argv[3], nullptr, 10)) : 50;
  int applied = 0;
  bool last = false;
  while (!last && r.Next(rec)) {
    const bool timed = rec.tag == FRAME || rec.tag == AUDIO || rec.tag == VIDEO || rec.tag == VIDEX ||
                       rec.tag == CURSOR || rec.tag == CURSOR_PIC;
    last = timed && rec.timeMs >= kPictureMs;
    if (rec.tag != FRAME) continue;
    if (rec.length < zq::kFrameMinLength) return 1;
    zq::BlockPicture& blk = bufs.block;
    payload.resize(rec.length - zq::kFrameMinLength);
    if (!r.ReadPayload(&blk.block, sizeof blk.block)) return 1;
    if (!r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), payload.size())) return 1;
    if (zq::TheFrameDecoder().ApplyFrameBlock(format, format, bufs.scratch, bufs.current, blk, payload.data(),
                                              payload.size(), bufs.yuv))
      ++applied;
  }
  if (applied == 0) {
    std::fprintf(stderr, "first_frame: no block of the first picture decodes\n");
    return 1;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", W, H);
  std::vector<uint8_t> row(static_cast<size_t>(W) * 3);
  for (int y = H - 1; y >= 0; --y) {
    const uint8_t* src = bufs.current.pixels + static_cast<size_t>(y) * W * 3;
    for (int x = 0; x < W; ++x) {
      row[x * 3] = src[x * 3 + 2];
      row[x * 3 + 1] = src[x * 3 + 1];
      row[x * 3 + 2] = src[x * 3];
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
