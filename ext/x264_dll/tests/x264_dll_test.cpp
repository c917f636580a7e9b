// The H.264 component in its callers' order: options after open, pictures
// bottom row first, the raw stream read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ext/x264_dll/x264_dll.h"
#include "plat/base/dynlib.h"
#include "plat/base/text.h"
#include "temp_dir.h"

namespace {

using namespace x264dll;

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

struct Component {
  plat::DynLib lib;
  X264SetOptionsFn options = nullptr;
  X264OpenFn open = nullptr;
  X264SetOutputFn output = nullptr;
  X264SetupFn setup = nullptr;
  X264EncodeFrameFn encode = nullptr;
  X264CloseFn close = nullptr;
  Component() {
    EXPECT_EQ(lib.Load(kLibraryName), plat::BindStatus::Ok);
    lib.Bind(EntryOf(1), options);
    lib.Bind(EntryOf(2), open);
    lib.Bind(EntryOf(3), output);
    lib.Bind(EntryOf(4), setup);
    lib.Bind(EntryOf(5), encode);
    lib.Bind(EntryOf(6), close);
  }
};

TEST(X264DllTest, StreamKeepsSizeProfileAndRowOrder) {
  testsupport::TempDir dir;
  Component c;
  ASSERT_TRUE(c.close);
  const int W = 64, H = 48;
  const std::string path = dir.File("media.x264");
  ASSERT_EQ(c.open(W, H, 1, 1, 20.0), kOk);
  ASSERT_EQ(c.output(plat::Utf8ToUtf16(path).c_str()), kOk);
  ASSERT_EQ(c.setup(0), kOk);
  ASSERT_EQ(c.options("--profile baseline --level 3 --trellis 2 --deblock 0:0 --partitions p8x8,b8x8,i8x8,i4x4 "
                      "--me umh --qpmin 26 --qpmax 26 --keyint 120"),
            kOk);
  // Stored rows from the bottom: the first rows stored are blue, the last red.
  std::vector<uint8_t> pic(W * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &pic[(y * W + x) * 3];
      p[0] = y < H / 2 ? 220 : 20;
      p[1] = 20;
      p[2] = y < H / 2 ? 20 : 220;
    }
  for (int i = 0; i < 10; ++i) ASSERT_EQ(c.encode(pic.data(), i * 50, i == 0 ? kTypeKey : kTypeRepeat, 0, 0), kOk);
  ASSERT_EQ(c.close(), kOk);

  EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,profile,width,height -of "
                "default=noprint_wrappers=1:nokey=1 '" + path + "'"),
            "h264\nConstrained Baseline\n64\n48\n");
  EXPECT_EQ(Shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of "
                "default=noprint_wrappers=1:nokey=1 '" + path + "'"),
            "10\n");
  const std::string rgb = Shell("ffmpeg -nostdin -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(rgb.size(), static_cast<size_t>(W * H * 3));
  // The top row (decoded first) is red, the bottom row blue.
  EXPECT_GT(static_cast<uint8_t>(rgb[0]), 180);
  EXPECT_LT(static_cast<uint8_t>(rgb[2]), 60);
  EXPECT_GT(static_cast<uint8_t>(rgb[(W * (H - 1)) * 3 + 2]), 180);
}

// Pictures coded ahead of the ones shown before them (B-frames) keep their
// display order through the muxer; the first picture is shown at 0.
TEST(X264DllTest, ReorderedPicturesKeepTheirDisplayTimesThroughTheMuxer) {
  struct Case {
    const char* options;
  } cases[] = {
      {"--profile main --level 3 --bframes 1 --qpmin 26 --qpmax 26 --keyint 120"},
      {"--profile high --bframes 3 --b-pyramid normal --keyint 30"},
      {"--profile baseline --level 3 --keyint 120"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options);
    testsupport::TempDir dir;
    Component c;
    ASSERT_TRUE(c.close);
    const int W = 96, H = 64, kPictures = 60;
    const std::string path = dir.File("media.x264"), mp4 = dir.File("media.mp4");
    ASSERT_EQ(c.open(W, H, 1, 1, 20.0), kOk);
    ASSERT_EQ(c.output(plat::Utf8ToUtf16(path).c_str()), kOk);
    c.setup(0);
    ASSERT_EQ(c.options(k.options), kOk);
    // A bar moving across a grey screen: B-frames pay off.
    std::vector<uint8_t> pic(W * H * 3);
    for (int i = 0; i < kPictures; ++i) {
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint8_t* p = &pic[(y * W + x) * 3];
          p[0] = p[1] = p[2] = (x >= i && x < i + 12) ? 240 : 60;
        }
      ASSERT_EQ(c.encode(pic.data(), i * 50, i == 0 ? kTypeKey : kTypeNew, 0, 0), kOk);
    }
    ASSERT_EQ(c.close(), kOk);
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -i '" + path + "' -vcodec copy -f mp4 '" + mp4 + "' && echo ok"),
              "ok\n");
    const std::string times = Shell("ffprobe -v error -select_streams v -show_entries frame=best_effort_timestamp_time "
                                    "-of csv=p=0 '" + mp4 + "'");
    std::vector<double> shown;
    for (size_t at = 0; at < times.size();) {
      const size_t nl = times.find('\n', at);
      shown.push_back(std::stod(times.substr(at, nl - at)));
      at = nl == std::string::npos ? times.size() : nl + 1;
    }
    ASSERT_EQ(shown.size(), static_cast<size_t>(kPictures));
    EXPECT_DOUBLE_EQ(shown[0], 0.0);
    for (int i = 1; i < kPictures; ++i) EXPECT_NEAR(shown[i] - shown[i - 1], 0.05, 1e-6) << "picture " << i;
  }
}

TEST(X264DllTest, CallsOutOfOrderAndBadOptionsFail) {
  testsupport::TempDir dir;
  Component c;
  ASSERT_TRUE(c.close);
  std::vector<uint8_t> pic(32 * 32 * 3, 128);
  c.close();
  EXPECT_EQ(c.encode(pic.data(), 0, kTypeKey, 0, 0), kNotOpen);
  EXPECT_EQ(c.output(u"/x"), kNotOpen);
  EXPECT_EQ(c.open(0, 32, 1, 1, 20.0), kBadArgument);
  ASSERT_EQ(c.open(32, 32, 1, 1, 20.0), kOk);
  EXPECT_EQ(c.encode(pic.data(), 0, kTypeKey, 0, 0), kNotOpen);  // no output file yet
  ASSERT_EQ(c.output(plat::Utf8ToUtf16(dir.File("a.x264")).c_str()), kOk);
  c.options("--no-such-option 3");
  EXPECT_EQ(c.encode(pic.data(), 0, kTypeKey, 0, 0), kBadOptions);
  c.close();
  ASSERT_EQ(c.open(32, 32, 1, 1, 20.0), kOk);
  EXPECT_EQ(c.output(plat::Utf8ToUtf16(dir.File("no/such/dir/a.x264")).c_str()), kWriteFailed);
  c.close();
}

}  // namespace
