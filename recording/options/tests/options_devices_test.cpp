// The options dialog against the core library and the test sound server:
// devices opened at start, the level meter and a test recording played back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "message_capture.h"
#include "plat/audio/audio.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/settings/settings_store.h"
#include "plat/settings/tests/settings_env.h"
#include "plat/ui/app.h"
#include "qt_app.h"
#include "recording/options/frmConfig.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace {

bool HasSine(std::string& name) {
  std::vector<plat::audio::SourceInfo> all;
  if (!plat::audio::ListSources(all)) return false;
  for (auto& s : all)
    if (s.description.rfind("Sine", 0) == 0) {
      name = s.description;
      return true;
    }
  return false;
}

// Runs window events until done() or the time is up.
using testsupport::PumpUntil;

// The seconds of a time text "h:mm:ss.s"; -1 for anything else.
double ShownSeconds(const std::string& text) {
  if (text.size() != 9 || text.compare(0, 5, "0:00:") != 0) return -1;
  return std::stod(text.substr(5));
}

TEST(frmConfigDevices, TestRecordingPlaysBackWithItsTime) {
  std::string sine;
  if (!HasSine(sine)) GTEST_SKIP() << "no PulseAudio server with a sine source";
  TestApp();
  ScopedSettingsHome home;
  testsupport::TempDir project;
  MessageCapture boxes;
  modGlobal::ProjectFolder = project.path();
  modGlobal::MediaFile = project.path() + "/media.zq";
  modGlobal::CurrentProject().videoSize.clear();
  modGlobal::CurrentProject().VideoPreview.clear();
  modGlobal::CurrentProject().PhotoFile.clear();
  plat::SettingsStore::Write("configure", "audioDevice", sine);

  recorder::frmConfig form(appbase::ProjectSession::Program());
  form.Load();
  form.tmrInitDevice->SetEnabled(false);
  form.tmrInitDevice_Timer();
  ASSERT_TRUE(form.IsLoaded());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
  EXPECT_EQ(form.AudioSelection.name, sine);
  EXPECT_TRUE(form.Timer1->Enabled());
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(form.cmdPlay->isEnabled());

  form.Test().cmdRecord_Click();
  EXPECT_FALSE(form.cmdSave->isEnabled());
  EXPECT_FALSE(form.Unload());  // no closing while the test runs
  // A recording of two and a half seconds: the playback's last time shown
  // (the display ticks every 100 ms and the end of the file shows none)
  // then lies in its third second even when a tick comes late.
  ASSERT_TRUE(PumpUntil([&] { return ShownSeconds(form.lTimeString->Caption()) >= 2.5; }, 5000))
      << form.lTimeString->Caption();
  form.Test().cmdStopRecord_Click();
  const std::string file = form.Test().TestFile();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(plat::TempFolder()));
  const auto bytes = std::filesystem::file_size(file);
  EXPECT_GE(bytes, 64000u * 24 / 10);  // about two and a half seconds of 32 kHz 16-bit mono
  EXPECT_LE(bytes, 64000u * 30 / 10);
  EXPECT_TRUE(form.cmdPlay->isEnabled());
  EXPECT_TRUE(form.cmdSave->isEnabled());

  form.lTimeString->SetCaption("");
  form.Test().cmdPlay_Click();
  EXPECT_FALSE(form.cmdRecord->isEnabled());
  std::string last;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!form.lTimeString->Caption().empty()) last = form.lTimeString->Caption();
        return !form.tmrGetPlayTime->Enabled();
      },
      6000));
  // The display ran to 0:00:02 and stays at its last time, never past the
  // recording's length.
  EXPECT_EQ(last.rfind("0:00:02.", 0), 0u) << last;
  EXPECT_LE(ShownSeconds(last) * 64000, static_cast<double>(bytes)) << last;
  EXPECT_EQ(form.lTimeString->Caption(), last);
  EXPECT_TRUE(form.cmdRecord->isEnabled());
  EXPECT_TRUE(form.cmdPlay->isVisible() || !form.isVisible());

  EXPECT_TRUE(form.Unload());
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
