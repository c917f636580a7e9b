// The bar over the real core library and a sound server of the test's own:
// the server ends in the middle of a recording, or there is no microphone
// at all.  The bar leaves the recording with the device message, keeps what
// was recorded and stays up for the next recording.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "appbase/frmMsgBox.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "core/engine/recorder_context.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_exports.h"
#include "editor/tests/editor_fixture.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "private_pulse.h"
#include "recorder/frmMainBar.h"
#include "recording/modEncoder.h"
#include "recording/recorder_core.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

using testsupport::PumpUntil;

namespace {

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

std::string ShippedResXml() {
  std::ifstream in(std::string(BRV_PROGRAM_DIR) + "/res.xml", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DeviceLossBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    editortest::PrivateUserFolders();
    xvfb_ = new screentest::XvfbServer(640, 480, 24);
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    const std::string texts = ShippedResXml();
    ASSERT_FALSE(texts.empty()) << "no res.xml in " << BRV_PROGRAM_DIR;
    program_.dir().Write("res.xml", texts);
    modLanguage::ResetLanguageFile();
    editortest::ResetGlobals();
    modGlobal::AppIdentity = "Quorvel";
    modGlobal::IndexCounter = 0;
    plat::SettingsStore::Write("configure", "audioDevice", testsupport::PrivatePulse::kMicrophone);
    plat::SettingsStore::Write("configure", "chkLowVolDetect", "0");
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::ModalForm && r.form) {
        if (auto* box = dynamic_cast<frmMsgBox*>(r.form)) {
          messages_.push_back(box->lMsg.Caption());
          box->cmdOK.click();
        }
        return ui::DialogAnswer{};
      }
      messages_.push_back(r.text);
      return ui::DialogAnswer{r.buttons == ui::vbYesNoCancel ? ui::vbNo : ui::vbOK, ""};
    });
  }
  void TearDown() override {
    if (bar_ && bar_->IsLoaded()) {
      EXPECT_TRUE(bar_->Unload());
    }
    bar_.reset();
    ui::SetDialogScript({});
  }

  void OpenBar() {
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
    media_ = dir_.File("lesson.qvm");
    frmNewProject start;
    start.openProj(media_, false);
    ASSERT_TRUE(bar_->IsLoaded());
  }
  static bool LibraryRecords() { return recorder::CallOr(bindings::CoreLib().EncoderQueryDevice, 0) > 0; }
  bool Shown(const std::string& text) const {
    for (const std::string& m : messages_)
      if (m == text) return true;
    return false;
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : messages_) all += "[" + m + "] ";
    return all;
  }
  // The bar is idle and ready for the next recording.
  void ExpectReady() {
    EXPECT_TRUE(bar_->IsLoaded());
    EXPECT_FALSE(modGlobal::IsRecording);
    ASSERT_NE(bar_->RecordButton(), nullptr);
    EXPECT_TRUE(bar_->RecordButton()->isEnabled());
    EXPECT_EQ(bar_->RecordButton()->property("Key").toString().toStdString(), "record");
  }

  static screentest::XvfbServer* xvfb_;
  editortest::ProgramFolder program_;
  testsupport::TempDir dir_;
  std::unique_ptr<recorder::frmMainBar> bar_;
  std::string media_;
  std::vector<std::string> messages_;
};
screentest::XvfbServer* DeviceLossBar::xvfb_ = nullptr;

TEST_F(DeviceLossBar, SoundServerEndingStopsTheRecordingAndKeepsIt) {
  testsupport::PrivatePulse pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  OpenBar();
  bar_->StartWinRecord();
  ASSERT_TRUE(PumpUntil([&] { return modGlobal::IsRecording && bar_->RecordStartDone; }, 15000)) << Messages();
  ASSERT_TRUE(PumpUntil([&] { return bar_->lStatus.Caption().rfind(" Rec ", 0) == 0; }, 2000))
      << bar_->lStatus.Caption();
  // Just past a status poll, so that the next one is nearly 3 s away.
  PumpUntil([] { return plat::GetTickCount() - modGlobal::RecordStartTick >= 3150; }, 5000);
  ASSERT_TRUE(messages_.empty()) << Messages();

  pulse.Kill();
  const uint32_t killedAt = plat::GetTickCount();
  // From the moment the library has ended the recording, the bar leaves
  // it at its next display tick, not at the next status poll.
  uint32_t endedAt = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!endedAt && !LibraryRecords()) endedAt = plat::GetTickCount();
        return !modGlobal::IsRecording;
      },
      10000))
      << "the bar still records; " << bar_->lStatus.Caption();
  ASSERT_NE(endedAt, 0u);
  EXPECT_LT(plat::GetTickCount() - endedAt, 1000u) << "the library ended " << endedAt - killedAt << " ms after the kill";
  EXPECT_EQ(bar_->lStatus.Caption().find("Rec"), std::string::npos) << bar_->lStatus.Caption();

  const std::string text = modEncoder::StateText(ENCODER_DEVICE_LOST);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text, modLanguage::GetLangText("frmMainBar", "msgDeviceLost"));
  EXPECT_TRUE(Shown(text)) << Messages();
  EXPECT_EQ(messages_.size(), 1u) << "one message for one loss: " << Messages();
  ExpectReady();

  // What was recorded before the loss is the project's: a clean stop.
  EXPECT_EQ(verifyWholeZqFile(media_.c_str()), 1);
  EXPECT_GE(GetLength(media_.c_str()), 1500);
  EXPECT_GE(modGlobal::CurrentProject().duration(), 1500);
  const enginetest::Walk w = enginetest::WalkFile(media_);
  ASSERT_TRUE(w.ok);
  EXPECT_GT(w.Count(FRAME), 0);
  EXPECT_GE(w.AudioTimes().size(), 1500u / 64);
  EXPECT_FALSE(Exists(media_ + "._tmp"));
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "recording", ""), "0");

  // With no server now, the next start says there is no microphone.
  messages_.clear();
  bar_->StartWinRecord();
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(Shown(modLanguage::GetLangText("frmCommon", "msgAudioErr"))) << Messages();
  ExpectReady();
}

// No microphone: a server without a source, or no server at all.
struct NoMicrophone {
  const char* name;
  bool server;
};

void PrintTo(const NoMicrophone& c, std::ostream* os) { *os << c.name; }

class NoMicrophoneBar : public DeviceLossBar, public ::testing::WithParamInterface<NoMicrophone> {};

TEST_P(NoMicrophoneBar, StartSaysSoAndTheBarStaysUp) {
  std::unique_ptr<testsupport::PrivatePulse> pulse;
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string was = saved ? saved : "";
  if (GetParam().server) {
    pulse = std::make_unique<testsupport::PrivatePulse>(false);
    ASSERT_TRUE(pulse->ok()) << pulse->error();
  } else {
    ::setenv("PULSE_SERVER", ("unix:" + dir_.File("no-server")).c_str(), 1);
  }
  OpenBar();
  bar_->StartWinRecord();
  PumpUntil([] { return false; }, 300);
  const std::string text = modLanguage::GetLangText("frmCommon", "msgAudioErr");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(Shown(text)) << Messages();
  ExpectReady();
  EXPECT_FALSE(Exists(media_ + "._tmp/media.rec.tmp"));
  // The bar still answers: a second try says the same.
  messages_.clear();
  bar_->StartWinRecord();
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(Shown(text)) << Messages();
  ExpectReady();
  pulse.reset();
  if (saved)
    ::setenv("PULSE_SERVER", was.c_str(), 1);
  else
    ::unsetenv("PULSE_SERVER");
}

INSTANTIATE_TEST_SUITE_P(Cases, NoMicrophoneBar,
                         ::testing::Values(NoMicrophone{"ServerWithoutSource", true},
                                           NoMicrophone{"NoServer", false}),
                         [](const ::testing::TestParamInfo<NoMicrophone>& i) { return std::string(i.param.name); });

}  // namespace
