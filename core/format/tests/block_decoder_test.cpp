#include "core/format/block_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/format/pixel_convert.h"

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

// Bytes that no run-length trick packs away: every stream keeps literals.
Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (uint8_t& x : b) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

// A zlib header of cmf and the flag bits (FLEVEL, FDICT) with its check bits
// right, so that only the field changed is wrong.
void SetHeader(Bytes& z, uint8_t cmf, uint8_t flags) {
  const unsigned flg = flags & 0xE0u;
  z[0] = cmf;
  z[1] = static_cast<uint8_t>(flg + (31 - (cmf * 256u + flg) % 31) % 31);
}

Bytes ZlibAt(const Bytes& raw, int level) {
  uLongf n = compressBound(raw.size());
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), raw.size(), level), Z_OK);
  out.resize(n);
  return out;
}

// Whatever zlib's uncompress refuses, the block decoder refuses: damage the
// checksum alone sees (a changed byte inside a stored block), a wrong or
// missing trailer, and each header field zlib checks; bytes behind the
// trailer pass as they do with uncompress.  Over widths whose byte counts
// are odd and even, short and longer than a run of the checksum's sums, at
// 24 bits and at 32 (which shrink to 24 as they unpack).
TEST(BlockDecoderTest, ZlibBlocksFailWhereZlibFindsThemDamaged) {
  struct Damage {
    const char* what;
    bool ok;
    void (*apply)(Bytes&);
  };
  const Damage damages[] = {
      {"as packed", true, [](Bytes&) {}},
      {"bytes behind the trailer", true,
       [](Bytes& z) {
         z.insert(z.end(), {1, 2, 3});
       }},
      {"a trailer byte changed", false, [](Bytes& z) { z.back() ^= 0x01; }},
      {"the first trailer byte changed", false, [](Bytes& z) { z[z.size() - 4] ^= 0x80; }},
      {"the trailer cut short", false, [](Bytes& z) { z.pop_back(); }},
      {"no trailer", false, [](Bytes& z) { z.erase(z.end() - 4, z.end()); }},
      // A stored block's bytes are the pixels: only the checksum sees this.
      {"a stored byte changed", false, [](Bytes& z) { z[z.size() / 2] ^= 0x10; }},
      {"a smaller window named", true, [](Bytes& z) { SetHeader(z, 0x18, z[1]); }},
      {"a preset dictionary", false, [](Bytes& z) { SetHeader(z, z[0], z[1] | 0x20); }},
      {"not deflate", false, [](Bytes& z) { SetHeader(z, 0x77, z[1]); }},
      {"a window over 32 KiB", false, [](Bytes& z) { SetHeader(z, 0x88, z[1]); }},
      {"header check bits wrong", false, [](Bytes& z) { z[1] ^= 0x01; }},
  };
  // 32-bit blocks unpack a part at a time: widths whose pixels fill one
  // part, several, and several with a rest.
  const int widths[] = {1, 2, 3, 5, 7, 16, 33, 127, 641, 4001, 10923, 12001};
  for (const int depth : {24, 32}) {
    for (const int w : widths) {
      for (const int level : {0, 1, 9}) {
        const Bytes pixels = Noise(static_cast<size_t>(w) * 3 * depth / 8, static_cast<uint32_t>(w * 10 + level));
        Bytes want;
        ASSERT_TRUE(zq::PixelsTo24Bit(pixels.data(), pixels.size(), depth, w, 3, want));
        for (const Damage& dm : damages) {
          Bytes z = ZlibAt(pixels, level);
          // Only level 0 stores the bytes as they are.
          if (std::string(dm.what) == "a stored byte changed" && level != 0) continue;
          dm.apply(z);
          const std::string what = std::string(dm.what) + ", depth " + std::to_string(depth) + ", width " +
                                   std::to_string(w) + ", level " + std::to_string(level);
          uLongf n = static_cast<uLongf>(pixels.size() + 64);
          Bytes ref(n);
          const bool zlibOk = uncompress(ref.data(), &n, z.data(), z.size()) == Z_OK && n == pixels.size();
          ASSERT_EQ(zlibOk, dm.ok) << what << ": the case itself";
          zq::BlockDecoders d;
          Bytes out(pixels.size() + 64, 0xEE);
          std::vector<uint8_t> scratch;
          const ScreenBlock b{static_cast<uint8_t>(depth),
                              zq::kCombineReplace,
                              ZQ_COMPRESS_ZLIB,
                              0,
                              0,
                              0,
                              static_cast<uint16_t>(w - 1),
                              2};
          EXPECT_EQ(zq::DecodeBlockTo24(d, b, z.data(), z.size(), out.data(), out.size(), zq::CombineBase{}, scratch),
                    dm.ok)
              << what;
          if (dm.ok) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + want.size()), want) << what;
          }
        }
      }
    }
  }
}

// A 32-bit block that unpacks to more or fewer pixels than it has, or
// beyond the room given, fails.
TEST(BlockDecoderTest, ThirtyTwoBitZlibBlocksOfTheWrongSizeFail) {
  const int w = 40000, h = 1;  // pixels over more than one part
  const Bytes pixels = Noise(static_cast<size_t>(w) * h * 4, 5);
  const ScreenBlock b{32, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, 0, 0, 0, w - 1, h - 1};
  struct Case {
    const char* what;
    Bytes raw;
    size_t room;
    bool ok;
  };
  Bytes longer = pixels, shorter = pixels, oddLonger = pixels;
  longer.insert(longer.end(), 4, 1);
  shorter.erase(shorter.end() - 4, shorter.end());
  oddLonger.push_back(9);
  const Case cases[] = {
      {"exactly its pixels", pixels, pixels.size(), true},
      {"a pixel more", longer, pixels.size() + 64, false},
      {"a byte more", oddLonger, pixels.size() + 64, false},
      {"a pixel less", shorter, pixels.size(), false},
      {"room for less than its 32-bit pixels", pixels, pixels.size() - 1, false},
  };
  for (const Case& c : cases) {
    const Bytes z = ZlibAt(c.raw, 6);
    zq::BlockDecoders d;
    Bytes out(c.room, 0xEE);
    std::vector<uint8_t> scratch;
    EXPECT_EQ(zq::DecodeBlockTo24(d, b, z.data(), z.size(), out.data(), out.size(), zq::CombineBase{}, scratch), c.ok)
        << c.what;
  }
  zq::BlockDecoders notZlib;
  notZlib.SetKinds(~zq::KindBit(ZQ_COMPRESS_ZLIB));
  const Bytes z = ZlibAt(pixels, 6);
  Bytes out(pixels.size());
  std::vector<uint8_t> scratch;
  EXPECT_FALSE(zq::DecodeBlockTo24(notZlib, b, z.data(), z.size(), out.data(), out.size(), zq::CombineBase{}, scratch))
      << "zlib not asked for";
}

// 32-bit blocks become 24 bits in their own buffer, the same as through the
// converter, at widths that leave every remainder of four pixels.
TEST(BlockDecoderTest, ThirtyTwoBitBlocksShrinkInPlaceToTheConvertersPixels) {
  for (const int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 1921, 4099}) {
    for (const int h : {1, 2, 5}) {
      const Bytes coded = Noise(static_cast<size_t>(w) * h * 4, static_cast<uint32_t>(w * 7 + h));
      Bytes want;
      ASSERT_TRUE(zq::PixelsTo24Bit(coded.data(), coded.size(), 32, w, h, want));
      zq::BlockDecoders d;
      Bytes out(coded.size() + 16, 0xEE);
      std::vector<uint8_t> scratch;
      const ScreenBlock b{32,
                          zq::kCombineReplace,
                          ZQ_COMPRESS_RAW,
                          0,
                          0,
                          0,
                          static_cast<uint16_t>(w - 1),
                          static_cast<uint16_t>(h - 1)};
      ASSERT_TRUE(
          zq::DecodeBlockTo24(d, b, coded.data(), coded.size(), out.data(), out.size(), zq::CombineBase{}, scratch))
          << w << " x " << h;
      EXPECT_EQ(Bytes(out.begin(), out.begin() + want.size()), want) << w << " x " << h;
    }
  }
}

}  // namespace
