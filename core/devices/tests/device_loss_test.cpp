// A capture device lost in the middle of a recording, through the
// recorder's exports: the sound server killed, the sound server frozen, the
// camera pulled out.  The recording ends by itself with error 14, what came
// before is in a media file that verifies, and every wait on the way ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/capture_devices.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/engine_timings.h"
#include "core/engine/grab_thread.h"
#include "core/engine/recorder_context.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_exports.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "private_pulse.h"
#include "pulse_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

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

struct Loss {
  const char* name;
  const char* camera;  // "" sound only
  uint32_t stallMs;    // the engine's bound for a device that goes quiet (0: none)
  // Makes the loss; the recording has run about 2 s.
  std::function<void(testsupport::PrivatePulse&)> cause;
};

void PrintTo(const Loss& l, std::ostream* os) { *os << l.name; }

// What the recording may take from the loss to its end: the stall bound
// where that finds the loss, the screen thread's end and the last merge.
constexpr uint32_t kEndsWithinMs = 6000;

class DeviceLoss : public ::testing::TestWithParam<Loss> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pulse_.ok()) << pulse_.error();
    ASSERT_TRUE(server_.ok());
    g_display = server_.display();
    SetRecordingScreenFactory(&OpenTestScreen);
    painter_ = std::make_unique<screentest::XPainter>(g_display.c_str());
    ASSERT_TRUE(painter_->ok());
    ASSERT_TRUE(painter_->Show(10, 10, 120, 90, Pattern(120, 90, 0)));
    TheEngineTimings() = EngineTimings{};
  }
  void TearDown() override {
    EncoderStop(0);
    zqResetAVDevice();
    SetRecordingScreenFactory(nullptr);
    TheEngineTimings() = EngineTimings{};
  }

  // Sets up a recording as the recorder does; the device mode.
  int32_t Start(const std::string& profile, const char* camera) {
    if (EncoderSetFilename(media_.c_str(), profile.c_str(), dir_.File("inteIndex.txt").c_str()) != 1) return -1;
    SetCaptureArea(0, 0, kW - 1, kH - 1);
    SetCaptureFrameRate(10);
    zqResetAVDevice();
    zqSetAudioDevice(testsupport::PrivatePulse::kMicrophone);
    if (*camera) zqSetVideoDevice(camera);
    EncoderInitDevice();
    const int32_t mode = EncoderQueryDevice();
    if (mode > 0) EncoderStart(0);
    return mode;
  }
  // Changes the picture every 100 ms for ms, or until stop() holds.
  void Animate(uint32_t ms, const std::function<bool()>& stop = [] { return false; }) {
    const uint32_t t0 = plat::GetTickCount();
    while (plat::GetTickCount() - t0 < ms && !stop()) {
      painter_->Put(0, 0, 120, 30, Pattern(120, 30, ++step_));
      painter_->Sync();
      plat::Sleep(100);
    }
  }

  testsupport::PrivatePulse pulse_;
  devtest::TestDevices devices_;
  screentest::XvfbServer server_{kW, kH, 24};
  std::unique_ptr<screentest::XPainter> painter_;
  testsupport::TempDir dir_;
  std::string media_ = dir_.File("lesson/media.zq");
  int step_ = 0;
};

TEST_P(DeviceLoss, TheRecordingEndsWithError14AndKeepsWhatCameBefore) {
  const Loss& loss = GetParam();
  const std::string profile =
      *loss.camera ? dir_.Write("camera.prf", "<profile><audio>32</audio><video><size>160x120</size>"
                                              "<preview>0</preview></video></profile>")
                   : "";
  // A first recording, so that the second one is written in pieces that
  // must be merged into the file.
  ASSERT_EQ(Start("", ""), DEVICE_SOUND);
  Animate(1200);
  EncoderStop(0);
  ASSERT_EQ(verifyWholeZqFile(media_.c_str()), 1);
  const int32_t before = GetLength(media_.c_str());
  ASSERT_GT(before, 0);

  TheEngineTimings().deviceStallMs = loss.stallMs;
  ASSERT_EQ(Start(profile, loss.camera), *loss.camera ? DEVICE_SOUND_AND_WEBCAM : DEVICE_SOUND);
  ASSERT_EQ(TheRecorder().run.started.load(), 1);
  Animate(1500);
  EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
  Animate(500);
  loss.cause(pulse_);
  const uint32_t lostAt = plat::GetTickCount();
  Animate(kEndsWithinMs + loss.stallMs, [] { return EncoderState() == ENCODER_DEVICE_LOST && EncoderQueryDevice() == 0; });
  const uint32_t took = plat::GetTickCount() - lostAt;
  EXPECT_EQ(EncoderState(), ENCODER_DEVICE_LOST) << "after " << took << " ms";
  EXPECT_EQ(EncoderQueryDevice(), 0) << "the recording still runs " << took << " ms after the loss";
  // The recorder's stop after the news: at once, and the news stays.
  const uint32_t stopAt = plat::GetTickCount();
  EncoderStop(400);
  EXPECT_LT(plat::GetTickCount() - stopAt, 2000u);
  EXPECT_EQ(EncoderState(), ENCODER_DEVICE_LOST);

  ASSERT_EQ(verifyWholeZqFile(media_.c_str()), 1);
  const enginetest::Walk w = enginetest::WalkFile(media_);
  ASSERT_TRUE(w.ok);
  const int32_t after = GetLength(media_.c_str());
  EXPECT_GE(after - before, 1500) << "what was recorded before the loss";
  // Sound and pictures reach well into the second recording.
  const std::vector<int32_t> sound = w.AudioTimes();
  ASSERT_FALSE(sound.empty());
  EXPECT_GE(sound.back() - before, 1400);
  int32_t lastFrame = -1;
  for (const zq::RecordInfo& r : w.records)
    if (r.tag == FRAME) lastFrame = std::max(lastFrame, static_cast<int32_t>(r.timeMs));
  EXPECT_GE(lastFrame - before, 1000);
  if (*loss.camera) {
    int camera = 0;
    for (const zq::RecordInfo& r : w.records) camera += r.tag == VIDEO || r.tag == VIDEX;
    EXPECT_GT(camera, 10);
  }
  // The pieces went into the file, none is left beside it.
  std::string pieces;
  if (fs::exists(media_ + "._tmp"))
    for (const auto& e : fs::directory_iterator(media_ + "._tmp"))
      if (e.path().extension() == ".zq") pieces += e.path().filename().string() + " ";
  EXPECT_TRUE(pieces.empty()) << pieces;

  // A recording after the loss starts without the error of the last one,
  // as far as its devices allow.
  if (*loss.camera) {
    ASSERT_EQ(Start("", ""), DEVICE_SOUND);
    Animate(500);
    EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
    EncoderStop(0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLoss,
    ::testing::Values(
        Loss{"SoundServerKilled", "", 0, [](testsupport::PrivatePulse& p) { p.Kill(); }},
        // A server that answers nothing any more: only the stall bound finds it.
        Loss{"SoundServerFrozen", "", 2000, [](testsupport::PrivatePulse& p) { p.Freeze(); }},
        // The test camera pulls itself out 3 s into its start.
        Loss{"CameraUnplugged", "Test camera (unplugs)", 0, [](testsupport::PrivatePulse&) {}}),
    [](const ::testing::TestParamInfo<Loss>& i) { return std::string(i.param.name); });

}  // namespace
