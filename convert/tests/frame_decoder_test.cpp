// The frame decoder: combine modes, the YUV reference, widening, the codecs
// behind the compression kinds and the re-pack of the split.
#include "convert/frame_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/devices/capture_formats.h"
#include "core/devices/xvid_encoder.h"

namespace {

using namespace convert;

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  out.resize(n);
  return out;
}

class FrameDecoderTest : public ::testing::Test {
 protected:
  static constexpr int W = 16, H = 8;
  void SetUp() override { LoadFrameDecoder(); }
  void TearDown() override { FreeFrameDecoder(); }

  // Applies a block and returns whether it was pasted.
  bool Apply(ScreenBlock b, const std::vector<uint8_t>& payload, uint8_t depth = 24) {
    bufs.block.block = b;
    PictureFormat f{0x0800, depth, W, H}, t{0x0800, 24, W, H};
    return TheFrameDecoder().ApplyFrameBlock(f, t, bufs.scratch, bufs.current, bufs.block, payload.data(),
                                             payload.size(), bufs.yuv);
  }
  uint8_t Px(int x, int y, int c) const { return bufs.current.pixels[(y * W + x) * 3 + c]; }

  FrameBuffers bufs{W, H};
};

TEST_F(FrameDecoderTest, DifferenceToThePreviousPictureWrapsByteWise) {
  std::vector<uint8_t> first(W * H * 3);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(200 + i);
  ASSERT_TRUE(Apply({24, 0, ZQ_COMPRESS_ZLIB, 1, 0, 0, W - 1, H - 1}, Zlib(first)));
  // A 4 x 2 block at (4, 3) that adds 100 to every byte under it.
  std::vector<uint8_t> delta(4 * 2 * 3, 100);
  ASSERT_TRUE(Apply({24, 20, ZQ_COMPRESS_ZLIB, 0, 4, 3, 7, 4}, Zlib(delta)));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint8_t was = first[(y * W + x) * 3 + c];
        const bool inside = x >= 4 && x <= 7 && y >= 3 && y <= 4;
        ASSERT_EQ(Px(x, y, c), static_cast<uint8_t>(inside ? was + 100 : was)) << x << "," << y;
      }
  // current took the block's header over the whole picture; scratch the old one.
  EXPECT_EQ(bufs.current.block.combineMode, 20);
  EXPECT_EQ(bufs.current.block.right, W - 1);
  EXPECT_EQ(bufs.scratch.block.combineMode, 0);
}

TEST_F(FrameDecoderTest, RowAndColumnPredictionRestoreTheRows) {
  // Three pixels a row, two rows: mode 10 sums along rows, mode 11 down.
  const std::vector<uint8_t> coded = {1, 2, 3, 1, 1, 1, 250, 10, 0,   //
                                      5, 5, 5, 1, 1, 1, 1, 1, 1};
  struct Case {
    uint8_t mode;
    std::vector<uint8_t> want;
  } cases[] = {
      {10, {1, 2, 3, 2, 3, 4, 252, 13, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7}},
      {11, {1, 2, 3, 1, 1, 1, 250, 10, 0, 6, 7, 8, 2, 2, 2, 251, 11, 1}},
  };
  for (const Case& k : cases) {
    // Left 4 widens nothing: a width of 3 grows to 4 columns, so check the first 3.
    ASSERT_TRUE(Apply({24, k.mode, ZQ_COMPRESS_ZLIB, 0, 4, 2, 6, 3}, Zlib(coded)));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(Px(4 + x, 2 + y, c), k.want[(y * 3 + x) * 3 + c]) << int{k.mode} << " " << x << "," << y;
  }
}

TEST_F(FrameDecoderTest, TwelveBitDifferencesAddToTheYuvReference) {
  // 4 x 2 block: Y 8 bytes, U and V 2 bytes each.
  std::vector<uint8_t> base = {100, 100, 100, 100, 100, 100, 100, 100, 128, 128, 128, 128};
  ASSERT_TRUE(Apply({12, 0, ZQ_COMPRESS_ZLIB, 1, 0, 0, 3, 1}, Zlib(base)));
  std::vector<uint8_t> add = {20, 20, 20, 20, 20, 20, 20, 20, 0, 0, 0, 0};
  ASSERT_TRUE(Apply({12, 20, ZQ_COMPRESS_ZLIB, 0, 0, 0, 3, 1}, Zlib(add)));
  // Y 120 with neutral chroma is grey 120, not 100 + the 24-bit picture.
  EXPECT_EQ(Px(0, 0, 0), 120);
  EXPECT_EQ(Px(3, 1, 2), 120);
  EXPECT_EQ(bufs.yuv.pixels[0], 120);
}

TEST(FrameDecoderWiden, BlocksGrowToAMultipleOfFourColumns) {
  struct Case {
    int pictureWidth;
    uint16_t left, right, wantLeft, wantRight;
  } cases[] = {
      {800, 0, 4, 0, 7},        // right grows by 3
      {800, 791, 795, 791, 798},
      {800, 792, 796, 789, 796},  // 799 would be the last column: the left edge moves
      {8, 3, 7, 0, 7},          // the left edge would land on column 0: full width
      {800, 10, 17, 10, 17},    // already 8 wide
  };
  for (const Case& k : cases) {
    uint16_t l = k.left, r = k.right;
    WidenToMultipleOf4(k.pictureWidth, l, r);
    EXPECT_EQ(l, k.wantLeft) << k.left << ".." << k.right;
    EXPECT_EQ(r, k.wantRight) << k.left << ".." << k.right;
  }
}

TEST_F(FrameDecoderTest, WidenedBlockCarriesThePicturesPixels) {
  std::vector<uint8_t> full(W * H * 3);
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(Apply({24, 0, ZQ_COMPRESS_RAW, 1, 0, 0, W - 1, H - 1}, full));
  std::vector<uint8_t> two(2 * 1 * 3, 9);
  ASSERT_TRUE(Apply({24, 0, ZQ_COMPRESS_RAW, 0, 5, 6, 6, 6}, two));
  EXPECT_EQ(bufs.block.block.left, 5);
  EXPECT_EQ(bufs.block.block.right, 8);
  const uint8_t want[] = {9, 9, 9, 9, 9, 9, full[(6 * W + 7) * 3], full[(6 * W + 7) * 3 + 1]};
  EXPECT_EQ(0, std::memcmp(bufs.block.pixels, want, sizeof want));
}

TEST_F(FrameDecoderTest, DamagedOrMisplacedBlocksPasteNothing) {
  std::vector<uint8_t> full(W * H * 3, 33);
  ASSERT_TRUE(Apply({24, 0, ZQ_COMPRESS_ZLIB, 1, 0, 0, W - 1, H - 1}, Zlib(full)));
  std::vector<uint8_t> small(4 * 3, 1);
  struct Case {
    const char* what;
    ScreenBlock b;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"right edge past the picture", {24, 0, ZQ_COMPRESS_RAW, 0, 14, 0, 17, 0}, small},
      {"rows past the picture", {24, 0, ZQ_COMPRESS_RAW, 0, 0, 8, 3, 8}, small},
      {"inverted rectangle", {24, 0, ZQ_COMPRESS_RAW, 0, 5, 0, 4, 0}, small},
      {"zlib data too short for the block", {24, 0, ZQ_COMPRESS_ZLIB, 0, 0, 0, 7, 7}, Zlib(small)},
      {"not zlib", {24, 0, ZQ_COMPRESS_ZLIB, 0, 0, 0, 3, 0}, small},
      {"unknown kind", {24, 0, 9, 0, 0, 0, 3, 0}, small},
      {"unknown depth", {7, 0, ZQ_COMPRESS_RAW, 0, 0, 0, 3, 0}, small},
      {"JPEG that is not one", {24, 0, ZQ_COMPRESS_JPEG, 0, 0, 0, 3, 0}, small},
      {"LZMA that is not", {24, 0, ZQ_COMPRESS_LZMA, 0, 0, 0, 3, 0}, small},
      {"Xvid that is not", {24, 0, ZQ_COMPRESS_XVID, 0, 0, 0, 3, 0}, small},
  };
  for (const Case& k : cases) {
    EXPECT_FALSE(Apply(k.b, k.payload)) << k.what;
    for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(bufs.current.pixels[i], 33) << k.what;
  }
}

TEST_F(FrameDecoderTest, XvidBlocksDecodeAndTheSplitRepacksThemWithZlib) {
  // 16 x 8 B, G, R picture coded as an Xvid intra picture (kind 4).
  std::vector<uint8_t> pic(W * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) pic[(y * W + x) * 3 + c] = static_cast<uint8_t>(60 + 8 * x + 20 * c);
  CXvidEncoder enc(W, H, 10.0, 400000, 0, csp::kBgr);
  ASSERT_EQ(enc.Initialize(), 1);
  std::vector<uint8_t> coded(1 << 16);
  bool key = false;
  const int n = enc.Encode(pic.data(), coded.data(), static_cast<int32_t>(coded.size()), true, &key);
  ASSERT_GT(n, 0);
  ASSERT_TRUE(key);
  std::vector<uint8_t> payload(coded.begin(), coded.begin() + n);
  payload.resize(1 << 16);  // room for the re-pack

  bufs.block.block = {24, 0, ZQ_COMPRESS_XVID, 1, 0, 0, W - 1, H - 1};
  PictureFormat geometry{0x0800, 24, W, H};
  int32_t repack = static_cast<int32_t>(payload.size());
  ASSERT_TRUE(DecodeFrameBlock(geometry, bufs.scratch, bufs.current, bufs.block, payload.data(),
                               static_cast<size_t>(n), bufs.yuv, &repack));
  double diff = 0;
  for (size_t i = 0; i < pic.size(); ++i) diff += std::abs(int{bufs.current.pixels[i]} - int{pic[i]});
  EXPECT_LT(diff / static_cast<double>(pic.size()), 8.0);

  // The re-packed payload is the block's decoded pixels.
  ASSERT_GT(repack, 0);
  std::vector<uint8_t> unpacked(W * H * 3);
  uLongf len = static_cast<uLongf>(unpacked.size());
  ASSERT_EQ(uncompress(unpacked.data(), &len, payload.data(), static_cast<uLong>(repack)), Z_OK);
  ASSERT_EQ(len, unpacked.size());
  EXPECT_EQ(0, std::memcmp(unpacked.data(), bufs.current.pixels, unpacked.size()));

  // A block that does not decode re-packs to 0.
  bufs.block.block = {24, 0, ZQ_COMPRESS_ZLIB, 0, 0, 0, 3, 0};
  repack = 100;
  std::vector<uint8_t> junk(100, 0x55);
  EXPECT_FALSE(DecodeFrameBlock(geometry, bufs.scratch, bufs.current, bufs.block, junk.data(), 10, bufs.yuv,
                                &repack));
  EXPECT_EQ(repack, 0);
}

}  // namespace

namespace {

TEST_F(FrameDecoderTest, ScaledFormCarriesTheChangeToTheTargetPicture) {
  std::vector<uint8_t> full(W * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) full[(y * W + x) * 3 + c] = static_cast<uint8_t>(10 * x + 3 * y + c);
  FrameBuffers small(W / 2, H / 2);
  bufs.block.block = {24, 0, ZQ_COMPRESS_RAW, 1, 0, 0, W - 1, H - 1};
  PictureFormat f{0x0800, 24, W, H}, t{0x0800, 24, W / 2, H / 2};
  ASSERT_TRUE(TheFrameDecoder().ApplyFrameBlockScaled(f, t, bufs.scratch, bufs.current, small.scratch, small.current,
                                                      bufs.block, full.data(), full.size(), bufs.yuv));
  // Half size: every target pixel falls exactly on a source pixel.
  for (int y = 0; y < H / 2; ++y)
    for (int x = 0; x < W / 2; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(small.current.pixels[(y * (W / 2) + x) * 3 + c], full[(2 * y * W + 2 * x) * 3 + c]) << x << "," << y;
  EXPECT_EQ(bufs.block.block.right, W / 2 - 1);
  EXPECT_EQ(bufs.block.block.bottom, H / 2 - 1);
  // The source picture is kept as well.
  EXPECT_EQ(0, std::memcmp(bufs.current.pixels, full.data(), full.size()));

  // With equal sizes the scaled form hands back what the plain form pastes.
  FrameBuffers plain(W, H), scaled(W, H), unusedA(W, H), unusedB(W, H);
  std::vector<uint8_t> patch(5 * 2 * 3, 77);
  for (FrameBuffers* fb : {&plain, &scaled}) fb->block.block = {24, 0, ZQ_COMPRESS_RAW, 0, 3, 2, 7, 3};
  ASSERT_TRUE(TheFrameDecoder().ApplyFrameBlock(f, f, plain.scratch, plain.current, plain.block, patch.data(),
                                                patch.size(), plain.yuv));
  ASSERT_TRUE(TheFrameDecoder().ApplyFrameBlockScaled(f, f, scaled.scratch, scaled.current, unusedA.current,
                                                      unusedB.current, scaled.block, patch.data(), patch.size(),
                                                      scaled.yuv));
  EXPECT_EQ(0, std::memcmp(plain.current.pixels, scaled.current.pixels, W * H * 3));
  EXPECT_EQ(plain.block.block.left, scaled.block.block.left);
  EXPECT_EQ(plain.block.block.right, scaled.block.block.right);
}

TEST_F(FrameDecoderTest, JpegBlocksDecodeThroughTheOutsideComponent) {
  zqcore::JpegComponent jpeg;
  ASSERT_EQ(jpeg.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
  std::vector<uint8_t> pic(8 * 8 * 3, 0);
  for (size_t i = 0; i < pic.size(); i += 3) pic[i + 2] = 200;  // red
  std::vector<uint8_t> coded(1 << 16);
  const size_t n = jpeg.Compress(pic.data(), 8, 8, ZQTJ_PF_BGR, coded.data(), coded.size());
  ASSERT_GT(n, 0u);
  coded.resize(n);
  // A header saying 16 bits does not matter: JPEG decodes to 24 bits.
  ASSERT_TRUE(Apply({16, 0, ZQ_COMPRESS_JPEG, 0, 4, 0, 11, 7}, coded));
  EXPECT_NEAR(Px(4, 0, 2), 200, 6);
  EXPECT_NEAR(Px(11, 7, 0), 0, 6);
  EXPECT_EQ(Px(3, 0, 2), 0) << "left of the block stays";
}

}  // namespace
