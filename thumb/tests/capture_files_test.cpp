#include "thumb/capture_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cerrno>
#include <filesystem>

#include "core/picture/picture_exports.h"
#include "tests/support/temp_dir.h"

namespace {

using thumb::RgbPicture;

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Top half red, bottom half blue, the first column green.
RgbPicture TwoBands(int w, int h) {
  RgbPicture p;
  p.width = w;
  p.height = h;
  p.rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (x == 0) { px[0] = 0; px[1] = 255; px[2] = 0; }
      else if (y < h / 2) { px[0] = 255; px[1] = 0; px[2] = 0; }
      else { px[0] = 0; px[1] = 0; px[2] = 255; }
    }
  return p;
}

TEST(ThumbCapture, BitmapIsBottomUpBgrWithPaddedRows) {
  const RgbPicture pic = TwoBands(5, 4);  // 15 bytes a row, padded to 16
  const std::string bmp = thumb::EncodeBmp24(pic);
  ASSERT_EQ(bmp.size(), 54u + 16 * 4);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(Le32(bmp, 18), 5u);
  EXPECT_EQ(Le32(bmp, 22), 4u);
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24);
  EXPECT_EQ(Le32(bmp, 34), 16u * 4);
  // The first stored row is the picture's bottom row: blue, as B, G, R.
  const size_t row0 = 54;
  EXPECT_EQ(bmp.substr(row0 + 3, 3), std::string("\xff\x00\x00", 3));
  EXPECT_EQ(bmp.substr(row0, 3), std::string("\x00\xff\x00", 3));
  EXPECT_EQ(bmp[row0 + 15], '\0');  // padding
  const size_t lastRow = 54 + 16 * 3;
  EXPECT_EQ(bmp.substr(lastRow + 3, 3), std::string("\x00\x00\xff", 3));
}

TEST(ThumbCapture, TheCoreLibraryScalesTheBitmap) {
  testsupport::TempDir dir;
  const std::string bmp = dir.Write("page.bmp", thumb::EncodeBmp24(TwoBands(101, 60)));
  const std::string jpg = dir.File("page.jpg");
  ASSERT_EQ(BmpResize(bmp.c_str(), jpg.c_str(), 40, 30), 1);
  QImage out(QString::fromStdString(jpg));
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.size(), QSize(40, 30));
  const QColor top = out.pixelColor(30, 5), bottom = out.pixelColor(30, 25);
  EXPECT_GT(top.red(), 200);
  EXPECT_LT(top.blue(), 60);
  EXPECT_GT(bottom.blue(), 200);
  EXPECT_LT(bottom.red(), 60);
}

std::string PngBase64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

TEST(ThumbCapture, ScreenshotsDecodeToTheirPixels) {
  QImage image(7, 3, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  image.setPixelColor(6, 2, QColor(200, 100, 50));
  RgbPicture pic;
  ASSERT_TRUE(thumb::DecodeScreenshot(PngBase64(image), 100, pic));
  EXPECT_EQ(pic.width, 7);
  EXPECT_EQ(pic.height, 3);
  EXPECT_EQ(pic.rgb[0], 10);
  EXPECT_EQ(pic.rgb[1], 20);
  EXPECT_EQ(pic.rgb[2], 30);
  const size_t last = (2 * 7 + 6) * 3;
  EXPECT_EQ(pic.rgb[last], 200);
  EXPECT_EQ(pic.rgb[last + 1], 100);
  EXPECT_EQ(pic.rgb[last + 2], 50);
}

TEST(ThumbCapture, BadScreenshotsAreRefused) {
  QImage wide(120, 2, QImage::Format_RGB32);
  wide.fill(Qt::white);
  const std::string png = PngBase64(wide);
  RgbPicture pic;
  EXPECT_FALSE(thumb::DecodeScreenshot(png, 100, pic));  // larger than allowed
  EXPECT_TRUE(thumb::DecodeScreenshot(png, 120, pic));
  EXPECT_FALSE(thumb::DecodeScreenshot("not base64 at all!", 100, pic));
  EXPECT_FALSE(thumb::DecodeScreenshot(QByteArray("GIF89a....").toBase64().toStdString(), 100, pic));
  EXPECT_FALSE(thumb::DecodeScreenshot(png.substr(0, png.size() / 2), 120, pic));  // cut short
  EXPECT_FALSE(thumb::DecodeScreenshot("", 100, pic));
}

TEST(ThumbCapture, IntermediateBitmapNeverTakesThePicturesPlace) {
  struct Case {
    const char* saveas;
    const char* bmp;
  } cases[] = {
      {"/t/slides/1.jpg", "/t/slides/1.bmp"},
      {"/t/slides/1.JPG", "/t/slides/1.bmp"},
      {"/t/a.jpg.jpg", "/t/a.bmp.bmp"},
      {"/t/pics.jpg/x.jpg", "/t/pics.jpg/x.bmp"},  // the folder keeps its name
      {"/t/x.jpeg", "/t/x.jpeg.bmp"},
      {"/t/x.png", "/t/x.png.bmp"},
      {"thumb", "thumb.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(thumb::IntermediateBmpPath(c.saveas), c.bmp) << c.saveas;
}

TEST(ThumbCapture, NewFilesNeverOverwriteOnes) {
  testsupport::TempDir dir;
  const std::string mine = dir.Write("a.bmp", "the user's own picture");
  std::string written;
  ASSERT_EQ(thumb::WriteNewFile(mine, "capture", &written), 0);
  EXPECT_NE(written, mine);
  EXPECT_EQ(std::filesystem::path(written).parent_path(), std::filesystem::path(mine).parent_path());
  EXPECT_EQ(dir.Read("a.bmp"), "the user's own picture");
  EXPECT_EQ(dir.Read(std::filesystem::path(written).filename().string()), "capture");

  ASSERT_EQ(thumb::WriteNewFile(dir.File("b.bmp"), "fresh", &written), 0);
  EXPECT_EQ(written, dir.File("b.bmp"));
  EXPECT_EQ(thumb::WriteNewFile(dir.File("no/such/folder.bmp"), "x", &written), ENOENT);
}

}  // namespace
