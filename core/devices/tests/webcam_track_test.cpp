// The webcam track with the test cameras: pictures of each format coded by
// xvidcore into VIDEO and VIDEX records that ffmpeg decodes.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/audio/audio_callback.h"
#include "core/devices/capture_formats.h"
#include "core/devices/device_open.h"
#include "core/devices/webcam_track.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/camera/camera.h"
#include "plat/camera/preview_window.h"
#include "pulse_fixture.h"
#include "temp_dir.h"

namespace {

using namespace plat::camera;

struct Record {
  uint8_t tag;
  int32_t time;
  std::string payload;
};

std::vector<Record> TakeRecords(CStreamBuffer& q) {
  std::vector<Record> out;
  for (;;) {
    uint8_t* item = nullptr;
    const size_t n = q.Peek(&item, zq::kRecordHeadSize);
    if (n == 0) return out;
    RecordHead h;
    std::memcpy(&h, item, sizeof h);
    const uint32_t length = h.length;  // a packed field
    EXPECT_EQ(length, n);
    out.push_back({h.tag, static_cast<int32_t>(h.timeMs),
                   std::string(reinterpret_cast<const char*>(item) + zq::kRecordHeadSize, n - zq::kRecordHeadSize)});
    q.Consume(item, n);
  }
}

std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The camera records as an MPEG-4 elementary stream.
std::string WriteStream(const testsupport::TempDir& dir, const std::vector<Record>& records) {
  std::string es;
  for (const Record& r : records) es += r.payload;
  return dir.Write("camera.m4v", es);
}

struct Format {
  uint32_t fourcc;
  int32_t w, h;
  uint16_t codingW, codingH, kbps;
};

std::string Name(const testing::TestParamInfo<Format>& info) {
  const Format& f = info.param;
  std::string s(reinterpret_cast<const char*>(&f.fourcc), 4);
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s + "_" + std::to_string(f.w) + "x" + std::to_string(f.h) + "_to_" + std::to_string(f.codingW);
}

class WebcamFormats : public testing::TestWithParam<Format> {};

TEST_P(WebcamFormats, CodedPicturesDecodeUprightAtTheCodingSize) {
  const Format f = GetParam();
  devtest::TestDevices env;
  testsupport::TempDir dir;
  RecorderContext ctx;
  ctx.writer.folderPath = dir.path();
  ctx.writer.codecBlock.cameraWidth = f.codingW;
  ctx.writer.codecBlock.cameraHeight = f.codingH;
  ctx.writer.codecBlock.cameraKbps = f.kbps;
  SetAudioClock(nullptr);
  SetErrorCode(0);

  auto cam = Camera::Open({"Test pattern camera", "test:pattern", false});
  ASSERT_NE(cam, nullptr);
  ASSERT_TRUE(cam->SetFormat(f.fourcc, f.w, f.h, 333333));  // 30 a second
  WebcamTrack track(ctx.camera, ctx.writer, ctx.run);
  const char* fail = nullptr;
  ASSERT_EQ(track.Setup(f.w, f.h, 15.0, ColourSpaceOf(f.fourcc), &fail), 1) << (fail ? fail : "");
  ASSERT_NE(ctx.camera.kVideo, nullptr);
  EXPECT_EQ(ctx.camera.cameraSizeCode, f.codingW == 320 ? zq::kCamera320 : zq::kCamera160);
  track.SetBlankCounter(f.w * f.h);
  ctx.writer.startTick = plat::GetTickCount();
  ctx.run.started = 1;
  ASSERT_TRUE(track.StartThread());
  ASSERT_TRUE(cam->Start([&](const uint8_t* d, uint32_t n) { track.OnPicture(d, static_cast<int32_t>(n)); }));
  // A screen key frame at 640 ms asks for a camera key with its time.
  plat::Sleep(700);
  ctx.camera.cameraKeyTimeMs = 640;
  plat::Sleep(500);
  ctx.run.started = 0;
  cam->Stop();
  EXPECT_TRUE(track.WaitThread(1000));
  track.StopThread();
  EXPECT_EQ(ctx.camera.webcamThreadAlive.load(), 0);

  const std::vector<Record> records = TakeRecords(*ctx.camera.kVideo);
  // At most about 15 a second of the camera's 30 (the pace itself is
  // tested without a camera below; a loaded machine draws fewer).
  ASSERT_GE(records.size(), 6u);
  EXPECT_LE(records.size(), 20u);
  EXPECT_EQ(records.front().tag, VIDEO);
  int keys = 0, forced = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    ASSERT_TRUE(r.tag == VIDEO || r.tag == VIDEX);
    keys += r.tag == VIDEO;
    if (r.time == 640) {
      ++forced;
      EXPECT_EQ(r.tag, VIDEO);
    }
  }
  EXPECT_EQ(forced, 1);
  EXPECT_EQ(keys, 2) << "only the first picture and the asked-for one are keys";

  const std::string es = WriteStream(dir, records);
  const std::string probe = Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + es);
  EXPECT_EQ(probe, "mpeg4," + std::to_string(f.codingW) + "," + std::to_string(f.codingH) + "," +
                       std::to_string(records.size()) + "\n");

  // The last picture upright and in its colours: blue grows to the right,
  // green downwards, red stays low.
  const std::string rgb = Output("ffmpeg -v error -i " + es + " -f rawvideo -pix_fmt rgb24 -");
  const size_t frame = size_t{f.codingW} * f.codingH * 3;
  ASSERT_EQ(rgb.size(), frame * records.size());
  const auto* last = reinterpret_cast<const uint8_t*>(rgb.data()) + frame * (records.size() - 1);
  auto mean = [&](int x0, int x1, int y0, int y1, int c) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += last[(size_t(y) * f.codingW + x) * 3 + c];
    return sum / ((x1 - x0) * (y1 - y0));
  };
  const int W = f.codingW, H = f.codingH;
  EXPECT_LT(mean(0, 8, 0, H, 2), 60);        // blue, left edge
  EXPECT_GT(mean(W - 8, W, 0, H, 2), 160);   // blue, right edge
  EXPECT_LT(mean(0, W, 0, 8, 1), 70);        // green, top
  EXPECT_GT(mean(0, W, H - 8, H, 1), 150);   // green, bottom
  EXPECT_LT(mean(0, 8, 0, 8, 0), 140);       // red, top left corner
}

INSTANTIATE_TEST_SUITE_P(
    Camera, WebcamFormats,
    testing::Values(Format{kYuyv, 160, 120, 160, 120, 96}, Format{kYuyv, 320, 240, 160, 120, 96},
                    Format{kI420, 176, 144, 160, 120, 96}, Format{kRgb24, 160, 120, 160, 120, 96},
                    Format{kRgb24, 320, 240, 160, 120, 96}, Format{kMjpg, 320, 240, 320, 240, 320}),
    Name);

struct Rig {
  testsupport::TempDir dir;
  RecorderContext ctx;
  WebcamTrack track{ctx.camera, ctx.writer, ctx.run};
  Rig(int32_t w = 160, int32_t h = 120) {
    ctx.writer.folderPath = dir.path();
    ctx.writer.codecBlock.cameraWidth = static_cast<uint16_t>(w);
    ctx.writer.codecBlock.cameraHeight = static_cast<uint16_t>(h);
    SetAudioClock(&Now);
    now = 100000;
    ctx.writer.startTick = now;
    ctx.run.started = 1;
    const char* fail = nullptr;
    EXPECT_EQ(track.Setup(w, h, 15.0, csp::kYuy2, &fail), 1);
  }
  ~Rig() { SetAudioClock(nullptr); }
  static uint32_t Now() { return now; }
  static inline uint32_t now = 0;
};

TEST(WebcamPictures, BlankPicturesAreSkippedUntilOneHasContent) {
  Rig rig;
  rig.track.SetBlankCounter(160 * 120);
  std::vector<uint8_t> picture(160 * 120 * 2, 0);
  // 512 non-zero words are still blank; 513 are not.
  for (int i = 0; i < 512; ++i) picture[i * 4] = 1;
  for (int n = 0; n < 5; ++n) {
    Rig::now += 100;
    rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  }
  EXPECT_EQ(rig.track.taken(), 0);
  picture[512 * 4] = 1;
  rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  EXPECT_EQ(rig.track.taken(), 1);
  // Once content came, black pictures count again.
  std::fill(picture.begin(), picture.end(), 0);
  Rig::now += 100;
  rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  EXPECT_EQ(rig.track.taken(), 2);
}

TEST(WebcamPictures, AtMostOneEvery67MsAndFourQueued) {
  Rig rig;
  std::vector<uint8_t> picture(160 * 120 * 2, 0x80);
  // A burst at one moment takes one picture.
  for (int n = 0; n < 10; ++n) rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  EXPECT_EQ(rig.track.taken(), 1);
  // Thirty a second for a second: about fifteen, but no thread takes them,
  // so the ring fills at four.
  for (int n = 0; n < 30; ++n) {
    Rig::now += 33;
    rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  }
  EXPECT_EQ(rig.track.taken(), 4);
  // Short and paused pictures are not taken.
  Rig other;
  other.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()) - 1);
  other.ctx.run.paused = 1;
  other.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  EXPECT_EQ(other.track.taken(), 0);
}

TEST(WebcamPictures, FullCameraQueueEndsTheTrackWithError5) {
  Rig rig;
  SetErrorCode(0);
  rig.ctx.camera.kVideo = std::make_unique<CRecordStreamBuffer>(1000);  // less than one picture
  ASSERT_TRUE(rig.ctx.camera.kVideo->InitInstance());
  ASSERT_TRUE(rig.track.StartThread());
  std::vector<uint8_t> picture(160 * 120 * 2, 0x80);
  Rig::now += 100;
  rig.track.OnPicture(picture.data(), static_cast<int32_t>(picture.size()));
  EXPECT_TRUE(rig.track.WaitThread(2000));
  EXPECT_EQ(rig.ctx.camera.fault.Peek(), ENCODER_CAMERA_OVERFLOW);
  EXPECT_EQ(RecorderErrorCode(), 0) << "only the grab thread raises it";
  EXPECT_EQ(rig.ctx.camera.webcamThreadAlive.load(), 0);
  rig.track.StopThread();
  SetErrorCode(0);
}

TEST(DeviceOpen, SoundAndWebcamOpenTogether) {
  REQUIRE_SINE(sine);
  devtest::TestDevices env;
  const struct {
    std::string video;
    int32_t cameraEnabled;
    int mode;
  } cases[] = {{"Test pattern camera", 1, 3}, {"", 0, 1}, {"Test UYVY camera", 1, -1}, {"Test pattern", 1, -1}};
  for (const auto& c : cases) {
    devtest::DeviceChoice choice(sine.description, c.video);
    RecorderContext ctx;
    ctx.camera.cameraEnabled = c.cameraEnabled;
    ctx.writer.codecBlock.cameraWidth = 160;
    ctx.writer.codecBlock.cameraHeight = 120;
    ctx.sound.kWave = std::make_unique<CSyncBuffer>(4096, 1600);
    ASSERT_EQ(ctx.sound.kWave->InitInstance(), 1);
    SetErrorCode(0);
    EXPECT_EQ(eyeOpen(ctx), c.mode) << c.video;
    EXPECT_EQ(RecorderErrorCode(), 0) << c.video << ": a failed open is the grab thread's to report";
    EXPECT_EQ(CameraFrameSize(), c.mode == 3 ? 160 * 120 * 3 : 0) << c.video;  // RGB24 at 160 x 120
    EXPECT_EQ(ctx.camera.kVideo != nullptr, c.mode == 3) << c.video;
    EXPECT_EQ(RecordingPreview(), nullptr) << "no preview asked for";
    eyeClose(ctx);
    EXPECT_EQ(CameraFrameSize(), 0);
  }
  SetErrorCode(0);
}

TEST(DeviceOpen, PreviewWindowWhenTheProfileAsksForOne) {
  REQUIRE_SINE(sine);
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  devtest::TestDevices env;
  devtest::DeviceChoice choice(sine.description, "Test pattern camera");
  RecorderContext ctx;
  ctx.camera.cameraEnabled = 1;
  ctx.writer.codecBlock.cameraWidth = 160;
  ctx.writer.codecBlock.cameraHeight = 120;
  ctx.writer.codecBlock.cameraPreview = 1;
  ASSERT_EQ(eyeOpen(ctx), 3);
  ASSERT_NE(RecordingPreview(), nullptr);
  // The camera shows in it at once, the pattern's steady red included.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const uint32_t window = RecordingPreview()->id();
  int red = -1;
  for (int i = 0; i < 200 && !(red > 80 && red < 112); ++i) {
    plat::Sleep(10);
    auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 60, 45, 1, 1, ~0u), nullptr);
    if (r && xcb_get_image_data_length(r) >= 3) red = xcb_get_image_data(r)[2];
    free(r);
  }
  xcb_disconnect(c);
  EXPECT_GT(red, 80);
  EXPECT_LT(red, 112);
  eyeClose(ctx);
  EXPECT_EQ(RecordingPreview(), nullptr);
}

}  // namespace
