#include "core/format/block_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Zlib(const Bytes& raw) {
  uLongf n = compressBound(raw.size());
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), raw.size(), 6), Z_OK);
  out.resize(n);
  return out;
}

// A 2 x 2 block at (1, 1) of a 4 x 3 picture.
ScreenBlock Block(uint8_t depth, uint8_t kind, uint8_t mode = zq::kCombineReplace) {
  return ScreenBlock{depth, mode, kind, 0, 1, 1, 2, 2};
}

Bytes Ramp(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

TEST(BlockDecoderTest, EachKindDecodesExactlyTheBlocksPixels) {
  const Bytes pixels = Ramp(2 * 2 * 3, 10);
  Bytes longer = pixels;
  longer.push_back(0);
  Bytes shorter(pixels.begin(), pixels.end() - 1);
  struct Case {
    const char* what;
    uint8_t kind;
    Bytes payload;
    uint32_t kinds;
    bool ok;
  };
  const Case cases[] = {
      {"zlib", ZQ_COMPRESS_ZLIB, Zlib(pixels), zq::kEveryKind, true},
      {"zlib giving a byte more", ZQ_COMPRESS_ZLIB, Zlib(longer), zq::kEveryKind, false},
      {"zlib giving a byte less", ZQ_COMPRESS_ZLIB, Zlib(shorter), zq::kEveryKind, false},
      {"zlib that is no zlib", ZQ_COMPRESS_ZLIB, pixels, zq::kEveryKind, false},
      {"raw", ZQ_COMPRESS_RAW, longer, zq::kEveryKind, true},
      {"raw cut short", ZQ_COMPRESS_RAW, shorter, zq::kEveryKind, false},
      {"raw not asked for", ZQ_COMPRESS_RAW, pixels, ~zq::KindBit(ZQ_COMPRESS_RAW), false},
      {"LZMA that is no LZMA", ZQ_COMPRESS_LZMA, pixels, zq::kEveryKind, false},
      {"JPEG without a component", ZQ_COMPRESS_JPEG, pixels, zq::kEveryKind, false},
      {"unknown kind", 9, pixels, zq::kEveryKind, false},
  };
  for (const Case& c : cases) {
    zq::BlockDecoders d;
    d.SetKinds(c.kinds);
    Bytes out(64, 0xEE);
    int depth = 0;
    const bool ok = zq::DecodeBlockPayload(d, Block(24, c.kind), c.payload.data(), c.payload.size(), out.data(),
                                           out.size(), depth);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok && c.ok) {
      EXPECT_EQ(depth, 24) << c.what;
      EXPECT_EQ(Bytes(out.begin(), out.begin() + pixels.size()), pixels) << c.what;
    }
  }
}

TEST(BlockDecoderTest, CombineModesBuildOnWhatTheyName) {
  // The picture under the block: every byte 200 (so that an add wraps).
  const int W = 4, H = 3;
  const Bytes picture(W * H * 3, 200);
  const Bytes coded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 x 3
  struct Case {
    uint8_t mode;
    Bytes want;
  };
  const Case cases[] = {
      {zq::kCombineReplace, coded},
      {zq::kCombineAdd, {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212}},
      // Rows: each pixel adds the one left of it.
      {10, {1, 2, 3, 5, 7, 9, 7, 8, 9, 17, 19, 21}},
      // Columns: the second row adds the first.
      {11, {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18}},
  };
  for (const Case& c : cases) {
    zq::BlockDecoders d;
    Bytes out(64, 0);
    std::vector<uint8_t> scratch;
    const zq::CombineBase base{picture.data(), W, H, 24, nullptr, 0};
    const Bytes payload = Zlib(coded);
    ASSERT_TRUE(zq::DecodeBlockTo24(d, Block(24, ZQ_COMPRESS_ZLIB, c.mode), payload.data(), payload.size(),
                                    out.data(), out.size(), base, scratch))
        << int{c.mode};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), c.want) << "mode " << int{c.mode};
  }
}

TEST(BlockDecoderTest, OtherDepthsArriveAs24BitAndPasteIntoTheirRectangle) {
  // 16-bit 5-6-5 white and black, two of each.
  const Bytes coded = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
  zq::BlockDecoders d;
  Bytes out(64, 0x55);
  std::vector<uint8_t> scratch;
  const Bytes payload = Zlib(coded);
  ASSERT_TRUE(zq::DecodeBlockTo24(d, Block(16, ZQ_COMPRESS_ZLIB), payload.data(), payload.size(), out.data(),
                                  out.size(), zq::CombineBase{}, scratch));
  EXPECT_GE(out[0], 0xF8);
  EXPECT_EQ(out[3], 0);
  EXPECT_GE(out[9], 0xF8);

  Bytes picture(4 * 3 * 3, 7);
  ASSERT_TRUE(zq::PasteBlock24(Block(24, 0), out.data(), picture.data(), 4, 3));
  EXPECT_EQ(picture[0], 7) << "outside the rectangle";
  EXPECT_EQ(picture[(1 * 4 + 1) * 3], out[0]);
  EXPECT_EQ(picture[(2 * 4 + 2) * 3], out[9]);
  EXPECT_FALSE(zq::PasteBlock24(Block(24, 0), out.data(), picture.data(), 2, 2)) << "block outside a 2 x 2 picture";
}

}  // namespace
