// Damaged picture and media files from outside: BmpResize and the thumbnail
// functions must refuse or survive every mutant, and what they do write is
// a picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "core/format/media_format.h"
#include "core/picture/jpeg_memory.h"
#include "core/picture/picture_exports.h"
#include "plat/base/file_io.h"
#include "temp_dir.h"

namespace {

std::string ValidBmp() {
  const int w = 37, h = 21;
  const size_t stride = (w * 3 + 3) / 4 * 4;
  std::string b(54 + stride * h, '\0');
  const uint32_t image = static_cast<uint32_t>(stride * h), size = image + 54, off = 54, info = 40;
  const uint16_t planes = 1, bpp = 24;
  b[0] = 'B';
  b[1] = 'M';
  std::memcpy(&b[2], &size, 4);
  std::memcpy(&b[10], &off, 4);
  std::memcpy(&b[14], &info, 4);
  std::memcpy(&b[18], &w, 4);
  std::memcpy(&b[22], &h, 4);
  std::memcpy(&b[26], &planes, 2);
  std::memcpy(&b[28], &bpp, 2);
  std::memcpy(&b[34], &image, 4);
  for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
  return b;
}

std::string ValidMedia() {
  const int w = 48, h = 32;
  std::string raw(static_cast<size_t>(w) * h * 3, '\0');
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>(i / 7);
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  std::string z(len, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 3);
  z.resize(len);
  ZQ_Header hd{};
  hd.version = zq::kVersion;
  hd.bitsPerPixel = 24;
  hd.width = w;
  hd.height = h;
  hd.durationMs = 1000;
  std::string recs;
  for (uint32_t t : {0u, 512u}) {
    RecordHead rh{FRAME, static_cast<uint32_t>(21 + z.size()), t};
    ScreenBlock sb{24, 0, ZQ_COMPRESS_ZLIB, zq::kBlockKeyFrame, 0, 0, w - 1, h - 1};
    zqIndex& e = hd.index[hd.indexCount++];
    e.timeMs = t;
    e.offset = static_cast<uint32_t>(zq::kHeaderSize + recs.size());
    e.bitsPerPixel = 24;
    e.width = w;
    e.height = h;
    recs.append(reinterpret_cast<const char*>(&rh), sizeof rh);
    recs.append(reinterpret_cast<const char*>(&sb), sizeof sb);
    recs += z;
  }
  recs.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  hd.endOfData = zq::kHeaderSize + recs.size();
  return std::string(reinterpret_cast<const char*>(&hd), sizeof hd) + recs;
}

std::string Mutate(std::string s, std::mt19937& rng, size_t hot) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    // Most edits land in the headers, where the sizes and offsets are.
    const size_t at = (rng() % 3 ? rng() % hot : rng() % s.size());
    switch (rng() % 3) {
      case 0: s[at] = static_cast<char>(rng()); break;
      case 1: s[at] = static_cast<char>(0xFF); break;
      default: s.resize(at + 1); break;
    }
  }
  return s;
}

bool IsJpegPicture(const std::string& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  std::vector<uint8_t> px(8 << 20);
  int32_t w = 0, h = 0;
  return picture::JpegDecodeFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size(), px.data(), px.size(), w, h) > 0;
}

TEST(PictureMutation, DamagedBmpsAreRefusedOrGiveAPicture) {
  testsupport::TempDir dir;
  std::mt19937 rng(12345);
  const std::string good = ValidBmp();
  int written = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string bmp = dir.Write("m.bmp", Mutate(good, rng, 54));
    const std::string jpg = dir.File("m" + std::to_string(i) + ".jpg");
    const int32_t r = BmpResize(bmp.c_str(), jpg.c_str(), 30, 20);
    ASSERT_TRUE(r == 0 || r == 1);
    if (r == 1) {
      ++written;
      ASSERT_TRUE(IsJpegPicture(jpg)) << i;
    }
  }
  EXPECT_GT(written, 0);  // pixel-only damage still makes a picture
}

TEST(PictureMutation, DamagedMediaFilesGiveNoWrongThumbnail) {
  testsupport::TempDir dir;
  std::mt19937 rng(777);
  const std::string good = ValidMedia();
  for (int i = 0; i < 300; ++i) {
    const std::string media = dir.Write("m.zq", Mutate(good, rng, 96 + 40));
    const std::string jpg = dir.File("t" + std::to_string(i) + ".jpg");
    const int32_t r = CreateThumbNail(media.c_str(), jpg.c_str(), static_cast<int32_t>(rng() % 800),
                                      120, 90);
    ASSERT_TRUE(r == 0 || r == 1);
    if (r == 1) {
      ASSERT_TRUE(IsJpegPicture(jpg)) << i;
    }
  }
}

}  // namespace
