// Picture files: BMP to JPEG, the JPEG memory codec, fitting into a box,
// the bicubic resizer and the Magick++ functions.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture/jpeg_memory.h"
#include "core/picture/picture_convert.h"
#include "core/picture/picture_exports.h"
#include "plat/base/file_io.h"
#include "temp_dir.h"

namespace picture {
namespace {

TEST(FitSizeKeepAspect, Table) {
  struct Case {
    int32_t boxW, boxH, w, h, ow, oh;
  } cases[] = {
      {120, 90, 1280, 800, 120, 75}, {120, 90, 600, 900, 60, 90},  {120, 90, 100, 50, 100, 50},
      {120, 90, 1024, 768, 120, 90}, {120, 90, 120, 90, 120, 90},  {120, 90, 121, 10, 120, 9},
      {120, 90, 10, 91, 9, 90},
  };
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    FitSizeKeepAspect(c.boxW, c.boxH, c.w, c.h, w, h);
    EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
  }
}

TEST(BicubicResize, KernelWeightsSumToOneAndFlatPicturesStayFlat) {
  for (double d : {0.0, 0.25, 0.5, 0.9}) {
    double sum = 0;
    for (int m = -1; m <= 2; ++m) sum += BSplineKernel(m - d);
    EXPECT_NEAR(sum, 1.0, 1e-9) << d;
  }
  EXPECT_EQ(BSplineKernel(2.5), 0.0);
  std::vector<uint8_t> src(64 * 48 * 3);
  for (size_t i = 0; i < src.size(); i += 3) {
    src[i] = 10;
    src[i + 1] = 100;
    src[i + 2] = 200;
  }
  std::vector<uint8_t> dst(20 * 15 * 3);
  EXPECT_EQ(ResizePicture(src.data(), 64, 48, dst.data(), 20, 15), 2);
  for (size_t i = 0; i < dst.size(); i += 3) {
    ASSERT_NEAR(dst[i], 10, 1);
    ASSERT_NEAR(dst[i + 1], 100, 1);
    ASSERT_NEAR(dst[i + 2], 200, 1);
  }
  dst.resize(22 * 15 * 3);
  EXPECT_EQ(ResizePicture(src.data(), 64, 48, dst.data(), 22, 15), 1);  // 64 < 3 x 22
}

TEST(ConvertTo24Bit, Depths) {
  std::vector<uint8_t> out;
  const uint8_t p32[] = {1, 2, 3, 9, 4, 5, 6, 9};
  ASSERT_TRUE(ConvertTo24Bit(p32, sizeof p32, 2, 32, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  const uint8_t p16[] = {0x00, 0xF8, 0x1F, 0x00};
  ASSERT_TRUE(ConvertTo24Bit(p16, sizeof p16, 2, 16, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0xF8, 0xF8, 0, 0}));
  const uint8_t p8[] = {7, 200};
  ASSERT_TRUE(ConvertTo24Bit(p8, sizeof p8, 2, 8, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 7, 7, 200, 200, 200}));
  EXPECT_FALSE(ConvertTo24Bit(p8, 1, 2, 8, out));  // too short
}

// A BMP file of the given layout; pixels from f(x, y) with y counted from
// the top, as B, G, R.
struct BmpSpec {
  int32_t w = 64, h = 48;
  int bpp = 24;
  uint16_t planes = 1;
  uint32_t compression = 0;
  uint32_t offset = 54;
  bool topDown = false;
  int32_t sizeDelta = 0;  // added to the file size field
};

std::string MakeBmp(const BmpSpec& s, uint32_t (*f)(int, int)) {
  const size_t stride = (static_cast<size_t>(s.w) * s.bpp / 8 + 3) / 4 * 4;
  const uint32_t image = static_cast<uint32_t>(stride * s.h);
  std::string b(54 + image, '\0');
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, image + 54 + s.sizeDelta);
  put32(10, s.offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(s.w));
  put32(22, static_cast<uint32_t>(s.topDown ? -s.h : s.h));
  put16(26, s.planes);
  put16(28, static_cast<uint16_t>(s.bpp));
  put32(30, s.compression);
  put32(34, image);
  for (int32_t y = 0; y < s.h; ++y) {
    const int32_t fileRow = s.h - 1 - y;  // bottom-up
    for (int32_t x = 0; x < s.w; ++x) {
      const uint32_t c = f(x, y);
      uint8_t* p = reinterpret_cast<uint8_t*>(&b[54 + stride * fileRow + x * s.bpp / 8]);
      const uint8_t B = c & 0xFF, G = (c >> 8) & 0xFF, R = (c >> 16) & 0xFF;
      if (s.bpp == 24 || s.bpp == 32) {
        p[0] = B;
        p[1] = G;
        p[2] = R;
      } else if (s.bpp == 16) {
        const uint16_t v = static_cast<uint16_t>(((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3));
        std::memcpy(p, &v, 2);
      } else {
        p[0] = G;
      }
    }
  }
  return b;
}

// Left half red, right half blue; the top quarter green.
uint32_t Halves(int x, int y) {
  if (y < 12) return 0x00FF00;
  return x < 50 ? 0xFF0000 : 0x0000FF;
}

// Decodes a JPEG file; pixels bottom-up R, G, B.
bool ReadJpeg(const std::string& path, std::vector<uint8_t>& px, int32_t& w, int32_t& h) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  px.assign(64 << 20, 0);
  const size_t n = JpegDecodeFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size(), px.data(), px.size(), w, h);
  px.resize(n);
  return n > 0;
}

// R, G, B at (x, y from the top) of a bottom-up decoded picture.
std::array<int, 3> At(const std::vector<uint8_t>& px, int32_t w, int32_t h, int x, int y) {
  const uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST(BmpResize, AcceptsOnlyPlainBottomUpBmps) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    BmpSpec shape;
    int32_t expect;
  } cases[] = {
      {"24 bits", {}, 1},
      {"32 bits", {64, 48, 32}, 1},
      {"16 bits", {64, 48, 16}, 1},
      {"8 bits", {64, 48, 8}, 1},
      {"compressed", {64, 48, 24, 1, 1}, 0},
      {"palette offset", {64, 48, 8, 1, 0, 1078}, 0},
      {"top-down", {64, 48, 24, 1, 0, 54, true}, 0},
      {"two planes", {64, 48, 24, 2}, 0},
      {"wrong file size", {64, 48, 24, 1, 0, 54, false, 10}, 0},
      {"1 bit", {64, 48, 1}, 0},
  };
  for (const Case& c : cases) {
    const std::string bmp = dir.Write(std::string(c.name) + ".bmp", MakeBmp(c.shape, Halves));
    const std::string jpg = dir.File(std::string(c.name) + ".jpg");
    EXPECT_EQ(BmpResize(bmp.c_str(), jpg.c_str(), 32, 24), c.expect) << c.name;
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    EXPECT_EQ(ReadJpeg(jpg, px, w, h), c.expect == 1) << c.name;
    if (c.expect == 1) {
      EXPECT_EQ(w, 32);
      EXPECT_EQ(h, 24);
    }
  }
  // A file shorter than its header says.
  std::string cut = MakeBmp({}, Halves);
  cut.resize(cut.size() / 2);
  const std::string bmp = dir.Write("cut.bmp", cut);
  EXPECT_EQ(BmpResize(bmp.c_str(), dir.File("cut.jpg").c_str(), 32, 24), 0);
  EXPECT_EQ(BmpResize(dir.File("none.bmp").c_str(), dir.File("none.jpg").c_str(), 32, 24), 0);
}

TEST(BmpResize, RowPaddingIsSkipped) {
  testsupport::TempDir dir;
  BmpSpec s;
  s.w = 101;  // 303 bytes a row, one byte of padding
  s.h = 50;
  const std::string bmp = dir.Write("p.bmp", MakeBmp(s, Halves));
  const std::string jpg = dir.File("p.jpg");
  ASSERT_EQ(BmpResize(bmp.c_str(), jpg.c_str(), 101, 50), 1);
  std::vector<uint8_t> px;
  int32_t w, h;
  ASSERT_TRUE(ReadJpeg(jpg, px, w, h));
  // A sheared picture would drift across the red/blue edge row by row.
  for (int y : {14, 30, 49}) {
    auto left = At(px, w, h, 40, y), right = At(px, w, h, 60, y);
    EXPECT_GT(left[0], 200) << y;
    EXPECT_LT(left[2], 60) << y;
    EXPECT_GT(right[2], 200) << y;
    EXPECT_LT(right[0], 60) << y;
  }
  EXPECT_GT(At(px, w, h, 50, 3)[1], 200);  // green on top: not upside down
}

TEST(BmpResize, LargeCaptureToTheSlideSize) {
  testsupport::TempDir dir;
  BmpSpec s;
  s.w = 1024;
  s.h = 768;
  const std::string bmp = dir.Write("big.bmp", MakeBmp(s, [](int x, int y) -> uint32_t {
    return y < 192 ? 0x00FF00 : x < 512 ? 0xFF0000 : 0x0000FF;
  }));
  ASSERT_EQ(BmpResizeImage(bmp.c_str(), dir.File("big.jpg").c_str()), 1);
  std::vector<uint8_t> px;
  int32_t w, h;
  ASSERT_TRUE(ReadJpeg(dir.File("big.jpg"), px, w, h));
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 90);
  EXPECT_GT(At(px, w, h, 30, 60)[0], 200);
  EXPECT_GT(At(px, w, h, 90, 60)[2], 200);
  EXPECT_GT(At(px, w, h, 60, 5)[1], 200);
}

TEST(JpegMemory, RoundTripAndLimits) {
  const int32_t w = 5000, h = 3;  // wider than any fixed row buffer would take
  std::vector<uint8_t> bgr(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = 200;  // B
    bgr[i + 1] = 50;
    bgr[i + 2] = 10;
  }
  std::vector<uint8_t> jpg(1 << 20);
  const size_t n = JpegEncodeToMemory(bgr.data(), w, -h, jpg.data(), jpg.size(), 0);
  ASSERT_GT(n, 0u);
  std::vector<uint8_t> small(100);
  EXPECT_EQ(JpegEncodeToMemory(bgr.data(), w, -h, small.data(), small.size(), 90), 0u);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  int32_t dw = 0, dh = 0;
  EXPECT_EQ(JpegDecodeFromMemory(jpg.data(), n, rgb.data(), rgb.size() - 1, dw, dh), 0u);
  ASSERT_EQ(JpegDecodeFromMemory(jpg.data(), n, rgb.data(), rgb.size(), dw, dh), rgb.size());
  EXPECT_EQ(dw, w);
  EXPECT_EQ(dh, h);
  EXPECT_NEAR(rgb[0], 10, 8);  // R first on output
  EXPECT_NEAR(rgb[2], 200, 8);
  // Cut data finish without waiting for more; junk is refused.
  int32_t cw, ch;
  JpegDecodeFromMemory(jpg.data(), n / 2, rgb.data(), rgb.size(), cw, ch);
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(JpegDecodeFromMemory(junk, sizeof junk, rgb.data(), rgb.size(), cw, ch), 0u);
}

TEST(DrawImageToFit, WideSourceCentredOnBlackAsPng) {
  testsupport::TempDir dir;
  Magick::InitializeMagick(nullptr);
  const std::string target = dir.File("author.jpg");
  Magick::Image t(Magick::Geometry(400, 300), Magick::Color("white"));
  t.write(target);
  const std::string source = dir.File("photo.png");
  Magick::Image s(Magick::Geometry(1000, 500), Magick::Color("red"));
  s.write(source);
  DrawImageToFit(target.c_str(), source.c_str());
  Magick::Image out(target);
  EXPECT_EQ(out.magick(), "PNG");
  EXPECT_EQ(out.columns(), 400u);
  EXPECT_EQ(out.rows(), 300u);
  Magick::Blob blob;
  out.depth(8);
  out.magick("RGB");
  out.write(&blob);
  ASSERT_EQ(blob.length(), 400u * 300u * 3u);
  const auto* raw = static_cast<const uint8_t*>(blob.data());
  auto rgb = [&](int x, int y) {
    const uint8_t* p = raw + (static_cast<size_t>(y) * 400 + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(rgb(200, 20), (std::array<int, 3>{0, 0, 0}));   // band above
  EXPECT_EQ(rgb(200, 280), (std::array<int, 3>{0, 0, 0}));  // band below
  EXPECT_EQ(rgb(200, 150), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(rgb(200, 51)[0], 255);  // the picture starts at y = 50

  // A source that cannot be loaded leaves the target as it was.
  std::string before, after;
  ASSERT_TRUE(plat::ReadWholeFile(target, before));
  DrawImageToFit(target.c_str(), dir.File("missing.png").c_str());
  ASSERT_TRUE(plat::ReadWholeFile(target, after));
  EXPECT_EQ(before, after);
  EXPECT_EQ(FindEncoderByMime("image/png", nullptr), 4);
  EXPECT_EQ(FindEncoderByMime("image/PNG", nullptr), -1);
}

TEST(ResizeAndSharpen, StridesOfSourceAndDestination) {
  const int32_t sw = 40, sh = 30, dw = 20, dh = 15;
  std::vector<uint8_t> src(static_cast<size_t>(sw + 2) * 3 * sh, 0);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) src[(y * (sw + 2) + x) * 3] = 180;  // R
  // Packed destination: written in one piece.
  std::vector<uint8_t> packed(static_cast<size_t>(dw) * dh * 3, 7);
  ResizeAndSharpen(src.data(), sw, sh, (sw + 2) * 3, packed.data(), dw, dh, dw * 3, 0.4, 0.3, 0.5,
                   1);
  for (size_t i = 0; i < packed.size(); i += 3) {
    ASSERT_NEAR(packed[i], 180, 3);
    ASSERT_NEAR(packed[i + 1], 0, 3);
  }
  // Wider rows: the bytes between them stay as they were.
  const int32_t stride = dw * 3 + 5;
  std::vector<uint8_t> wide(static_cast<size_t>(stride) * dh, 0xAB);
  ResizeAndSharpen(src.data(), sw, sh, (sw + 2) * 3, wide.data(), dw, dh, stride, 0.4, 0.3, 0.5,
                   1);
  for (int32_t y = 0; y < dh; ++y) {
    EXPECT_NEAR(wide[y * stride], 180, 3);
    for (int32_t k = dw * 3; k < stride; ++k) ASSERT_EQ(wide[y * stride + k], 0xAB) << y;
  }
}

}  // namespace
}  // namespace picture
