// A built play list reaches the real player control, which plays the
// edited timeline from its next seek; a list that breaks a rule does not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "audio_fixture.h"
#include "audioeditor/play_list_handover.h"
#include "plat/base/ticks.h"
#include "plat/com/com.h"
#include "plat/msg/msg.h"
#include "plat/ui/app.h"
#include "real_recording.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

extern "C" int32_t DllRegisterServer();

namespace {

using testsupport::PumpUntil;

TEST(HandOverTest, ThePlayerPlaysTheEditedTimelineFromItsNextSeek) {
  testsupport::TempDir dir;
  setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  ASSERT_EQ(DllRegisterServer(), 1);
  ui::EnsureApplication();
  playertest::RecordingShape shape;
  shape.durationMs = 4096;
  shape.keepPictures = false;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec));
  const std::string media = dir.Write("media.zq", rec.bytes);

  auto form = std::make_unique<QWidget>();
  auto player = plat::com::CreateObjectAs<zqplayer::IocxPlayer>(zqplayer::kPlayerProgId);
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->CreateControl(form.get(), 320, 240));
  std::string path = media;
  player->SetFile(path);
  ASSERT_TRUE(PumpUntil([&] { return player->GetDuration() == 4096; }, 5000));

  // 512 ms cut from the middle of slide 1.
  audiotest::Project p(4096, {{"0", ""}, {"2048", ""}});
  p.Seg(0, 2, 1, 0, 1024, media, 0);
  p.Seg(0, 6, 1, 1024, 1536, media, 1536);
  p.slides.SetLen(1, 1536);
  audioeditor::CPlayListBuilder b(dir.path());
  b.SrcFiles = {media};
  audioeditor::PlayerPlayListTarget target(*player);
  ASSERT_TRUE(b.BuildAndSendPlayList(p.Inputs(), false, target));
  player->SetPos(0);
  EXPECT_TRUE(PumpUntil([&] { return player->GetDuration() == 3584; }, 5000)) << player->GetDuration();

  // A broken list is not handed over.
  const std::vector<uint8_t> frames =
      audioeditor::PackFrameRecords({{0, 1000, 0, 1000, 1}, {1000, 2000, 500, 1500, 0}});
  const std::vector<uint8_t> audio = audioeditor::PackAudioRecords({{0, 2000, 0, 0, 2000, 100}});
  EXPECT_FALSE(target.SetPlayList(media, 1, audio, 1, frames, 2));
  EXPECT_FALSE(target.SetPlayList(media, 2, audio, 1, audioeditor::PackFrameRecords({{0, 2000, 0, 2000, 1}}), 1))
      << "a count that is not the list's";
  player->SetPos(0);
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(player->GetDuration(), 3584);
  player.reset();
}

}  // namespace
