// Thumbnails of key frames of every decodable kind, read back and compared
// with the picture they were made from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lzma/LzmaEnc.h>

#include "core/format/media_format.h"
#include "core/picture/jpeg_memory.h"
#include "core/picture/picture_exports.h"
#include "core/picture/tests/jxr_encode.h"
#include "core/format/jpeg_component.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "temp_dir.h"

namespace {

struct Picture {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> bgr;  // bottom-up
};

// Top quarter red, below it a blue-to-green gradient from left to right.
Picture Source(int32_t w, int32_t h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p.bgr[(static_cast<size_t>(r) * w + x) * 3];
      if (r >= h * 3 / 4) {
        q[0] = 20, q[1] = 20, q[2] = 230;
      } else {
        q[0] = static_cast<uint8_t>(255 - x * 255 / w);
        q[1] = static_cast<uint8_t>(x * 255 / w);
        q[2] = 40;
      }
    }
  return p;
}

std::string Zlib(const uint8_t* p, size_t n) {
  uLongf len = compressBound(static_cast<uLong>(n));
  std::string out(len, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len, p, static_cast<uLong>(n), 3), Z_OK);
  out.resize(len);
  return out;
}

void* Alloc(void*, size_t n) { return std::malloc(n); }
void Free(void*, void* p) { std::free(p); }

std::string Lzma(const uint8_t* p, size_t n) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  std::string out(n + n / 3 + 1024, '\0');
  SizeT len = out.size() - 5;
  SizeT propsSize = 5;
  ISzAlloc a = {Alloc, Free};
  EXPECT_EQ(LzmaEncode(reinterpret_cast<Byte*>(&out[5]), &len, p, n, &props,
                       reinterpret_cast<Byte*>(&out[0]), &propsSize, 0, nullptr, &a, &a),
            SZ_OK);
  out.resize(len + 5);
  return out;
}

std::string Jpeg(const Picture& p) {
  zqcore::JpegComponent tj;
  EXPECT_EQ(tj.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
  std::string out(p.bgr.size() + 4096, '\0');
  const size_t n = tj.Compress(p.bgr.data(), p.w, p.h, ZQTJ_PF_BGR,
                               reinterpret_cast<uint8_t*>(out.data()), out.size());
  EXPECT_GT(n, 0u);
  out.resize(n);
  return out;
}

std::string Jxr(const Picture& p) {
  std::string out(p.bgr.size() + 65536, '\0');
  const size_t n =
      TestJxrEncodeBgr24(p.bgr.data(), p.w, p.h, reinterpret_cast<uint8_t*>(out.data()), out.size());
  EXPECT_GT(n, 0u);
  out.resize(n);
  return out;
}

std::vector<uint8_t> To32(const Picture& p) {
  std::vector<uint8_t> out(static_cast<size_t>(p.w) * p.h * 4);
  for (size_t i = 0; i < static_cast<size_t>(p.w) * p.h; ++i) {
    std::memcpy(&out[4 * i], &p.bgr[3 * i], 3);
    out[4 * i + 3] = 0;
  }
  return out;
}

struct KeyBlock {
  uint32_t timeMs;
  int32_t w, h;
  uint8_t bpp, kind;
  std::string data;
  int32_t indexW = 0, indexH = 0;  // 0: the block's own size
};

// A media file of key FRAME records and their index entries.
std::string Media(uint16_t w, uint16_t h, const std::vector<KeyBlock>& blocks, uint32_t duration) {
  ZQ_Header hd{};
  hd.version = zq::kVersion;
  hd.bitsPerPixel = 24;
  hd.width = w;
  hd.height = h;
  hd.durationMs = duration;
  hd.extendCount = 3;
  std::string recs;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const KeyBlock& b = blocks[i];
    RecordHead rh{FRAME, static_cast<uint32_t>(21 + b.data.size()), b.timeMs};
    ScreenBlock sb{b.bpp, 0, b.kind, zq::kBlockKeyFrame, 0, 0,
                   static_cast<uint16_t>(b.w - 1), static_cast<uint16_t>(b.h - 1)};
    zqIndex& e = hd.index[i];
    e.timeMs = b.timeMs;
    e.offset = static_cast<uint32_t>(zq::kHeaderSize + recs.size());
    e.bitsPerPixel = b.bpp;
    e.width = static_cast<uint16_t>(b.indexW ? b.indexW : b.w);
    e.height = static_cast<uint16_t>(b.indexH ? b.indexH : b.h);
    recs.append(reinterpret_cast<const char*>(&rh), sizeof rh);
    recs.append(reinterpret_cast<const char*>(&sb), sizeof sb);
    recs += b.data;
  }
  recs.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  hd.indexCount = static_cast<int32_t>(blocks.size());
  hd.endOfData = zq::kHeaderSize + recs.size();
  hd.lockWord = zq::UnlockedWord(duration);
  return std::string(reinterpret_cast<const char*>(&hd), sizeof hd) + recs;
}

// Decoded thumbnail, bottom-up R, G, B.
Picture ReadThumb(const std::string& path) {
  std::string bytes;
  Picture p;
  if (!plat::ReadWholeFile(path, bytes)) return p;
  p.bgr.resize(16 << 20);
  const size_t n = picture::JpegDecodeFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                 bytes.size(), p.bgr.data(), p.bgr.size(), p.w, p.h);
  p.bgr.resize(n);
  return p;
}

// Mean difference between the thumbnail and the source averaged down to the
// thumbnail's size (both bottom-up; source B, G, R, thumbnail R, G, B).
double MeanDifference(const Picture& src, const Picture& thumb) {
  double sum = 0;
  for (int32_t r = 0; r < thumb.h; ++r)
    for (int32_t x = 0; x < thumb.w; ++x) {
      const int32_t r0 = r * src.h / thumb.h, r1 = std::max(r0 + 1, (r + 1) * src.h / thumb.h);
      const int32_t x0 = x * src.w / thumb.w, x1 = std::max(x0 + 1, (x + 1) * src.w / thumb.w);
      for (int c = 0; c < 3; ++c) {
        double avg = 0;
        for (int32_t rr = r0; rr < r1; ++rr)
          for (int32_t xx = x0; xx < x1; ++xx) avg += src.bgr[(static_cast<size_t>(rr) * src.w + xx) * 3 + c];
        avg /= double(r1 - r0) * (x1 - x0);
        sum += std::abs(avg - thumb.bgr[(static_cast<size_t>(r) * thumb.w + x) * 3 + (2 - c)]);
      }
    }
  return sum / (double(thumb.w) * thumb.h * 3);
}

TEST(Thumbnails, EveryKindLooksLikeItsSource) {
  testsupport::TempDir dir;
  const Picture src = Source(320, 240);
  const auto p32 = To32(src);
  struct Case {
    const char* name;
    uint8_t bpp, kind;
    std::string data;
  } cases[] = {
      {"zlib 24", 24, ZQ_COMPRESS_ZLIB, Zlib(src.bgr.data(), src.bgr.size())},
      {"zlib 32", 32, ZQ_COMPRESS_ZLIB, Zlib(p32.data(), p32.size())},
      {"jpeg", 24, ZQ_COMPRESS_JPEG, Jpeg(src)},
      {"jpeg xr", 24, ZQ_COMPRESS_JPEGXR, Jxr(src)},
      {"lzma 24", 24, ZQ_COMPRESS_LZMA, Lzma(src.bgr.data(), src.bgr.size())},
      {"lzma 32", 32, ZQ_COMPRESS_LZMA, Lzma(p32.data(), p32.size())},
  };
  for (const Case& c : cases) {
    const std::string media =
        dir.Write("m.zq", Media(320, 240, {{0, 320, 240, c.bpp, c.kind, c.data}}, 5000));
    const std::string out = dir.File("t.jpg");
    ASSERT_EQ(CreateThumbNail(media.c_str(), out.c_str(), 0, 120, 90), 1) << c.name;
    const Picture t = ReadThumb(out);
    EXPECT_EQ(t.w, 120) << c.name;
    EXPECT_EQ(t.h, 90) << c.name;
    EXPECT_LT(MeanDifference(src, t), 12.0) << c.name;
    // Right way up: red on top.
    const uint8_t* top = &t.bgr[(static_cast<size_t>(t.h - 5) * t.w + 60) * 3];
    EXPECT_GT(top[0], 180) << c.name;
  }
}

TEST(Thumbnails, SizesFollowTheBox) {
  testsupport::TempDir dir;
  struct Case {
    int32_t w, h, tw, th;
  } cases[] = {{1024, 768, 120, 90}, {1280, 800, 120, 75}, {100, 50, 100, 50}};
  for (const Case& c : cases) {
    const Picture src = Source(c.w, c.h);
    const std::string media = dir.Write(
        "m.zq", Media(static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h),
                      {{64, c.w, c.h, 24, ZQ_COMPRESS_ZLIB, Zlib(src.bgr.data(), src.bgr.size())}},
                      5000));
    const std::string out = dir.File("t.jpg");
    ASSERT_EQ(CreateThumbNail(media.c_str(), out.c_str(), 10, 120, 90), 1) << c.w;
    const Picture t = ReadThumb(out);
    EXPECT_EQ(t.w, c.tw);
    EXPECT_EQ(t.h, c.th);
    EXPECT_LT(MeanDifference(src, t), 12.0) << c.w;
  }
}

TEST(Thumbnails, UnusableKeyFramesGiveNoPicture) {
  testsupport::TempDir dir;
  const Picture src = Source(64, 48);
  const std::string z = Zlib(src.bgr.data(), src.bgr.size());
  const std::string out = dir.File("t.jpg");
  struct Case {
    const char* name;
    KeyBlock block;
  } cases[] = {
      {"partial block", {0, 64, 48, 24, ZQ_COMPRESS_ZLIB, z, 128, 48}},
      {"xvid kind", {0, 64, 48, 24, ZQ_COMPRESS_XVID, z}},
      {"damaged zlib", {0, 64, 48, 24, ZQ_COMPRESS_ZLIB, z.substr(0, z.size() / 2)}},
      {"jpeg too big for the block", {0, 32, 24, 24, ZQ_COMPRESS_JPEG, Jpeg(src)}},
  };
  for (const Case& c : cases) {
    const std::string media = dir.Write("m.zq", Media(64, 48, {c.block}, 5000));
    EXPECT_EQ(CreateThumbNail(media.c_str(), out.c_str(), 0, 120, 90), 0) << c.name;
  }
  // After the last key frame there is none.
  const std::string media =
      dir.Write("m.zq", Media(64, 48, {{0, 64, 48, 24, ZQ_COMPRESS_ZLIB, z}}, 5000));
  EXPECT_EQ(CreateThumbNail(media.c_str(), out.c_str(), 1, 120, 90), 0);
  EXPECT_EQ(CreateThumbNail(dir.File("none.zq").c_str(), out.c_str(), 0, 120, 90), 0);
}

// A few kilobytes that claim a picture of gigabytes: refused before any
// buffer is made, by the export and by the job's thread.
TEST(Thumbnails, BlocksLargerThanTheHeadersPictureAreRefused) {
  testsupport::TempDir dir;
  const Picture src = Source(64, 48);
  const std::string z = Zlib(src.bgr.data(), src.bgr.size());
  struct Case {
    const char* name;
    uint16_t headerW, headerH;
    KeyBlock block;
  } cases[] = {
      {"block beyond the header", 64, 48, {0, 65535, 65535, 24, ZQ_COMPRESS_ZLIB, z}},
      {"a wider block", 64, 48, {0, 65, 48, 24, ZQ_COMPRESS_ZLIB, z}},
      {"header and block of 65535 x 65535", 65535, 65535, {0, 65535, 65535, 24, ZQ_COMPRESS_ZLIB, z}},
      {"zlib that cannot unpack that far", 8000, 8000, {0, 8000, 8000, 24, ZQ_COMPRESS_ZLIB, z}},
      {"jpeg beyond the header", 64, 48, {0, 60000, 40000, 24, ZQ_COMPRESS_JPEG, Jpeg(src)}},
      {"lzma beyond the header", 64, 48, {0, 60000, 40000, 24, ZQ_COMPRESS_LZMA, Lzma(src.bgr.data(), src.bgr.size())}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string media = dir.Write("big.zq", Media(c.headerW, c.headerH, {c.block}, 5000));
    EXPECT_EQ(CreateThumbNail(media.c_str(), dir.File("t.jpg").c_str(), 0, 120, 90), 0);
    const std::string list = dir.Write("times.txt", "0\n");
    ASSERT_EQ(ThumbCreate2(media.c_str(), list.c_str(), "pics", 80, 60), 1);
    int32_t t = 0;
    for (int i = 0; i < 500 && (t = ThumbTime()) != -1; ++i) plat::Sleep(10);
    EXPECT_EQ(t, -1);
    std::string none;
    EXPECT_FALSE(plat::ReadWholeFile(dir.File("pics/0.jpg"), none));
    ThumbStop();
  }
}

TEST(Thumbnails, CreateThumbNailNeedsOnlyReadAccess) {
  testsupport::TempDir dir;
  const Picture src = Source(64, 48);
  const std::string media = dir.Write(
      "m.zq", Media(64, 48, {{0, 64, 48, 24, ZQ_COMPRESS_ZLIB, Zlib(src.bgr.data(), src.bgr.size())}},
                    5000));
  std::string before;
  ASSERT_TRUE(plat::ReadWholeFile(media, before));
  ASSERT_EQ(chmod(media.c_str(), 0444), 0);
  EXPECT_EQ(CreateThumbNail(media.c_str(), dir.File("t.jpg").c_str(), 0, 120, 90), 1);
  std::string after;
  ASSERT_TRUE(plat::ReadWholeFile(media, after));
  EXPECT_EQ(before, after);
}

TEST(Thumbnails, JobWritesOnePicturePerKeyFrameOfTheList) {
  testsupport::TempDir dir;
  EXPECT_EQ(ThumbStop(), 0);
  const Picture a = Source(160, 120), b = Source(160, 120);
  const std::string z = Zlib(a.bgr.data(), a.bgr.size());
  const std::string media = dir.Write(
      "lesson.zq", Media(160, 120,
                         {{0, 160, 120, 24, ZQ_COMPRESS_ZLIB, z},
                          {1024, 160, 120, 24, ZQ_COMPRESS_ZLIB, z},
                          {2048, 160, 120, 24, ZQ_COMPRESS_JPEG, Jpeg(b)}},
                         3000));
  const std::string list = dir.Write("times.txt", "0\n500\n-5\n1100\n2500\n99999\n2048\nx\n0\n");
  ASSERT_EQ(ThumbCreate2(media.c_str(), list.c_str(), "pics", 80, 60), 1);
  int32_t t = 0;
  for (int i = 0; i < 500 && (t = ThumbTime()) != -1; ++i) plat::Sleep(10);
  EXPECT_EQ(t, -1);
  // 0 -> 0.jpg, 500 and 1100 -> the key frames at 1024 and 2048; 2500 has
  // none after it; -5 and 99999 are out of range; reading stops at "x".
  for (const char* name : {"0.jpg", "1024.jpg", "2048.jpg"}) {
    const Picture p = ReadThumb(dir.File(std::string("pics/") + name));
    EXPECT_EQ(p.w, 80) << name;
    EXPECT_EQ(p.h, 60) << name;
  }
  std::string none;
  EXPECT_FALSE(plat::ReadWholeFile(dir.File("pics/500.jpg"), none));
  EXPECT_EQ(ThumbStop(), 0);
  EXPECT_EQ(ThumbTime(), -1);
}

TEST(Thumbnails, JobOnAnUnreadableFileEndsAtOnce) {
  testsupport::TempDir dir;
  const std::string list = dir.Write("times.txt", "0\n");
  const std::string junk = dir.Write("junk.zq", "not a media file");
  ASSERT_EQ(ThumbCreate(junk.c_str(), list.c_str()), 1);
  for (int i = 0; i < 300 && ThumbTime() != -1; ++i) plat::Sleep(10);
  EXPECT_EQ(ThumbTime(), -1);
  ThumbStop();
}

// A host may exit without ThumbStop, the job ended by itself or still
// building; the process still ends normally.
TEST(ThumbnailsDeathTest, AHostExitingWithoutStoppingTheJobExitsNormally) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  const Picture a = Source(160, 120);
  const std::string media =
      dir.Write("lesson.zq", Media(160, 120, {{0, 160, 120, 24, ZQ_COMPRESS_ZLIB, Zlib(a.bgr.data(), a.bgr.size())}},
                                   1000));
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "0\n";
  struct Case {
    const char* name;
    std::string list;
    bool waitForEnd;
  } cases[] = {{"ended by itself", dir.Write("one.txt", "0\n"), true},
               {"still building", dir.Write("many.txt", many), false}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          if (ThumbCreate2(media.c_str(), c.list.c_str(), "pics", 80, 60) != 1) std::_Exit(3);
          for (int i = 0; i < 500 && c.waitForEnd && ThumbTime() != -1; ++i) plat::Sleep(10);
          if (c.waitForEnd && ThumbTime() != -1) std::_Exit(4);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
