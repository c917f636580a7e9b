// The block codec: lossless round trips, sub-blocks over changed regions,
// pass-through of JPEG blocks, whole-block fallbacks and bounded merging.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "advedit/block_codec.h"
#include "core/format/jpeg_component.h"

namespace {

using namespace advedit;

ZQ_Header Header(uint16_t w, uint16_t h) {
  ZQ_Header hd{};
  hd.version = zq::kVersion;
  hd.bitsPerPixel = 24;
  hd.width = w;
  hd.height = h;
  return hd;
}

// Two colours picked at random per pixel: LZMA keeps it small and lossless.
std::vector<uint8_t> TwoTone(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint8_t v = (rng() & 1) ? 200 : 40;
    p[i * 3] = v;
    p[i * 3 + 1] = static_cast<uint8_t>(v / 2);
    p[i * 3 + 2] = 90;
  }
  return p;
}

CodecBlock Raw(const std::vector<uint8_t>& px, int l, int t, int r, int b, bool key) {
  CodecBlock c;
  c.time = 640;
  c.head = {24, zq::kCombineReplace, ZQ_COMPRESS_RAW, static_cast<uint8_t>(key ? zq::kBlockKeyFrame : 0),
            static_cast<uint16_t>(l), static_cast<uint16_t>(t), static_cast<uint16_t>(r),
            static_cast<uint16_t>(b)};
  c.data = px.data();
  return c;
}

// A reader of the codec's output: decodes every block and pastes it.
struct Reader {
  BlockCodec codec;
  std::vector<uint8_t> picture, tmp;
  int w, h;
  Reader(int w_, int h_) : w(w_), h(h_) {
    EXPECT_TRUE(codec.OpenBlockCodec(Header(uint16_t(w), uint16_t(h))));
    picture.assign(size_t(w) * h * 3, 0);
    tmp.assign(size_t(w) * h * 4 + 128, 0);
  }
  void Apply(const BlockCodec& from, int n) {
    for (int i = 0; i < n; ++i) {
      ScreenBlock b = from.blocks()[i].head;
      size_t len = 0;
      ASSERT_TRUE(codec.DecodeBlock(b, tmp.data(), tmp.size(), len, from.blocks()[i].data,
                                    from.lengths()[i], b.compressionKind, picture.data()));
      PasteBlock(w, h, b, tmp.data(), picture.data());
    }
  }
};

class BlockCodecTest : public ::testing::Test {
 protected:
  static constexpr int W = 96, H = 64;
  void SetUp() override {
    ASSERT_TRUE(codec.OpenBlockCodec(Header(W, H)));
    ASSERT_TRUE(codec.SetBlockCodecFrame(24, W, H));
    base = TwoTone(W, H, 1);
    ASSERT_EQ(codec.ReencodeBlock(Raw(base, 0, 0, W - 1, H - 1, true), base.size()), 1);
    reader.Apply(codec, 1);
  }
  // base with rectangles painted over.
  std::vector<uint8_t> Changed(std::initializer_list<std::array<int, 4>> rects) {
    std::vector<uint8_t> p = base;
    for (auto r : rects)
      for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) {
          p[(size_t(y) * W + x) * 3] = 7;
          p[(size_t(y) * W + x) * 3 + 1] = 250;
        }
    return p;
  }
  BlockCodec codec;
  Reader reader{W, H};
  std::vector<uint8_t> base;
};

TEST_F(BlockCodecTest, KeyBlockRoundTripsLosslessAndIsNeverSplit) {
  EXPECT_EQ(reader.picture, base);
  EXPECT_EQ(codec.blocks()[0].head.compressionKind, ZQ_COMPRESS_LZMA);
  EXPECT_TRUE(codec.blocks()[0].head.flags & kBlockCodecPassed);
  EXPECT_EQ(std::memcmp(codec.reference(), base.data(), base.size()), 0);
  // A key block with a small change is still coded whole.
  auto next = Changed({{{5, 5, 6, 6}}});
  ASSERT_EQ(codec.ReencodeBlock(Raw(next, 0, 0, W - 1, H - 1, true), next.size()), 1);
  EXPECT_FALSE(codec.blocks()[0].head.flags & kBlockSubBlock);
  reader.Apply(codec, 1);
  EXPECT_EQ(reader.picture, next);
}

TEST_F(BlockCodecTest, ChangedRegionsBecomeSubBlocks) {
  struct Case {
    std::vector<std::array<int, 4>> rects;
    int blocks;
  };
  const std::vector<Case> cases = {
      {{{2, 2, 4, 4}, {84, 55, 90, 60}}, 2},   // opposite corners stay apart
      {{{20, 20, 24, 30}, {26, 20, 30, 30}}, 1},  // one pixel apart: merged
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> next = base;
    for (auto r : c.rects)
      for (int y = r[1]; y <= r[3]; ++y)
        for (int x = r[0]; x <= r[2]; ++x) next[(size_t(y) * W + x) * 3 + 1] = 251;
    const int n = codec.ReencodeBlock(Raw(next, 0, 0, W - 1, H - 1, false), next.size());
    ASSERT_EQ(n, c.blocks);
    for (int i = 0; i < n; ++i) {
      const ScreenBlock& b = codec.blocks()[i].head;
      EXPECT_TRUE(b.flags & kBlockSubBlock);
      EXPECT_TRUE(b.flags & kBlockCodecPassed);
      EXPECT_EQ(b.bitsPerPixel, 24);
    }
    if (n == 2) {
      const ScreenBlock& a = codec.blocks()[0].head;
      EXPECT_EQ(a.left, 2);
      EXPECT_EQ(a.top, 2);
      EXPECT_EQ(a.right, 4);
      EXPECT_EQ(a.bottom, 4);
    } else {
      const ScreenBlock& a = codec.blocks()[0].head;
      EXPECT_EQ(a.left, 20);
      EXPECT_EQ(a.right, 30);
    }
    reader.Apply(codec, n);
    EXPECT_EQ(reader.picture, next);
    EXPECT_EQ(std::memcmp(codec.reference(), next.data(), next.size()), 0);
    base = next;
  }
}

TEST_F(BlockCodecTest, SubBlocksOfAPartialBlockAreShiftedIntoTheFrame) {
  // A block of rows 10..39, columns 30..79 with one change inside.
  std::vector<uint8_t> part;
  for (int y = 10; y <= 39; ++y)
    part.insert(part.end(), base.begin() + (size_t(y) * W + 30) * 3, base.begin() + (size_t(y) * W + 80) * 3);
  part[(size_t(5) * 50 + 7) * 3] = 3;
  ASSERT_EQ(codec.ReencodeBlock(Raw(part, 30, 10, 79, 39, false), part.size()), 1);
  const ScreenBlock& b = codec.blocks()[0].head;
  EXPECT_EQ(b.left, 37);
  EXPECT_EQ(b.top, 15);
  EXPECT_EQ(b.right, 37);
  EXPECT_EQ(b.bottom, 15);
  reader.Apply(codec, 1);
  std::vector<uint8_t> want = base;
  want[(size_t(15) * W + 37) * 3] = 3;
  EXPECT_EQ(reader.picture, want);
}

TEST_F(BlockCodecTest, UnchangedBlockIsCodedWhole) {
  ASSERT_EQ(codec.ReencodeBlock(Raw(base, 0, 0, W - 1, H - 1, false), base.size()), 1);
  EXPECT_FALSE(codec.blocks()[0].head.flags & kBlockSubBlock);
  EXPECT_EQ(codec.blocks()[0].head.left, 0);
  EXPECT_EQ(codec.blocks()[0].head.right, W - 1);
  EXPECT_EQ(codec.successfulSubBlockings(), 0);
}

TEST_F(BlockCodecTest, BlocksOutsideTheFrameAreRefused) {
  std::vector<uint8_t> px(size_t(10) * 10 * 3, 1);
  EXPECT_EQ(codec.ReencodeBlock(Raw(px, 90, 0, 99, 9, false), px.size()), -1);
  EXPECT_EQ(codec.EncodeRawBlock(Raw(px, 0, 60, 9, 69, false), px.size()), -1);
  // Too few pixels for the rectangle.
  EXPECT_EQ(codec.EncodeRawBlock(Raw(px, 0, 0, 19, 9, false), px.size()), -1);
}

TEST_F(BlockCodecTest, JpegBlocksPassThroughUnchanged) {
  zqcore::JpegComponent jpeg;
  ASSERT_EQ(jpeg.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
  std::vector<uint8_t> px(size_t(32) * 16 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 3);
  std::vector<uint8_t> jpg(200000);
  const size_t n = jpeg.Compress(px.data(), 32, 16, ZQTJ_PF_BGR, jpg.data(), jpg.size());
  ASSERT_GT(n, 0u);
  CodecBlock in;
  in.time = 64;
  in.head = {16, zq::kCombineReplace, ZQ_COMPRESS_JPEG, 0, 8, 4, 39, 19};
  in.data = jpg.data();
  ASSERT_EQ(codec.ReencodeBlock(in, n), 1);
  const CodecBlock& out = codec.blocks()[0];
  EXPECT_EQ(out.head.bitsPerPixel, 24);
  EXPECT_EQ(out.head.flags, kBlockCodecPassed);
  EXPECT_EQ(out.head.compressionKind, ZQ_COMPRESS_JPEG);
  ASSERT_EQ(codec.lengths()[0], n);
  EXPECT_EQ(std::memcmp(out.data, jpg.data(), n), 0);
  // The reference shows what a reader decodes.
  reader.Apply(codec, 1);
  EXPECT_EQ(std::memcmp(codec.reference(), reader.picture.data(), reader.picture.size()), 0);
  EXPECT_NE(reader.picture, base);
}

TEST_F(BlockCodecTest, RawBlocksAreZlibUnlessLargeAndIncompressible) {
  std::vector<uint8_t> px = TwoTone(40, 30, 9);
  ASSERT_EQ(codec.EncodeRawBlock(Raw(px, 0, 0, 39, 29, false), px.size()), 1);
  EXPECT_EQ(codec.blocks()[0].head.compressionKind, ZQ_COMPRESS_ZLIB);
  std::vector<uint8_t> back(px.size());
  uLongf len = back.size();
  ASSERT_EQ(uncompress(back.data(), &len, codec.blocks()[0].data, codec.lengths()[0]), Z_OK);
  EXPECT_EQ(back, px);
  // The reference is not touched by the raw coder.
  EXPECT_EQ(std::memcmp(codec.reference(), base.data(), base.size()), 0);

  BlockCodec big;
  ASSERT_TRUE(big.OpenBlockCodec(Header(400, 300)));
  std::mt19937 rng(3);
  std::vector<uint8_t> noise(size_t(400) * 300 * 3);
  for (auto& v : noise) v = static_cast<uint8_t>(rng());
  ASSERT_EQ(big.EncodeRawBlock(Raw(noise, 0, 0, 399, 299, false), noise.size()), 1);
  EXPECT_EQ(big.blocks()[0].head.compressionKind, big.HasJpeg() ? ZQ_COMPRESS_JPEG : ZQ_COMPRESS_ZLIB);
}

TEST(BlockCodecNoise, ManyScatteredChangesStillCodeTheBlock) {
  constexpr int W = 640, H = 480;
  BlockCodec codec;
  ASSERT_TRUE(codec.OpenBlockCodec(Header(W, H)));
  ASSERT_TRUE(codec.SetBlockCodecFrame(24, W, H));
  std::vector<uint8_t> base = TwoTone(W, H, 5);
  ASSERT_EQ(codec.ReencodeBlock(Raw(base, 0, 0, W - 1, H - 1, true), base.size()), 1);
  Reader reader(W, H);
  reader.Apply(codec, 1);
  // Isolated pixels on a grid of 5: far more regions than are merged.
  std::vector<uint8_t> next = base;
  for (int y = 0; y < H; y += 5)
    for (int x = 0; x < W; x += 5) next[(size_t(y) * W + x) * 3 + 2] = 1;
  const int n = codec.ReencodeBlock(Raw(next, 0, 0, W - 1, H - 1, false), next.size());
  ASSERT_GE(n, 1);
  reader.Apply(codec, n);
  EXPECT_EQ(reader.picture, next);

  // A few hundred scattered changes: merged into few sub-blocks.
  std::vector<uint8_t> few = next;
  for (int y = 7; y < H; y += 40)
    for (int x = 3; x < W; x += 23) few[(size_t(y) * W + x) * 3 + 1] = 2;
  const int m = codec.ReencodeBlock(Raw(few, 0, 0, W - 1, H - 1, false), few.size());
  ASSERT_GE(m, 1);
  reader.Apply(codec, m);
  EXPECT_EQ(std::memcmp(codec.reference(), few.data(), few.size()), 0);
}

}  // namespace
