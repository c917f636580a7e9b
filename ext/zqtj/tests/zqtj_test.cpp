// The component as its callers use it: loaded by name, entries bound by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ext/zqtj/zqtj.h"
#include "plat/base/dynlib.h"

namespace {

struct Tj {
  plat::DynLib lib;
  tjInitCompress_fn initCompress = nullptr;
  tjCompress2_fn compress2 = nullptr;
  tjDestroy_fn destroy = nullptr;
  tjInitDecompress_fn initDecompress = nullptr;
  tjDecompressHeader2_fn header2 = nullptr;
  tjDecompress2_fn decompress2 = nullptr;

  bool Load() {
    return lib.Load(kZqtjLibraryName) == plat::BindStatus::Ok &&
           lib.Bind("tjInitCompress", initCompress) == plat::BindStatus::Ok &&
           lib.Bind("tjCompress2", compress2) == plat::BindStatus::Ok &&
           lib.Bind("tjDestroy", destroy) == plat::BindStatus::Ok &&
           lib.Bind("tjInitDecompress", initDecompress) == plat::BindStatus::Ok &&
           lib.Bind("tjDecompressHeader2", header2) == plat::BindStatus::Ok &&
           lib.Bind("tjDecompress2", decompress2) == plat::BindStatus::Ok;
  }
};

// Bottom-up B, G, R: a horizontal gradient, red in the bottom half.
std::vector<uint8_t> Picture(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = 40;
      p[2] = y < h / 2 ? 220 : 10;
    }
  return px;
}

TEST(Zqtj, RoundTripBottomUpWithinTolerance) {
  Tj tj;
  ASSERT_TRUE(tj.Load());
  const int w = 64, h = 48;
  const auto src = Picture(w, h);
  std::vector<uint8_t> out(w * h * 3 + 4096);
  unsigned char* buf = out.data();
  unsigned long size = out.size();
  void* c = tj.initCompress();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(tj.compress2(c, src.data(), w, 0, h, ZQTJ_PF_BGR, &buf, &size, ZQTJ_SAMP_444, 85,
                         ZQTJ_FLAG_BOTTOMUP | ZQTJ_FLAG_NOREALLOC), 0);
  tj.destroy(c);
  EXPECT_EQ(buf, out.data());  // no reallocation
  ASSERT_GT(size, 0u);
  ASSERT_LT(size, out.size());

  void* d = tj.initDecompress();
  int dw = 0, dh = 0, samp = -1;
  ASSERT_EQ(tj.header2(d, out.data(), size, &dw, &dh, &samp), 0);
  EXPECT_EQ(dw, w);
  EXPECT_EQ(dh, h);
  EXPECT_EQ(samp, ZQTJ_SAMP_444);
  std::vector<uint8_t> back(src.size());
  ASSERT_EQ(tj.decompress2(d, out.data(), size, back.data(), w, 0, h, ZQTJ_PF_BGR,
                           ZQTJ_FLAG_BOTTOMUP), 0);
  tj.destroy(d);
  int worst = 0;
  for (size_t i = 0; i < src.size(); ++i) worst = std::max(worst, std::abs(src[i] - back[i]));
  EXPECT_LE(worst, 24);
  // Orientation kept: bottom rows stay red.
  EXPECT_GT(back[2], 180);
  EXPECT_LT(back[(static_cast<size_t>(h - 1) * w) * 3 + 2], 50);
}

TEST(Zqtj, NoReallocFailsWhenTheBufferIsTooSmall) {
  Tj tj;
  ASSERT_TRUE(tj.Load());
  const auto src = Picture(128, 128);
  std::vector<uint8_t> out(100);
  unsigned char* buf = out.data();
  unsigned long size = out.size();
  void* c = tj.initCompress();
  EXPECT_LT(tj.compress2(c, src.data(), 128, 0, 128, ZQTJ_PF_BGR, &buf, &size, ZQTJ_SAMP_444, 85,
                         ZQTJ_FLAG_BOTTOMUP | ZQTJ_FLAG_NOREALLOC), 0);
  EXPECT_EQ(buf, out.data());
  tj.destroy(c);
}

TEST(Zqtj, RejectsBadArguments) {
  Tj tj;
  ASSERT_TRUE(tj.Load());
  void* d = tj.initDecompress();
  unsigned char junk[16] = {1, 2, 3};
  int w, h, s;
  EXPECT_LT(tj.header2(d, junk, sizeof junk, &w, &h, &s), 0);
  EXPECT_LT(tj.header2(d, nullptr, 10, &w, &h, &s), 0);
  EXPECT_LT(tj.destroy(nullptr), 0);
  tj.destroy(d);
}

}  // namespace
