// The SWF writer loaded as the export loads it, judged by our reader and
// by ffprobe.
#include "ext/zq2swf/zq2swf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "plat/base/dynlib.h"
#include "swf_reader.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
  plat::DynLib lib;
  SwfInitFlashFn init = nullptr;
  SwfInsertMp3Fn mp3 = nullptr;
  SwfInsertCursorFn cursor = nullptr;
  SwfInsertBlockFn block = nullptr;
  SwfEndFlashFn end = nullptr;
  bool Load() {
    return lib.Load(zq2swf::kLibraryName) == plat::BindStatus::Ok &&
           lib.Bind(zq2swf::kInitFlash, init) == plat::BindStatus::Ok &&
           lib.Bind(zq2swf::kInsertMp3, mp3) == plat::BindStatus::Ok &&
           lib.Bind(zq2swf::kInsertCursor, cursor) == plat::BindStatus::Ok &&
           lib.Bind(zq2swf::kInsertBlock, block) == plat::BindStatus::Ok &&
           lib.Bind(zq2swf::kEndFlash, end) == plat::BindStatus::Ok;
  }
};

// A picture: R, G, B top row first, from a function of the position.
template <typename F>
std::vector<uint8_t> Make(int w, int h, F f) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f(x, y, &p[(static_cast<size_t>(y) * w + x) * 3]);
  return p;
}

// As the export writes them: bottom-up rows, B, G, R, width a multiple of 4.
std::string WriteBmp(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t pixels = static_cast<uint32_t>(w * h * 3), size = pixels + 54, offset = 54, info = 40;
  const uint16_t planes = 1, bits = 24;
  const uint32_t zero = 0;
  f.write("BM", 2);
  f.write(reinterpret_cast<const char*>(&size), 4);
  f.write(reinterpret_cast<const char*>(&zero), 4);
  f.write(reinterpret_cast<const char*>(&offset), 4);
  f.write(reinterpret_cast<const char*>(&info), 4);
  f.write(reinterpret_cast<const char*>(&w), 4);
  f.write(reinterpret_cast<const char*>(&h), 4);
  f.write(reinterpret_cast<const char*>(&planes), 2);
  f.write(reinterpret_cast<const char*>(&bits), 2);
  f.write(reinterpret_cast<const char*>(&zero), 4);
  f.write(reinterpret_cast<const char*>(&pixels), 4);
  for (int i = 0; i < 4; ++i) f.write(reinterpret_cast<const char*>(&zero), 4);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const char bgr[3] = {static_cast<char>(s[2]), static_cast<char>(s[1]), static_cast<char>(s[0])};
      f.write(bgr, 3);
    }
  return path;
}

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) ::pclose(p);
  return out;
}

const uint8_t* Px(const std::vector<uint8_t>& p, int w, int x, int y) { return &p[(static_cast<size_t>(y) * w + x) * 3]; }

TEST(Zq2SwfTest, PicturesCursorAndSoundWhereInserted) {
  testsupport::TempDir dir;
  Writer w;
  ASSERT_TRUE(w.Load());
  const int W = 64, H = 40;
  const auto full = Make(W, H, [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 6), p[2] = 90;
  });
  const auto small = Make(8, 6, [](int, int, uint8_t* p) { p[0] = 10, p[1] = 220, p[2] = 30; });
  // The cursor: a red square with a white (clear) border.
  const auto cur = Make(4, 4, [](int x, int y, uint8_t* p) {
    const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
    p[0] = 255, p[1] = edge ? 255 : 0, p[2] = edge ? 255 : 0;
  });
  const std::string mp3 = dir.File("s.mp3");
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i sine=f=440:d=2:r=22050 -ac 1 -c:a libmp3lame "
                         "-b:a 32k '" + mp3 + "'").c_str()),
            0);
  const std::string movie = dir.File("m.swf");
  ASSERT_EQ(w.init(movie.c_str(), W, H), 1);
  ASSERT_EQ(w.mp3(mp3.c_str(), 10), 1);
  ASSERT_EQ(w.cursor(WriteBmp(dir.File("c.bmp"), 4, 4, cur).c_str()), 1);
  ASSERT_EQ(w.block(WriteBmp(dir.File("f.bmp"), W, H, full).c_str(), 0, 0, 0, 0), 1);
  ASSERT_EQ(w.block(nullptr, -1, 3, 20, 10), 1);
  ASSERT_EQ(w.block(WriteBmp(dir.File("b.bmp"), 8, 6, small).c_str(), 1, 10, 40, 4), 1);
  ASSERT_EQ(w.block(nullptr, -1, 15, 50, 30), 1);
  ASSERT_EQ(w.block(nullptr, -1, 1000000, 0, 0), 1);  // past the end: dropped
  ASSERT_EQ(w.end(), 1);
  EXPECT_FALSE(fs::exists(movie + ".part"));

  const swftest::Movie m = swftest::ReadMovie(movie);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.width, W);
  EXPECT_EQ(m.height, H);
  EXPECT_EQ(m.rate, 20);
  // The sound decides the length: 2 s at 20 frames a second.
  EXPECT_NEAR(m.frameCount, 40, 3);  // with the MP3 encoder's delay and padding
  EXPECT_EQ(static_cast<int>(m.frames.size()), m.frameCount);
  EXPECT_EQ(m.soundFormat, 2);
  EXPECT_EQ(m.soundRate, 2);
  // All of the MP3's frames: 2 s and the encoder's delay and padding.
  EXPECT_NEAR(static_cast<double>(m.soundSamples), 2 * 22050, 2500);

  // Frame 0: the full picture as it was; 5: the cursor at (20, 10); 12: the
  // block at (40, 4); 20: the cursor at (50, 30).
  EXPECT_EQ(swftest::Render(m, 0), full);
  const auto f5 = swftest::Render(m, 5);
  EXPECT_EQ(Px(f5, W, 21, 11)[0], 255);
  EXPECT_EQ(Px(f5, W, 21, 11)[1], 0);
  EXPECT_EQ(std::memcmp(Px(f5, W, 20, 10), Px(full, W, 20, 10), 3), 0) << "white is clear";
  const auto f12 = swftest::Render(m, 12);
  EXPECT_EQ(Px(f12, W, 43, 6)[1], 220);
  EXPECT_EQ(std::memcmp(Px(f12, W, 39, 6), Px(full, W, 39, 6), 3), 0);
  const auto f20 = swftest::Render(m, 20);
  EXPECT_EQ(Px(f20, W, 51, 31)[0], 255);
  EXPECT_EQ(std::memcmp(Px(f20, W, 21, 11), Px(full, W, 21, 11), 3), 0) << "the cursor moved away";

  // ffprobe reads the movie: the bitmaps as video of the movie's size, the MP3 stream.
  const std::string probe = "ffprobe -v error -of default=nw=1:nk=1 ";
  EXPECT_EQ(RunCommand(probe + "-select_streams a:0 -show_entries stream=codec_name,sample_rate '" + movie + "'"),
            "mp3\n22050\n");
  EXPECT_EQ(RunCommand(probe + "-select_streams v:0 -show_entries stream=width,height '" + movie + "'"), "64\n40\n");
}

TEST(Zq2SwfTest, RefusalsLeaveNoMovie) {
  testsupport::TempDir dir;
  Writer w;
  ASSERT_TRUE(w.Load());
  EXPECT_EQ(w.end(), 0);  // nothing started
  EXPECT_EQ(w.block(nullptr, -1, 0, 0, 0), 0);
  EXPECT_EQ(w.init(dir.File("no/such/m.swf").c_str(), 64, 40), 0);
  const std::string movie = dir.File("m.swf");
  ASSERT_EQ(w.init(movie.c_str(), 64, 40), 1);
  const std::string text = dir.Write("t.bmp", "not a picture");
  EXPECT_EQ(w.block(text.c_str(), 0, 0, 0, 0), 0);
  EXPECT_EQ(w.mp3(text.c_str(), 10), 0);
  EXPECT_EQ(w.block(dir.File("none.bmp").c_str(), 0, 0, 0, 0), 0);
  // A cut picture file.
  const auto pic = Make(8, 8, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 7; });
  const std::string bmp = WriteBmp(dir.File("p.bmp"), 8, 8, pic);
  fs::resize_file(bmp, 100);
  EXPECT_EQ(w.block(bmp.c_str(), 0, 0, 0, 0), 0);
  // A movie may still be finished, and then replaced by the next.
  ASSERT_EQ(w.block(WriteBmp(dir.File("q.bmp"), 8, 8, pic).c_str(), 0, 2, 0, 0), 1);
  ASSERT_EQ(w.end(), 1);
  const swftest::Movie m = swftest::ReadMovie(movie);
  EXPECT_EQ(m.error, "");
  EXPECT_EQ(m.frameCount, 3);
  EXPECT_EQ(w.end(), 0);
}

}  // namespace
