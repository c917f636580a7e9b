// The camera track of a recording in the control: the camera window placed
// by SetVideoWindowOffset and the automatic camera picture, each showing
// the decoded camera pictures where they belong (grabbed on the offscreen
// platform), and hidden where the recording has no camera pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>

#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "plat/com/com.h"
#include "plat/msg/msg.h"
#include "plat/ui/app.h"
#include "player/ocx_player_impl.h"
#include "in_process_player.h"
#include "real_recording.h"
#include "temp_dir.h"

namespace {

using namespace zqplayer;

bool PumpUntil(const std::function<bool()>& done, uint32_t ms) {
  const uint64_t until = plat::GetTickCount64() + ms;
  while (!done()) {
    if (plat::GetTickCount64() > until) return false;
    QApplication::processEvents();
    plat::PumpMessages();
    plat::Sleep(5);
  }
  QApplication::processEvents();
  return true;
}

// Within a small distance of the colour (MPEG-4 is lossy).
::testing::AssertionResult Near(const QImage& img, int x, int y, const uint8_t bgr[3]) {
  const QRgb c = img.pixel(x, y);
  const int d = std::abs(qRed(c) - bgr[2]) + std::abs(qGreen(c) - bgr[1]) + std::abs(qBlue(c) - bgr[0]);
  if (d <= 24) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qRed(c) << "," << qGreen(c) << ","
                                       << qBlue(c) << ", not " << int{bgr[2]} << "," << int{bgr[1]} << ","
                                       << int{bgr[0]};
}

// A 320 x 240 recording whose camera pictures (160 x 120) begin at the
// second key-frame interval (512 ms).
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    ASSERT_EQ(playertest::RegisterInProcess(), 1);
    ui::EnsureApplication();
    shape.width = 320;
    shape.height = 240;
    shape.durationMs = 2048;
    shape.cursor = false;
    shape.keepPictures = false;
    shape.cameraCode = zq::kCamera160;
    shape.cameraFrom = 512;
    playertest::Recording rec;
    ASSERT_TRUE(playertest::BuildRecording(shape, rec));
    media = dir.Write("camera.zq", rec.bytes);
    form = std::make_unique<QWidget>();
    form->resize(480, 360);
    player = plat::com::CreateObjectAs<IocxPlayer>(kPlayerProgId);
    ASSERT_TRUE(player);
    control = dynamic_cast<CocxPlayer*>(player.get());
    ASSERT_TRUE(player->CreateControl(form.get(), 400, 300));
    control->move(20, 10);
    form->show();
    player->SetFile(media);
    ASSERT_GE(control->engine().state(), kStateOpen);
    EXPECT_EQ(player->VideoExist(), 1);
  }
  void TearDown() override {
    player.reset();
    form.reset();
  }
  void SeekTo(int32_t t) {
    player->SetPos(t);
    ASSERT_TRUE(PumpUntil([&] { return control->engine().currentTime() >= t && control->engine().lastFrameTime() >= 0 &&
                                       control->engine().running() && control->engine().decodedTime() >= t; },
                          5000));
    PumpUntil([] { return false; }, 150);  // the seek's posts
  }

  testsupport::TempDir dir;
  playertest::RecordingShape shape;
  std::string media;
  std::unique_ptr<QWidget> form;
  std::unique_ptr<IocxPlayer> player;
  CocxPlayer* control = nullptr;
};

TEST_F(CameraTest, TheCameraWindowShowsThePictureAtItsOffsetAndHidesWithoutCamera) {
  player->SetVideoWindowOffset(50, 40, 160, 120);
  CVideo* video = control->cameraWindow();
  ASSERT_NE(video, nullptr);
  // A child of the form at the control's corner plus the offset, hidden
  // until a camera picture is there.
  EXPECT_EQ(video->parentWidget(), form.get());
  EXPECT_EQ(video->geometry(), QRect(70, 50, 160, 120));
  EXPECT_FALSE(video->isVisible());

  SeekTo(700);
  ASSERT_TRUE(PumpUntil([&] { return video->isVisible(); }, 3000));
  const QImage shot = form->grab().toImage();
  EXPECT_TRUE(Near(shot, 70 + 80, 50 + 20, shape.cameraUpper));
  EXPECT_TRUE(Near(shot, 70 + 80, 50 + 100, shape.cameraLower));
  EXPECT_TRUE(Near(shot, 71, 51, shape.cameraUpper));
  EXPECT_TRUE(Near(shot, 70 + 158, 50 + 118, shape.cameraLower));
  EXPECT_FALSE(Near(shot, 70 + 80, 50 + 125, shape.cameraLower));  // below the window: the screen picture

  // The first key-frame interval has no camera pictures.
  SeekTo(100);
  EXPECT_TRUE(PumpUntil([&] { return !video->isVisible(); }, 3000));
  EXPECT_TRUE(control->cameraHidden());

  // A new placement moves the window without resizing it.
  SeekTo(1100);
  ASSERT_TRUE(PumpUntil([&] { return video->isVisible(); }, 3000));
  player->SetVideoWindowOffset(0, 0, 80, 60);
  EXPECT_EQ(video->geometry(), QRect(20, 10, 160, 120));
}

TEST_F(CameraTest, TheAutomaticCameraPictureSitsAtTheTopRightOfTheFittedScreen) {
  EXPECT_EQ(player->SetAutoVideoWindow(1), S_OK);
  EXPECT_EQ(control->engine().cameraWidth(), 160);  // above 320 / 5, but no smaller size exists
  SeekTo(700);
  ASSERT_TRUE(PumpUntil([&] { return !control->cameraHidden(); }, 3000));
  control->repaint();
  const QImage shot = control->grab().toImage();
  // The 320 x 240 screen sits centred in 400 x 300 at (40, 30); the camera
  // picture fills its top-right 160 x 120.
  EXPECT_TRUE(Near(shot, 40 + 320 - 160 + 2, 30 + 2, shape.cameraUpper));
  EXPECT_TRUE(Near(shot, 40 + 320 - 3, 30 + 117, shape.cameraLower));
  EXPECT_FALSE(Near(shot, 40 + 320 - 160 - 4, 30 + 20, shape.cameraUpper));  // left of it: the screen
  EXPECT_EQ(control->cameraWindow(), nullptr);

  SeekTo(100);
  ASSERT_TRUE(PumpUntil([&] { return control->cameraHidden(); }, 3000));
  control->repaint();
  const QImage hidden = control->grab().toImage();
  EXPECT_FALSE(Near(hidden, 40 + 320 - 160 + 2, 30 + 2, shape.cameraUpper));
}

TEST_F(CameraTest, PlayingIntoTheCameraStretchShowsTheWindowOnTheClock) {
  std::string monitor;
  if (!plat::audio::DefaultSinkMonitor(monitor)) GTEST_SKIP() << "no PulseAudio server";
  player->SetVideoWindowOffset(50, 40, 160, 120);
  CVideo* video = control->cameraWindow();
  ASSERT_NE(video, nullptr);
  SeekTo(0);
  EXPECT_FALSE(video->isVisible());
  player->Play();
  ASSERT_TRUE(PumpUntil([&] { return video->isVisible(); }, 6000));
  // Shown by the presentation thread once the clock reached the pictures
  // (frames due within 8 ms are shown at once).
  EXPECT_GE(player->GetPos(), 512 - 8);
  EXPECT_LT(player->GetPos(), 1200);
  video->repaint();
  const QImage shot = video->grab().toImage();
  EXPECT_TRUE(Near(shot, 80, 20, shape.cameraUpper));
  EXPECT_TRUE(Near(shot, 80, 100, shape.cameraLower));
  player->Stop();
}

}  // namespace
