#include "core/format/pixel_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PixelConvert, EveryStoredDepthBecomesBgr) {
  struct Case {
    const char* what;
    int bpp, width, height;
    Bytes in, expect;
  } cases[] = {
      {"32 drops the fourth byte", 32, 2, 1, {1, 2, 3, 99, 4, 5, 6, 98}, {1, 2, 3, 4, 5, 6}},
      {"24 as it is", 24, 1, 2, {7, 8, 9, 10, 11, 12}, {7, 8, 9, 10, 11, 12}},
      // 0xFFFF: B = low byte of v*8, G = (v/8) & 0xFC, R = (v/256) & 0xF8.
      {"16 white", 16, 1, 1, {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8}},
      {"16 pure red", 16, 1, 1, {0x00, 0xF8}, {0x00, 0x00, 0xF8}},
      {"16 pure green", 16, 1, 1, {0xE0, 0x07}, {0x00, 0xFC, 0x00}},
      {"16 pure blue", 16, 1, 1, {0x1F, 0x00}, {0xF8, 0x00, 0x00}},
      {"8 grey", 8, 3, 1, {0, 128, 255}, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
      // Y 100 with neutral chroma, then saturated chroma that clamps.
      {"12 neutral", 12, 1, 1, {100, 128, 128}, {100, 100, 100}},
      {"12 clamps", 12, 1, 1, {200, 255, 255}, {255, 65, 255}},
  };
  for (const Case& c : cases) {
    Bytes out;
    ASSERT_TRUE(zq::PixelsTo24Bit(c.in.data(), c.in.size(), c.bpp, c.width, c.height, out)) << c.what;
    EXPECT_EQ(out, c.expect) << c.what;
  }
}

TEST(PixelConvert, TwelveBitChromaIsSharedByTwoByTwoPixels) {
  // 3 x 3 picture: chroma planes of 2 x 2.
  Bytes in(9, 100);
  Bytes u = {128, 228, 128, 128}, v = {128, 128, 128, 28};
  in.insert(in.end(), u.begin(), u.end());
  in.insert(in.end(), v.begin(), v.end());
  ASSERT_EQ(in.size(), zq::BlockPixelBytes(12, 3, 3));
  Bytes out;
  ASSERT_TRUE(zq::PixelsTo24Bit(in.data(), in.size(), 12, 3, 3, out));
  EXPECT_EQ(out[0], 100);                    // (0,0): neutral chroma
  EXPECT_EQ(out[2 * 3 + 0], 255);            // (2,0): U + 100 pushes blue over
  EXPECT_EQ(out[(2 * 3 + 2) * 3 + 2], 0);    // (2,2): V - 100 pulls red under
  EXPECT_EQ(out[(1 * 3 + 1) * 3 + 0], 100);  // (1,1) shares (0,0)'s chroma
}

TEST(PixelConvert, ShortInputAndUnknownDepthFail) {
  Bytes in(11, 0), out;
  EXPECT_FALSE(zq::PixelsTo24Bit(in.data(), in.size(), 32, 3, 1, out));
  EXPECT_FALSE(zq::PixelsTo24Bit(in.data(), in.size(), 15, 1, 1, out));
  EXPECT_FALSE(zq::PixelsTo24Bit(in.data(), in.size(), 8, 0, 5, out));
  EXPECT_FALSE(zq::PixelsTo24Bit(nullptr, 100, 8, 2, 2, out));
  EXPECT_EQ(zq::BlockPixelBytes(12, 5, 3), 15u + 2 * 3 * 2);
}

// The fourth byte of each pixel goes, B, G and R stay in order, at widths
// and heights that leave every remainder of four pixels.
TEST(PixelConvert, ThirtyTwoBitsKeepBgrAtEveryWidth) {
  for (const int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 33, 1921}) {
    for (const int h : {1, 3}) {
      const size_t pixels = static_cast<size_t>(w) * h;
      Bytes in(pixels * 4), want;
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7 + i / 5);
      for (size_t i = 0; i < pixels; ++i) want.insert(want.end(), {in[i * 4], in[i * 4 + 1], in[i * 4 + 2]});
      Bytes out;
      ASSERT_TRUE(zq::PixelsTo24Bit(in.data(), in.size(), 32, w, h, out)) << w << " x " << h;
      EXPECT_EQ(out, want) << w << " x " << h;
    }
  }
}

}  // namespace
