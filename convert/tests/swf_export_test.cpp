// The SWF export read back by our own SWF reader and by ffprobe.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "convert/swf_exports.h"
#include "convert/swf_pictures.h"
#include "core/format/record_reader.h"
#include "core/picture/jpeg_memory.h"
#include "export_job.h"
#include "ext/zq2swf/zq2swf.h"
#include "media_builder.h"
#include "recording_fixture.h"
#include "swf_reader.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

// The recording's picture as the movie shows it: R, G, B, top row first.
std::vector<uint8_t> TopRgb(const std::vector<uint8_t>& bgrBottomUp, int w, int h) {
  std::vector<uint8_t> out(bgrBottomUp.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &bgrBottomUp[(static_cast<size_t>(h - 1 - y) * w + x) * 3];
      uint8_t* d = &out[(static_cast<size_t>(y) * w + x) * 3];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return out;
}

// A 4 x 4 cursor picture, 24-bit BMP: blue.
std::string WriteCursorBmp(const std::string& path) {
  uint8_t h[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
  put32(2, 54 + 48);
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  h[26] = 1;
  h[28] = 24;
  std::string data(reinterpret_cast<char*>(h), sizeof h);
  for (int i = 0; i < 16; ++i) data += std::string("\xFF\x00\x00", 3);
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) n += std::memcmp(&a[i], &b[i], 3) != 0;
  return n;
}

class SwfExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cursor = WriteCursorBmp(dir.File("cursor.bmp"));
    target = dir.File("movie.swf");
    // The job's temporary folders go here, where the test can see them.
    temp = dir.File("tmp");
    fs::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TMPDIR"); }
  testsupport::TempDir dir;
  std::string cursor, target, temp;
};

TEST_F(SwfExportTest, MovieHoldsThePicturesTheCursorAndTheSound) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 2000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2Swf(media.c_str(), target.c_str(), cursor.c_str()), 1);
  const std::vector<int32_t> seen = PollUntilEnd(Zq2SwfFrameTime);
  ASSERT_EQ(seen.back(), convert::kJobEnded);
  EXPECT_GE(Zq2SwfAudioTime(), 1900);

  const swftest::Movie m = swftest::ReadMovie(target);
  ASSERT_EQ(m.error, "");
  const int W = shape.width, H = shape.height;
  EXPECT_EQ(m.width, W);
  EXPECT_EQ(m.height, H);
  EXPECT_EQ(m.rate, 20);
  EXPECT_NEAR(m.frameCount, 40, 3);  // the sound's length, with the MP3 encoder's delay and padding
  EXPECT_EQ(m.soundFormat, 2);
  EXPECT_NEAR(static_cast<double>(m.soundSamples), 2 * 22050, 2500);

  // The first bitmap is the recording's first picture, and frame 0 shows it.
  const std::vector<uint8_t> first = TopRgb(ScreenAt(W, H, 0), W, H);
  ASSERT_FALSE(m.bitmaps.empty());
  const swftest::Bitmap& b = m.bitmaps.begin()->second;
  ASSERT_EQ(b.width, W);
  ASSERT_EQ(b.height, H);
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < b.argb.size(); i += 4) rgb.insert(rgb.end(), &b.argb[i + 1], &b.argb[i + 4]);
  EXPECT_EQ(rgb, first);
  EXPECT_LE(Differing(swftest::Render(m, 0), first), 16) << "frame 0: the picture and the cursor";
  // Later frames: the latest screen update, the cursor somewhere on it.
  for (const auto& [frame, update] : {std::pair{15, 575u}, {30, 1075u}, {38, 1575u}}) {
    const auto shown = swftest::Render(m, frame);
    EXPECT_LE(Differing(shown, TopRgb(ScreenAt(W, H, update), W, H)), 16) << "frame " << frame;
    EXPECT_GT(Differing(shown, TopRgb(ScreenAt(W, H, update), W, H)), 0) << "the cursor, frame " << frame;
  }

  EXPECT_EQ(Probe(target, "stream=codec_name,sample_rate", "a:0"), "mp3\n22050\n");
  // ffprobe reads the bitmaps as the video's pictures and gives the movie's
  // rate; the frame count it does not report, our reader checks it above.
  EXPECT_EQ(Probe(target, "stream=width,height,r_frame_rate", "v:0"), "320\n240\n20/1\n");
  EXPECT_TRUE(fs::is_empty(temp)) << "the job's temporary folder is removed";
}

TEST_F(SwfExportTest, LimitsShrinkThePictures) {
  const std::string media = dir.File("media.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 1000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2SwfEx(media.c_str(), target.c_str(), cursor.c_str(), 160, 100), 1);
  ASSERT_EQ(PollUntilEnd(Zq2SwfFrameTime).back(), convert::kJobEnded);
  const swftest::Movie m = swftest::ReadMovie(target);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.width, 160);
  EXPECT_EQ(m.height, 100);
  ASSERT_FALSE(m.bitmaps.empty());
  EXPECT_EQ(m.bitmaps.begin()->second.width, 160);
  EXPECT_EQ(m.bitmaps.begin()->second.height, 100);
}

TEST_F(SwfExportTest, FailuresAndStopsLeaveNoMovie) {
  ASSERT_EQ(Zq2Swf(dir.File("none.zq").c_str(), target.c_str(), cursor.c_str()), 1);
  EXPECT_EQ(PollUntilEnd(Zq2SwfFrameTime).back(), convert::kJobFailed);
  EXPECT_FALSE(fs::exists(target));

  const std::string media = dir.File("long.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 30000;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2Swf(media.c_str(), target.c_str(), cursor.c_str()), 1);
  while (Zq2SwfFrameTime() == 0 && Zq2SwfAudioTime() < 1000)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(StopZq2Swf(), 1);
  EXPECT_EQ(Zq2SwfFrameTime(), convert::kJobEnded);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target + ".part"));
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace

namespace {

using namespace convtest;
namespace fs = std::filesystem;

// Key frames of 318 x 240 at 0 and 1000 ms, one of 200 x 150 at 2000: the
// movie is 320 wide, so the background lies under the first picture and
// covers the old picture at the change of size, and nowhere else.
TEST_F(SwfExportTest, BackgroundOnlyWhereTheSegmentSizeChanges) {
  zqtest::MediaBuilder b(318, 240);
  for (uint32_t t = 0; t <= 2500; t += 64) b.Audio(t);
  b.KeyFrame(0).KeyFrame(1000).KeyFrame(2000);
  std::string bytes = b.Build();
  // The third key frame and its entry become 200 x 150.
  ZQ_Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  ASSERT_EQ(h.indexCount, 3);
  zq::RecordReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zq::kHeaderSize);
  for (zq::RecordInfo info; r.Next(info);)
    if (info.tag == FRAME && info.timeMs == 2000) {
      ScreenBlock sb;
      std::memcpy(&sb, bytes.data() + info.offset + zq::kRecordHeadSize, sizeof sb);
      sb.right = 199;
      sb.bottom = 149;
      std::memcpy(bytes.data() + info.offset + zq::kRecordHeadSize, &sb, sizeof sb);
    }
  h.index[2].width = 200;
  h.index[2].height = 150;
  std::memcpy(bytes.data(), &h, sizeof h);
  const std::string media = dir.Write("sizes.zq", bytes);

  ASSERT_EQ(Zq2Swf(media.c_str(), target.c_str(), cursor.c_str()), 1);
  ASSERT_EQ(PollUntilEnd(Zq2SwfFrameTime).back(), convert::kJobEnded);
  const swftest::Movie m = swftest::ReadMovie(target);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.width, 320);
  EXPECT_EQ(m.height, 240);
  // The builder's blocks carry no picture: every bitmap is a background.
  int backgrounds = 0;
  for (const auto& [id, bitmap] : m.bitmaps)
    backgrounds += bitmap.width == m.width && bitmap.height == m.height;
  EXPECT_EQ(backgrounds, 2);
}

// The ids of a movie of the longest length a movie can have, with the screen
// changing in every frame: they last to its end, and the depths are freed
// by a whole picture before they run out.
TEST(SwfPictureBudgetTest, IdsLastToTheEndOfTheLongestMovie) {
  struct Case {
    int frames;
    bool everyFrame;  // every frame's change gets its picture
  } cases[] = {{2000, true}, {30000, true}, {zq2swf::kMaxFrames, false}};
  for (const Case& c : cases) {
    const int ids = 65500;
    convert::SwfPictureBudget budget(ids, c.frames);
    int pictures = 0, lastFrame = -1, covers = 0;
    for (int f = 0; f < c.frames; ++f) {
      if (budget.Due(f)) {
        if (budget.NeedsCover()) {
          ++covers;
          budget.Take(320);
          budget.Spend(true);
        } else {
          const convert::SwfArea a = budget.Take(320);
          EXPECT_EQ(a.left % 4, 0);
          EXPECT_EQ((a.right - a.left + 1) % 4, 0);
          EXPECT_LT(a.right, 320);
        }
        ++pictures;
        lastFrame = f;
      }
      budget.Add({f, 5, 7, 10 + f % 300, 20, false});
    }
    EXPECT_GE(budget.idsLeft(), 0) << c.frames;
    EXPECT_LE(pictures + covers, ids / 2) << c.frames;
    EXPECT_GT(lastFrame, c.frames - 10) << c.frames << ": pictures go on to the end";
    if (c.everyFrame) {
      EXPECT_EQ(pictures, c.frames - 1) << c.frames;
    }
    if (c.frames > convert::SwfPictureBudget::kDepthsPerCover) {
      EXPECT_GT(covers, 0) << c.frames;
    }
  }
}

}  // namespace

namespace {

// A JPEG bitmap decoded into A, R, G, B, top row first, as a player shows it.
void DecodeJpegBitmaps(swftest::Movie& m) {
  for (auto& [id, b] : m.bitmaps) {
    if (b.jpeg.empty()) continue;
    std::vector<uint8_t> rgb(static_cast<size_t>(b.width) * b.height * 3);
    int32_t w = 0, h = 0;
    ASSERT_EQ(picture::JpegDecodeFromMemory(b.jpeg.data(), b.jpeg.size(), rgb.data(), rgb.size(), w, h), rgb.size());
    ASSERT_EQ(w, b.width);
    b.argb.assign(rgb.size() / 3 * 4, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(&b.argb[(static_cast<size_t>(y) * w + x) * 4 + 1],
                    &rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3], 3);
  }
}

TEST_F(SwfExportTest, JpegBlocksStayJpeg) {
  const std::string media = dir.File("jpeg.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = 2000;
  shape.jpeg = true;
  ASSERT_TRUE(WriteRecording(media, shape));
  ASSERT_EQ(Zq2Swf(media.c_str(), target.c_str(), cursor.c_str()), 1);
  ASSERT_EQ(PollUntilEnd(Zq2SwfFrameTime).back(), convert::kJobEnded);
  swftest::Movie m = swftest::ReadMovie(target);
  ASSERT_EQ(m.error, "");
  int jpegs = 0, lossless = 0;
  for (const auto& [id, b] : m.bitmaps) (b.jpeg.empty() ? lossless : jpegs) += b.alpha ? 0 : 1;
  EXPECT_GT(jpegs, 0);
  EXPECT_EQ(lossless, 0) << "only the cursor is lossless";
  ASSERT_NO_FATAL_FAILURE(DecodeJpegBitmaps(m));
  const int W = shape.width, H = shape.height;
  for (const auto& [frame, update] : {std::pair{0, 0u}, {15, 575u}, {38, 1575u}}) {
    const std::vector<uint8_t> want = TopRgb(ScreenAt(W, H, update), W, H);
    const std::vector<uint8_t> shown = swftest::Render(m, frame);
    ASSERT_EQ(shown.size(), want.size());
    EXPECT_GT(Psnr(shown.data(), want.data(), want.size()), 28.0) << "frame " << frame;
  }
}

}  // namespace
