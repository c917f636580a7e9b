// frame_at MEDIA TIME_MS OUT.ppm: the picture of the recording at a time as
// the desktop decodes it (the format library's frame decoder, every record
// from the start up to that time) with the recorded cursor drawn at its
// point less its hot spot (white is transparent), as a binary PPM, top row
// first.  The decoder's components come from the program folder named by
// BRV_BIN_DIR.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/format/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "plat/base/paths.h"

namespace {

struct Cursor {
  int w = 0, h = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> bgr;  // top row first
};

template <class T>
T At(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool Unpack(const uint8_t* z, size_t n, Cursor& c) {
  const size_t row = (static_cast<size_t>(c.w) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> packed(row * c.h);
  uLongf len = packed.size();
  if (uncompress(packed.data(), &len, z, n) != Z_OK || len != packed.size()) return false;
  c.bgr.resize(static_cast<size_t>(c.w) * c.h * 3);
  for (int r = 0; r < c.h; ++r)
    std::memcpy(c.bgr.data() + static_cast<size_t>(r) * c.w * 3, packed.data() + (c.h - 1 - r) * row, c.w * 3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: frame_at MEDIA TIME_MS OUT.ppm\n");
    return 2;
  }
  if (const char* bin = std::getenv("BRV_BIN_DIR")) plat::OverrideProgramFolder(bin);
  const int32_t until = std::atoi(argv[2]);
  zq::StdFile f(argv[1], "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) {
    std::fprintf(stderr, "frame_at: %s is no readable media file\n", argv[1]);
    return 1;
  }
  const int W = hi.header.width, H = hi.header.height;
  zq::LoadFrameDecoder();
  zq::FrameBuffers bufs(W, H);
  const zq::PictureFormat format{hi.header.version, 24, static_cast<uint16_t>(W), static_cast<uint16_t>(H)};
  zq::RecordReader r(f.get(), zq::kHeaderSize, hi.header.endOfData);
  r.PassUnknownTags();
  std::vector<Cursor> cursors(zq::kCursorSlots);
  int cx = 0, cy = 0, slot = -1;
  std::vector<uint8_t> payload;
  for (zq::RecordInfo rec; r.Next(rec);) {
    const bool timed = rec.tag == FRAME || rec.tag == AUDIO || rec.tag == AUDIO_MEND || rec.tag == VIDEO ||
                       rec.tag == VIDEX || rec.tag == CURSOR || rec.tag == CURSOR_PIC;
    if (timed && rec.timeMs > until) break;
    if (rec.tag != FRAME && rec.tag != CURSOR && rec.tag != CURSOR_PIC) continue;
    payload.resize(rec.length - zq::kRecordHeadSize);
    if (!r.ReadPayload(payload.data(), payload.size())) return 1;
    const uint8_t* p = payload.data();
    if (rec.tag == FRAME) {
      if (payload.size() < sizeof(ScreenBlock)) return 1;
      std::memcpy(&bufs.block.block, p, sizeof(ScreenBlock));
      zq::TheFrameDecoder().ApplyFrameBlock(format, format, bufs.scratch, bufs.current, bufs.block,
                                            p + sizeof(ScreenBlock), payload.size() - sizeof(ScreenBlock), bufs.yuv);
      continue;
    }
    if (payload.size() < 4) continue;
    cx = At<int16_t>(p);
    cy = At<int16_t>(p + 2);
    if (rec.tag != CURSOR_PIC || payload.size() < 6) continue;
    const int s = At<uint16_t>(p + 4);
    if (s >= static_cast<int>(zq::kCursorSlots)) continue;
    if (payload.size() >= sizeof(CursorPicInfo)) {
      Cursor c;
      c.w = At<uint16_t>(p + 6);
      c.h = At<uint16_t>(p + 8);
      if (c.w == zq::kHiddenCursorWidth) {
        slot = -1;
        continue;
      }
      c.hotX = At<uint16_t>(p + 10);
      c.hotY = At<uint16_t>(p + 12);
      if (c.w < 1 || c.h < 1 || c.w > 256 || c.h > 256 ||
          !Unpack(p + sizeof(CursorPicInfo), payload.size() - sizeof(CursorPicInfo), c))
        continue;
      cursors[s] = std::move(c);
    }
    slot = cursors[s].w > 0 ? s : -1;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y) {
    const uint8_t* src = bufs.current.pixels + static_cast<size_t>(H - 1 - y) * W * 3;
    for (int x = 0; x < W; ++x) {
      uint8_t* d = rgb.data() + (static_cast<size_t>(y) * W + x) * 3;
      d[0] = src[x * 3 + 2];
      d[1] = src[x * 3 + 1];
      d[2] = src[x * 3];
    }
  }
  if (slot >= 0) {
    const Cursor& c = cursors[slot];
    for (int r0 = 0; r0 < c.h; ++r0)
      for (int c0 = 0; c0 < c.w; ++c0) {
        const int x = cx - c.hotX + c0, y = cy - c.hotY + r0;
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        const uint8_t* s = c.bgr.data() + (static_cast<size_t>(r0) * c.w + c0) * 3;
        if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF) continue;
        uint8_t* d = rgb.data() + (static_cast<size_t>(y) * W + x) * 3;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
  }
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", W, H);
  std::fwrite(rgb.data(), 1, rgb.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
