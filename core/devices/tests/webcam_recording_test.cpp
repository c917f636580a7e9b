// A whole recording with the test camera through the recorder's exports, on
// an X server of the test's own and the test sound server's microphone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine/encoder_exports.h"
#include "core/engine/engine_timings.h"
#include "core/engine/grab_thread.h"
#include "core/engine/recorder_context.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_exports.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "pulse_fixture.h"
#include "temp_dir.h"

namespace {

constexpr int kW = 320, kH = 240;
std::string g_display;

std::unique_ptr<plat::screen::ScreenSource> OpenTestScreen() {
  return plat::screen::OpenX11Screen(g_display.c_str());
}

std::vector<uint8_t> Pattern(int w, int h, int shift) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + shift * 13);
  return px;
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

TEST(WebcamRecording, CameraRecordsFollowTheScreenKeyFrames) {
  REQUIRE_SINE(sine);
  devtest::TestDevices env;
  screentest::XvfbServer server(kW, kH, 24);
  ASSERT_TRUE(server.ok());
  g_display = server.display();
  SetRecordingScreenFactory(&OpenTestScreen);
  screentest::XPainter painter(g_display.c_str());
  ASSERT_TRUE(painter.ok());
  ASSERT_TRUE(painter.Show(10, 10, 120, 90, Pattern(120, 90, 0)));
  TheEngineTimings() = EngineTimings{};

  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  const std::string profile =
      dir.Write("camera.prf", "<profile><audio>32</audio><video><size>160x120</size><preview>0</preview></video></profile>");
  ASSERT_EQ(EncoderSetFilename(media.c_str(), profile.c_str(), dir.File("inteIndex.txt").c_str()), 1);
  SetCaptureArea(0, 0, kW - 1, kH - 1);
  SetCaptureFrameRate(10);
  zqSetAudioDevice(sine.description.c_str());
  zqSetVideoDevice("Test pattern camera");
  EncoderInitDevice();
  ASSERT_EQ(EncoderQueryDevice(), 3) << "sound and webcam";
  EncoderStart(0);
  ASSERT_EQ(TheRecorder().run.started.load(), 1);
  std::vector<int32_t> keys;
  for (int step = 1; step <= 30; ++step) {
    painter.Put(0, 0, 120, 30, Pattern(120, 30, step));
    painter.Sync();
    plat::Sleep(100);
    if (step == 12 || step == 22) keys.push_back(AddKeyFrame());
  }
  plat::Sleep(1000);  // the file lags the sound: let the key frames reach it
  EncoderStop(0);
  zqResetAVDevice();
  SetRecordingScreenFactory(nullptr);

  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const enginetest::Walk w = enginetest::WalkFile(media);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.hi.header.attributes & zq::kAttrCameraMask, zq::kCamera160);
  // The first camera record is a key picture; deltas follow it.
  std::vector<const zq::RecordInfo*> camera;
  for (const zq::RecordInfo& r : w.records)
    if (r.tag == VIDEO || r.tag == VIDEX) camera.push_back(&r);
  ASSERT_GE(camera.size(), 20u);
  EXPECT_EQ(camera.front()->tag, VIDEO);
  EXPECT_GT(w.Count(VIDEX), w.Count(VIDEO));
  // Every screen key frame after the first has a camera key with its time.
  ASSERT_EQ(keys.size(), 2u);
  for (int32_t key : keys) {
    ASSERT_GT(key, 0);
    bool found = false;
    for (const zq::RecordInfo* r : camera) found |= r->tag == VIDEO && r->timeMs == key;
    EXPECT_TRUE(found) << "no camera key at " << key;
  }

  // The camera records, one after the other, are an MPEG-4 stream.
  std::string bytes, es;
  ASSERT_TRUE(plat::ReadWholeFile(media, bytes));
  for (const zq::RecordInfo* r : camera) es.append(bytes, r->offset + zq::kRecordHeadSize, r->length - zq::kRecordHeadSize);
  const std::string path = dir.Write("camera.m4v", es);
  EXPECT_EQ(Output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + path),
            "mpeg4,160,120," + std::to_string(camera.size()) + "\n");
}

}  // namespace
