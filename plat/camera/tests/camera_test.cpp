// The test cameras as the capture library sees them; V4L2 devices are
// listed when the machine has any.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "plat/base/ticks.h"
#include "plat/camera/camera.h"

namespace {

using namespace plat::camera;

struct TestDevices {
  explicit TestDevices(const char* value) {
    if (const char* old = std::getenv("BRIVANTA_TEST_DEVICES")) old_ = old, had_ = true;
    if (value)
      setenv("BRIVANTA_TEST_DEVICES", value, 1);
    else
      unsetenv("BRIVANTA_TEST_DEVICES");
  }
  ~TestDevices() {
    if (had_)
      setenv("BRIVANTA_TEST_DEVICES", old_.c_str(), 1);
    else
      unsetenv("BRIVANTA_TEST_DEVICES");
  }
  std::string old_;
  bool had_ = false;
};

CameraInfo Find(const std::string& name) {
  for (const CameraInfo& c : ListCameras())
    if (c.name == name) return c;
  return {};
}

TEST(CameraList, TestCamerasOnlyWhenAsked) {
  for (const char* value : {static_cast<const char*>(nullptr), "0", "yes"}) {
    TestDevices env(value);
    for (const CameraInfo& c : ListCameras()) EXPECT_NE(c.path.rfind("test:", 0), 0u) << c.name;
    EXPECT_EQ(Camera::Open(CameraInfo{"Test pattern camera", "test:pattern", false}), nullptr);
  }
  TestDevices env("1");
  EXPECT_FALSE(Find("Test pattern camera").interleaved);
  EXPECT_FALSE(Find("Test UYVY camera").interleaved);
  EXPECT_TRUE(Find("Test DV camera").interleaved);
  EXPECT_TRUE(Find("Test pattern").path.empty());
}

TEST(CameraList, ATestCanListOnlySomeKinds) {
  TestDevices env("1");
  const struct {
    const char* only;
    std::vector<std::string> names;
  } cases[] = {
      {"pattern,unplugs", {"Test pattern camera", "Test camera (unplugs)"}},
      {"unplugs", {"Test camera (unplugs)"}},
      {"dv,pattern", {"Test pattern camera", "Test DV camera"}},
      {"", {}},
      {"pat", {}},
  };
  for (const auto& c : cases) {
    setenv("BRIVANTA_TEST_CAMERAS", c.only, 1);
    std::vector<std::string> names;
    for (const CameraInfo& info : ListCameras())
      if (info.path.rfind("test:", 0) == 0) names.push_back(info.name);
    EXPECT_EQ(names, c.names) << c.only;
  }
  unsetenv("BRIVANTA_TEST_CAMERAS");
  EXPECT_EQ(Find("Test DV camera").path, "test:dv") << "all of them without the list";
}

struct Pictures {
  std::mutex m;
  std::vector<std::vector<uint8_t>> got;
  std::atomic<uint64_t> soundBytes{0};
};

void Collect(Camera& cam, Pictures& p, uint32_t ms) {
  ASSERT_TRUE(cam.Start([&](const uint8_t* d, uint32_t n) {
    std::lock_guard lock(p.m);
    p.got.emplace_back(d, d + n);
  }, [&](const uint8_t*, uint32_t n) { p.soundBytes += n; }));
  plat::Sleep(ms);
  cam.Stop();
}

bool AllZero(const std::vector<uint8_t>& v) {
  for (uint8_t b : v)
    if (b) return false;
  return true;
}

TEST(TestCamera, DeliversEachFormatAtItsRate) {
  TestDevices env("1");
  const struct {
    uint32_t fourcc;
    int32_t w, h;
  } cases[] = {{kYuyv, 160, 120}, {kI420, 176, 144}, {kRgb24, 160, 120}, {kMjpg, 320, 240}};
  for (const auto& c : cases) {
    auto cam = Camera::Open(Find("Test pattern camera"));
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->SetFormat(c.fourcc, c.w, c.h, 500000));  // 20 per second
    EXPECT_EQ(cam->Current().fourcc, c.fourcc);
    Pictures p;
    Collect(*cam, p, 600);
    // About 12 in 600 ms.
    EXPECT_GE(p.got.size(), 8u) << c.fourcc;
    EXPECT_LE(p.got.size(), 13u) << c.fourcc;
    if (c.fourcc == kMjpg) {
      tjhandle tj = tjInitDecompress();
      for (const auto& jpeg : p.got) {
        int w = 0, h = 0, sub = 0, space = 0;
        ASSERT_EQ(tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space), 0);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
      }
      tjDestroy(tj);
      continue;
    }
    ASSERT_GE(p.got.size(), 4u);
    for (const auto& pic : p.got) EXPECT_EQ(pic.size(), PictureBytes(c.fourcc, c.w, c.h));
    // Cameras start black: the first three pictures are all zero, later ones
    // differ from each other.
    EXPECT_TRUE(AllZero(p.got[0]));
    EXPECT_TRUE(AllZero(p.got[2]));
    EXPECT_FALSE(AllZero(p.got[3]));
    EXPECT_NE(p.got[3], p.got.back());
    if (c.fourcc == kRgb24) {
      // Bottom-up: the first row in memory is the bottom, where green is strong.
      const auto& pic = p.got.back();
      EXPECT_GT(pic[1], 200);
      EXPECT_LT(pic[(c.h - 1) * c.w * 3 + 1], 50);
    }
  }
}

TEST(TestCamera, SetFormatTakesOnlyWhatItOffers) {
  TestDevices env("1");
  auto cam = Camera::Open(Find("Test pattern camera"));
  ASSERT_NE(cam, nullptr);
  const Capability before = cam->Current();
  EXPECT_FALSE(cam->SetFormat(kYuyv, 800, 600, 333333));
  EXPECT_FALSE(cam->SetFormat(kYuyv, 320, 240, 100000));  // faster than it goes
  EXPECT_FALSE(cam->SetFormat(kUyvy, 320, 240, 333333));
  EXPECT_EQ(cam->Current().width, before.width);
  EXPECT_TRUE(cam->SetFormat(kYuyv, 320, 240, 1000000));
  EXPECT_EQ(cam->CurrentInterval(), 1000000);
  auto uyvy = Camera::Open(Find("Test UYVY camera"));
  ASSERT_NE(uyvy, nullptr);
  ASSERT_EQ(uyvy->Capabilities().size(), 1u);
  EXPECT_EQ(uyvy->Capabilities()[0].fourcc, kUyvy);
}

TEST(TestCamera, DvCameraInterleavesSound) {
  TestDevices env("1");
  auto cam = Camera::Open(Find("Test DV camera"));
  ASSERT_NE(cam, nullptr);
  const SoundFormat f = cam->Sound();
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.rate, 48000u);
  Pictures p;
  Collect(*cam, p, 700);
  EXPECT_GE(p.got.size(), 12u);
  // 700 ms of 48 kHz stereo 16-bit is 134,400 bytes; blocks are 64 ms.
  EXPECT_GE(p.soundBytes.load(), 8u * 12288);
  EXPECT_LE(p.soundBytes.load(), 12u * 12288);
}

// The unplugging test camera: pictures for 3 s of each start, then none,
// and it says it is lost until it is started again.
TEST(TestCamera, UnpluggingCameraEndsAndSaysSo) {
  TestDevices env("1");
  const CameraInfo info = Find("Test camera (unplugs)");
  EXPECT_FALSE(info.interleaved);
  auto cam = Camera::Open(info);
  ASSERT_NE(cam, nullptr);
  ASSERT_TRUE(cam->SetFormat(kYuyv, 160, 120, 1000000));  // 10 per second
  std::atomic<int> pictures{0};
  for (int start = 0; start < 2; ++start) {
    pictures = 0;
    ASSERT_TRUE(cam->Start([&](const uint8_t*, uint32_t) { ++pictures; }));
    EXPECT_FALSE(cam->Lost());
    const uint64_t t0 = plat::GetTickCount64();
    while (!cam->Lost() && plat::GetTickCount64() - t0 < 6000) plat::Sleep(20);
    const uint64_t lostAfter = plat::GetTickCount64() - t0;
    EXPECT_TRUE(cam->Lost());
    EXPECT_GE(lostAfter, 2900u);
    EXPECT_LE(lostAfter, 4500u);
    const int atLoss = pictures.load();
    EXPECT_GE(atLoss, 25);
    EXPECT_LE(atLoss, 31);
    plat::Sleep(300);
    EXPECT_EQ(pictures.load(), atLoss) << "no picture after the unplug";
    cam->Stop();
    EXPECT_TRUE(cam->Lost()) << "until the next start";
  }
}

}  // namespace

