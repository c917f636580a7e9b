// The index reader, the picture operations and the pieces of the MP4
// picture composition that the movie tests cannot single out.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "convert/media_index.h"
#include "convert/mp4_compose.h"
#include "convert/optimize_exports.h"
#include "convert/picture_ops.h"
#include "media_builder.h"
#include "temp_dir.h"

namespace {

using namespace convert;

BlockPicture Picture(std::vector<uint8_t>& buf, int w, int h) {
  BlockPicture p{0, {}, buf.data(), buf.size()};
  SetRect(p, 0, 0, w - 1, h - 1);
  return p;
}

TEST(MediaIndexTest, SentinelFollowsTheLastEntry) {
  testsupport::TempDir dir;
  for (int n : {3, 200, 201}) {
    zqtest::MediaBuilder b(64, 48);
    for (int i = 0; i < n; ++i) b.KeyFrame(i * 64);
    const std::string path = dir.File("m" + std::to_string(n) + ".zq");
    ASSERT_TRUE(b.WriteTo(path));
    zq::StdFile f(path.c_str(), "rb");
    auto m = LoadMediaIndex(f.get());
    ASSERT_TRUE(m) << n;
    ASSERT_EQ(m->count(), n);
    EXPECT_EQ(m->entries[n - 1].timeMs, static_cast<uint32_t>((n - 1) * 64));
    EXPECT_EQ(m->entries[n].timeMs, m->header().durationMs) << n;
    EXPECT_EQ(m->entries[n].offset, static_cast<uint32_t>(m->header().endOfData)) << n;
    EXPECT_EQ(zq::Tell(f.get()), 4096);
  }
}

TEST(MediaIndexTest, MaxPictureSizeAndFrameCount) {
  testsupport::TempDir dir;
  zqtest::MediaBuilder b(1024, 768);
  b.KeyFrame(0).Audio(0).KeyFrame(64);
  b.index()[1].width = 800;
  b.index()[1].height = 900;
  const std::string mixed = dir.File("mixed.zq");
  ASSERT_TRUE(b.WriteTo(mixed));
  int32_t w = 0, h = 0;
  EXPECT_EQ(GetMaxPictureSize(mixed.c_str(), &w, &h), 2);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 900);
  EXPECT_EQ(GetFrameCount(mixed.c_str()), 2);

  zqtest::MediaBuilder a(64, 48);
  a.Audio(0).Audio(64).Audio(128);
  const std::string audioOnly = dir.File("audio.zq");
  ASSERT_TRUE(a.WriteTo(audioOnly));
  EXPECT_EQ(GetFrameCount(audioOnly.c_str()), 0);
  EXPECT_EQ(GetFrameCount(dir.File("none.zq").c_str()), -1);
  EXPECT_EQ(GetMaxPictureSize(dir.File("none.zq").c_str(), &w, &h), -1);
  EXPECT_EQ(getZqDuration(audioOnly.c_str()), 128);
}

TEST(PictureOpsTest, ResizeGivesTheTargetRegion) {
  std::vector<uint8_t> src(1024 * 768 * 3), dst(1024 * 768 * 3);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  BlockPicture s = Picture(src, 1024, 768), d = Picture(dst, 1024, 768);
  ASSERT_TRUE(ResizePictureRegion(d, s, 640, 480));
  EXPECT_EQ(d.block.left, 0);
  EXPECT_EQ(d.block.top, 0);
  EXPECT_EQ(d.block.right, 639);
  EXPECT_EQ(d.block.bottom, 479);

  // Same size: every pixel unchanged.
  d = Picture(dst, 1024, 768);
  ASSERT_TRUE(ResizePictureRegion(d, s, 1024, 768));
  EXPECT_EQ(0, std::memcmp(dst.data(), src.data(), src.size()));

  // A region: the changed area grows by a pixel before and two after.
  std::vector<uint8_t> region(src.size());
  BlockPicture r{0, {}, region.data(), region.size()};
  SetRect(r, 100, 200, 199, 299);
  ASSERT_TRUE(ResizePictureRegion(r, s, 512, 384));
  EXPECT_EQ(r.block.left, 49);
  EXPECT_EQ(r.block.top, 99);
  EXPECT_EQ(r.block.right, 101);
  EXPECT_EQ(r.block.bottom, 151);
  // Its first pixel is source pixel (98, 198) exactly.
  EXPECT_EQ(0, std::memcmp(region.data(), &src[(198 * 1024 + 98) * 3], 3));
}

TEST(PictureOpsTest, FlipTwiceGivesThePictureBack) {
  std::vector<uint8_t> buf(5 * 3 * 3);
  std::iota(buf.begin(), buf.end(), 0);
  const std::vector<uint8_t> was = buf;
  BlockPicture p = Picture(buf, 5, 3);
  FlipPictureRows(p, 24);
  EXPECT_EQ(0, std::memcmp(buf.data(), &was[2 * 15], 15));
  FlipPictureRows(p, 24);
  EXPECT_EQ(buf, was);
}

TEST(PictureOpsTest, RunsAProgramWithoutAShell) {
  testsupport::TempDir dir;
  int code = 0;
  // The argument reaches the program as it is: no shell expands it.
  ASSERT_EQ(RunProgramHidden({"sh", "-c", "test \"$0\" = '$HOME;x' && exit 3", "$HOME;x"}, dir.path(), &code), 1);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(RunProgramHidden({dir.File("no-such-program")}, dir.path(), &code), 0);
}

TEST(CompositionTest, FittingModeByHeaderSize) {
  struct Case {
    int w, h, W, H, mode;
  } cases[] = {
      {1024, 768, 1024, 768, 0},
      {1026, 770, 1024, 768, 2},   // cropped
      {1028, 768, 1024, 768, 1},   // scaled
      {1023, 768, 1024, 768, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseFittingMode(c.w, c.h, c.W, c.H), c.mode) << c.w << "x" << c.h;
}

TEST(CompositionTest, CursorIsClippedAndWhiteIsTransparent) {
  const int W = 8, H = 4;
  // A 3 x 2 cursor, padded rows of 12 bytes; its second pixel is white.
  std::vector<uint8_t> cursor(12 * 2, 9);
  std::memset(&cursor[3], 0xFF, 3);
  struct Case {
    int x, y, drawn;
  } cases[] = {{-1, 0, 0}, {0, 0, 5}, {6, 0, 3}, {0, 3, 2}, {2, -1, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pic(W * H * 3, 1);
    DrawCursorPicture(3, 2, 12, c.x, c.y, cursor.data(), pic.data(), W, H);
    int drawn = 0;
    for (size_t i = 0; i < pic.size(); i += 3) drawn += pic[i] == 9;
    EXPECT_EQ(drawn, c.drawn) << c.x << "," << c.y;
    EXPECT_EQ(std::count(pic.begin(), pic.end(), 0xFF), 0);
  }
}

// The cursor is top row first; the picture it is drawn into (the decoder's
// and the encoder's) bottom row first.
TEST(CompositionTest, CursorTopRowLandsAtItsRowFromTheTop) {
  const int W = 5, H = 4;
  // 1 x 2: the top pixel 10, 20, 30 and the bottom one 40, 50, 60; rows of 4 bytes.
  const std::vector<uint8_t> cursor = {10, 20, 30, 0, 40, 50, 60, 0};
  struct Case {
    int x, y;
  } cases[] = {{0, 0}, {2, 1}, {4, 2}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pic(W * H * 3, 1);
    DrawCursorPicture(1, 2, 4, c.x, c.y, cursor.data(), pic.data(), W, H);
    const uint8_t* top = &pic[((H - 1 - c.y) * W + c.x) * 3];
    const uint8_t* below = &pic[((H - 2 - c.y) * W + c.x) * 3];
    EXPECT_EQ(std::vector<uint8_t>(top, top + 3), (std::vector<uint8_t>{10, 20, 30})) << c.x << "," << c.y;
    EXPECT_EQ(std::vector<uint8_t>(below, below + 3), (std::vector<uint8_t>{40, 50, 60})) << c.x << "," << c.y;
    EXPECT_EQ(std::count(pic.begin(), pic.end(), 1), W * H * 3 - 6) << c.x << "," << c.y;
  }
}

TEST(CompositionTest, VideoAreaSettingAndMinimumCameraSize) {
  EXPECT_EQ(SetVideoAreaInMp4(160, 120, 0, 480), 0);
  EXPECT_EQ(GetVideoArea().enabled, 1);
  SetVideoAreaInWmv(0, 0, 0, 0);
  EXPECT_EQ(GetVideoArea().enabled, 0);
  ResetVideoArea();

  testsupport::TempDir dir;
  zqtest::MediaBuilder b(64, 48);
  for (uint8_t code : {4, 2, 4}) b.SetCameraCode(code).KeyFrame(b.index().size() * 64);
  const std::string cam = dir.File("cam.zq");
  ASSERT_TRUE(b.WriteTo(cam));
  zqtest::MediaBuilder plain(64, 48);
  plain.KeyFrame(0);
  const std::string none = dir.File("plain.zq");
  ASSERT_TRUE(plain.WriteTo(none));
  struct Case {
    std::string path;
    int result, w, h;
  } cases[] = {{cam, 1, 240, 180}, {none, 0, 0, 0}, {dir.File("missing.zq"), -1, 0, 0}};
  for (const Case& c : cases) {
    int32_t w = 7, h = 7;
    EXPECT_EQ(GetVideoMinDim(c.path.c_str(), &w, &h), c.result) << c.path;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST(CompositionTest, CursorLookAheadWithinHalfASecond) {
  testsupport::TempDir dir;
  struct Case {
    uint32_t next;
    bool pictureNext, found;
  } cases[] = {
      {400, true, true}, {500, true, true}, {600, true, false},
      // A move within the half second is passed over; a later one ends the search.
      {300, false, true}, {600, false, false},
  };
  for (const Case& c : cases) {
    zqtest::MediaBuilder b(64, 48);
    b.Audio(100).Audio(164);
    if (c.pictureNext) b.CursorPicRef(c.next, 1);
    else b.Cursor(c.next, 5, 5);
    b.HiddenCursor(c.next + 10);
    const std::string path = dir.File("ahead.zq");
    ASSERT_TRUE(b.WriteTo(path));
    zq::StdFile f(path.c_str(), "rb");
    const int64_t size = zq::FileSize(f.get());
    EXPECT_EQ(FindCursorPictureAhead({f.get(), 4096, static_cast<uint64_t>(size)}, 0), c.found) << c.next;
  }
}

}  // namespace
