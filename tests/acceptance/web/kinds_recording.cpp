// kinds_recording OUT: a 320 x 240 recording whose key frames are coded with
// the screen-block kinds the desktop writes, one kind a second (zlib, raw,
// JPEG through the JPEG component, LZMA), each a different picture, with a
// cursor picture and sound records; for checking that the page decodes each
// kind as the desktop does.  Prints the key frames' times, one a line.  The
// JPEG component comes from the program folder named by BRV_BIN_DIR.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "advedit/lzma_pack.h"
#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"
#include "ext/zqAudio/zqAudio.h"
#include "plat/base/paths.h"

namespace {

constexpr int W = 320, H = 240;

template <class T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void Record(std::string& body, uint8_t tag, uint32_t t, const std::string& payload) {
  Put(body, tag);
  Put(body, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()));
  Put(body, t);
  body += payload;
}

// Picture k: bands and a ramp, bottom row first, B, G, R.
std::vector<uint8_t> Picture(int k) {
  std::vector<uint8_t> p(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* px = p.data() + (static_cast<size_t>(y) * W + x) * 3;
      px[0] = static_cast<uint8_t>((x + 40 * k) & 0xFF);
      px[1] = static_cast<uint8_t>(((y / 16) % 2) ? 200 - 30 * k : 30 * k);
      px[2] = static_cast<uint8_t>((x / 40 + y / 30 + k) % 2 ? 230 : 20);
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kinds_recording OUT\n");
    return 2;
  }
  if (const char* bin = std::getenv("BRV_BIN_DIR")) plat::OverrideProgramFolder(bin);
  zqcore::JpegComponent jpeg;
  if (jpeg.Load(zqcore::JpegComponent::Side::Compress) != plat::BindStatus::Ok) return 1;
  const uint8_t kinds[] = {ZQ_COMPRESS_ZLIB, ZQ_COMPRESS_RAW, ZQ_COMPRESS_JPEG, ZQ_COMPRESS_LZMA};
  std::string body;
  std::vector<zqIndex> index;
  uint32_t t = 0;
  for (size_t k = 0; k < sizeof kinds; ++k, t += 1024) {
    const std::vector<uint8_t> pixels = Picture(static_cast<int>(k));
    std::vector<uint8_t> coded(pixels.size() * 2 + 1024);
    size_t n = coded.size();
    switch (kinds[k]) {
      case ZQ_COMPRESS_ZLIB: {
        uLongf len = n;
        if (compress2(coded.data(), &len, pixels.data(), pixels.size(), 6) != Z_OK) return 1;
        n = len;
        break;
      }
      case ZQ_COMPRESS_RAW:
        std::memcpy(coded.data(), pixels.data(), pixels.size());
        n = pixels.size();
        break;
      case ZQ_COMPRESS_JPEG:
        n = jpeg.Compress(pixels.data(), W, H, ZQTJ_PF_BGR, coded.data(), coded.size());
        if (n == 0) return 1;
        break;
      case ZQ_COMPRESS_LZMA:
        if (advedit::LzmaPackBlock(coded.data(), &n, pixels.data(), pixels.size(), 5) != 0) return 1;
        break;
    }
    const ScreenBlock block{24, zq::kCombineReplace, kinds[k], 0, 0, 0, W - 1, H - 1};
    std::string payload(reinterpret_cast<const char*>(&block), sizeof block);
    payload.append(reinterpret_cast<const char*>(coded.data()), n);
    zqIndex e{};
    e.timeMs = t;
    e.offset = static_cast<uint32_t>(zq::kHeaderSize + body.size());
    e.bitsPerPixel = 24;
    e.width = W;
    e.height = H;
    index.push_back(e);
    Record(body, FRAME, t, payload);
    if (k == 0) {
      // A 4 x 4 cursor picture: dark with a white (transparent) corner.
      std::vector<uint8_t> cur(4 * 4 * 3, 30);
      cur[0] = cur[1] = cur[2] = 0xFF;
      std::vector<uint8_t> z(256);
      uLongf zl = z.size();
      if (compress2(z.data(), &zl, cur.data(), cur.size(), 6) != Z_OK) return 1;
      const CursorPicInfo info{100, 80, 0, 4, 4, 1, 1};
      std::string p(reinterpret_cast<const char*>(&info), sizeof info);
      p.append(reinterpret_cast<const char*>(z.data()), zl);
      Record(body, CURSOR_PIC, t, p);
    }
    for (uint32_t a = t; a < t + 1024; a += zq::kAudioRecordMs) {
      if (a > t) Record(body, CURSOR, a, std::string("\x40\x00\x30\x00", 4));  // (64, 48)
      Record(body, AUDIO, a, std::string(reinterpret_cast<const char*>(zqaudio::kGapPacket), sizeof zqaudio::kGapPacket));
    }
  }
  ZQ_Header h{};
  h.version = zq::kVersion;
  h.bitsPerPixel = 24;
  h.width = W;
  h.height = H;
  h.durationMs = t;
  h.indexCount = static_cast<int32_t>(index.size());
  std::memcpy(h.index, index.data(), index.size() * sizeof(zqIndex));
  h.lockWord = zq::UnlockedWord(h.durationMs);
  const std::string eof(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  h.endOfData = zq::kHeaderSize + body.size() + eof.size();
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  std::string head(reinterpret_cast<const char*>(&h), sizeof h);
  head.resize(zq::kHeaderSize, '\0');
  const std::string file = head + body + eof;
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) return 1;
  for (const zqIndex& e : index) std::printf("%u\n", e.timeMs);
  return 0;
}
