// The bar on a display of the test's own with a window manager, the test
// sound server and XTest keys: F12 starts, F9 marks, F12 stops and saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appbase/frmMsgBox.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_exports.h"
#include "core/format/media_format.h"
#include "editor/tests/editor_fixture.h"
#include "plat/audio/audio.h"
#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/msg/msg.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/bar_hook.h"
#include "recorder/frmMainBar.h"
#include "recording/options/frmVolMsg.h"
#include "recording/recorder_state.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_pump.h"

using testsupport::PumpUntil;

namespace fs = std::filesystem;

namespace {

constexpr uint32_t XK_F9 = 0xffc6, XK_F12 = 0xffc9;

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Sends a slide title to the published bar from another process.
TEST_CHILD(send_title) {
  const plat::WindowId bar = plat::FindWindow("", "BrivantaWin");
  if (!bar) return 2;
  const std::string bytes = plat::Utf8ToUtf16LeBytes(args.at(0));
  plat::COPYDATASTRUCT cds;
  cds.cbData = static_cast<uint32_t>(bytes.size());
  cds.lpData = bytes.data();
  intptr_t result = -1;
  return plat::SendMessageTimeout(bar, plat::WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds), 10000, &result) ? 0
                                                                                                               : 3;
}

class RecorderBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    editortest::PrivateUserFolders();
    xvfb_ = new screentest::XvfbServer(640, 480, 24);
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    wm_ = new hooktest::WindowManager(xvfb_->display());
  }
  static void TearDownTestSuite() {
    delete wm_;
    delete xvfb_;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    ASSERT_TRUE(wm_->ok());
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_->display());
    ASSERT_TRUE(input_->ok());
    // Another program has the keyboard, as when a lecture is recorded.
    focused_ = std::make_unique<hooktest::TestWindow>(xvfb_->display(), 100, 200, 300, 200, "notes", "notesWindow");
    ASSERT_TRUE(focused_->ok());
    ASSERT_TRUE(focused_->Focus());
    editortest::ResetGlobals();
    modGlobal::AppIdentity = "Quorvel";
    modGlobal::IndexCounter = 0;
    plat::SettingsStore::Write("configure", "audioDevice", "Sine microphone");
    // Every message box is answered at once; its text is kept.
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::ModalForm && r.form) {
        if (auto* box = dynamic_cast<frmMsgBox*>(r.form)) {
          messages_.push_back(box->lMsg.Caption());
          box->cmdOK.click();
        }
        return ui::DialogAnswer{};
      }
      messages_.push_back(r.text);
      // "Save the new project?" at unload: No, so that the bar unloads and
      // gives the hook back for the next test's bar.
      return ui::DialogAnswer{r.buttons == ui::vbYesNoCancel ? ui::vbNo : ui::vbOK, ""};
    });
    bar_ = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
    media_ = dir_.File("lesson.qvm");
    frmNewProject start;
    start.openProj(media_, false);
    ASSERT_TRUE(bar_->IsLoaded());
  }
  void TearDown() override {
    if (bar_ && bar_->IsLoaded()) {
      EXPECT_TRUE(bar_->Unload());
    }
    bar_.reset();
    ui::SetDialogScript({});
    recorderForms::frmVolMsg = nullptr;
    recorderForms::UnloadVolMsg = nullptr;
    recorderForms::frmVolSetting = nullptr;
  }

  static void Pump(int ms) { PumpUntil([] { return false; }, ms); }
  size_t Items() const { return modGlobal::CurrentProject().IndexItem.size(); }
  void Key(uint32_t keysym) {
    input_->Tap(keysym);
    input_->Sync();
  }
  bool StartByF12() {
    Key(XK_F12);
    return PumpUntil([&] { return modGlobal::IsRecording && bar_->RecordStartDone; }, 15000);
  }
  bool StopByF12() {
    Key(XK_F12);
    return PumpUntil([] { return !modGlobal::IsRecording; }, 60000);
  }
  bool Shown(const std::string& text) const {
    for (const std::string& m : messages_)
      if (m == text) return true;
    return false;
  }

  // Records from the named source, at least minMs and until the low-volume
  // watch ended (at most 20 s), with the warning forms registered; counts
  // the watch's checks and notes the check at which the warning opened.
  bool RecordFrom(const char* source, int minMs) {
    plat::audio::SourceInfo info;
    if (!plat::audio::FindSourceByDescription(source, info)) return false;
    plat::SettingsStore::Write("configure", "audioDevice", source);
    plat::SettingsStore::Write("configure", "chkLowVolDetect", "1");
    plat::SettingsStore::Write("configure", "chkSetVolBefRec", "0");
    recorder::RegisterOptionForms();
    auto check = bar_->tmrLowVolTest.OnTimer;
    bar_->tmrLowVolTest.OnTimer = [this, check] {
      ++checks_;
      check();
      if (modGlobal::VolumeWarningOpen && openedAt_ == 0) openedAt_ = checks_;
    };
    EXPECT_TRUE(StartByF12());
    const uint32_t start = plat::GetTickCount();
    PumpUntil([&] { return !bar_->tmrLowVolTest.Enabled() && checks_ > 0; }, 20000);
    Pump(std::max(400, minMs - static_cast<int>(plat::GetTickCount() - start)));
    warningAtStop_ = modGlobal::VolumeWarningOpen && recorder::VolMsg().isVisible();
    EXPECT_TRUE(StopByF12());
    return true;
  }

  static screentest::XvfbServer* xvfb_;
  static hooktest::WindowManager* wm_;
  std::unique_ptr<hooktest::XInputDriver> input_;
  std::unique_ptr<hooktest::TestWindow> focused_;
  testsupport::TempDir dir_;
  editortest::ProgramFolder program_;
  std::unique_ptr<recorder::frmMainBar> bar_;
  std::string media_;
  std::vector<std::string> messages_;
  int checks_ = 0, openedAt_ = 0;
  bool warningAtStop_ = false;
};
screentest::XvfbServer* RecorderBar::xvfb_ = nullptr;
hooktest::WindowManager* RecorderBar::wm_ = nullptr;

TEST_F(RecorderBar, F12RecordsF9MarksF12StopsIntoAVerifiedProject) {
  // The new project's bar is up, published under its window text.
  EXPECT_TRUE(bar_->isVisible());
  EXPECT_TRUE(modGlobal::bNewProject);
  EXPECT_EQ(plat::FindWindow("", "BrivantaWin"), bar_->hWnd());
  ASSERT_TRUE(StartByF12()) << "hook " << modHook::MessageHookInstalled << " recording " << modGlobal::IsRecording
                            << " " << (messages_.empty() ? "" : messages_.back());
  EXPECT_TRUE(Exists(media_ + "._tmp/media.rec.tmp"));
  Pump(1200);
  Key(XK_F9);
  ASSERT_TRUE(PumpUntil([&] { return Items() == 2; }, 5000));
  Pump(1000);
  Key(XK_F9);
  ASSERT_TRUE(PumpUntil([&] { return Items() == 3; }, 5000));
  // The marker holds the marks already.
  CProjectFile marker;
  ASSERT_TRUE(marker.Load(media_ + "._tmp/media.rec.tmp"));
  EXPECT_EQ(marker.IndexItem.size(), 3u);
  Pump(1000);
  ASSERT_TRUE(StopByF12());

  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(verifyWholeZqFile(media_.c_str()), 1);
  EXPECT_FALSE(Exists(media_ + "._tmp"));
  EXPECT_FALSE(Exists(media_ + ".zqp.tmp"));

  // The embedded project: three items at key-frame times.
  const std::string zqp = dir_.File("embedded.zqp");
  ASSERT_EQ(GetExtendDataFromProject(media_.c_str(), zqp.c_str(), dir_.File("c.gif").c_str(),
                                     dir_.File("p.gif").c_str(), dir_.File("i.txt").c_str()),
            0);
  CProjectFile embedded;
  ASSERT_TRUE(embedded.Load(zqp));
  ASSERT_EQ(embedded.IndexItem.size(), 3u);
  EXPECT_EQ(embedded.IndexItem[0].title, "index 1");
  EXPECT_EQ(embedded.IndexItem[0].pos, "0");
  EXPECT_EQ(embedded.IndexItem[1].title, "index 2");
  EXPECT_EQ(embedded.IndexItem[2].title, "index 3");
  const enginetest::Walk w = enginetest::WalkFile(media_);
  ASSERT_TRUE(w.ok);
  int32_t previous = 0;
  for (size_t i = 1; i < 3; ++i) {
    const int32_t t = std::atoi(embedded.IndexItem[i].pos.c_str());
    EXPECT_GT(t, previous);
    EXPECT_EQ(t % 64, 0);
    bool atKeyFrame = false;
    for (const zqIndex& e : w.hi.entries) atKeyFrame |= static_cast<int32_t>(e.timeMs) == t && w.KeyFrameAt(e.offset, t);
    EXPECT_TRUE(atKeyFrame) << t;
    previous = t;
  }
  EXPECT_GT(w.Count(FRAME), 0);
  EXPECT_GT(w.Count(AUDIO), 0);
  EXPECT_GT(w.Count(CURSOR) + w.Count(CURSOR_PIC), 0);
  EXPECT_EQ(embedded.MaxScreenSize, "640x480");
  EXPECT_GT(embedded.duration(), 3000);
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "recording", ""), "0");
}

// The media file cannot be written: the recording's pieces and its marker
// stay for the next opening, and the project description lies beside it.
TEST_F(RecorderBar, WriterFailureKeepsPiecesAndMarker) {
  // A first recording writes the media file itself; the second one writes
  // pieces beside it.
  ASSERT_TRUE(StartByF12());
  Pump(800);
  ASSERT_TRUE(StopByF12());
  ASSERT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_TRUE(StartByF12());
  // From now on no file of this process may grow beyond 16 KB: the
  // recording's writes fail, the small project files still fit.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  Pump(1500);
  Key(XK_F9);
  PumpUntil([&] { return Items() == 2; }, 5000);
  Pump(500);
  const bool stopped = StopByF12();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(Shown("write file error!")) << (messages_.empty() ? "no message" : messages_.front());
  EXPECT_TRUE(Exists(media_ + "._tmp/media.rec.tmp"));
  bool piece = false;
  std::string names;
  ASSERT_TRUE(Exists(media_ + "._tmp"));
  for (const auto& e : fs::recursive_directory_iterator(media_ + "._tmp")) {
    names += e.path().string() + " ";
    piece |= e.path().filename().string().find("TMP") != std::string::npos;
  }
  EXPECT_TRUE(piece) << names;
  CProjectFile copy;
  ASSERT_TRUE(copy.Load(media_ + ".zqp.tmp"));
  EXPECT_EQ(copy.IndexItem.size(), Items());
  // The bar is idle again and can record.
  EXPECT_FALSE(modGlobal::IsRecording);
  ASSERT_NE(bar_->RecordButton(), nullptr);
  EXPECT_TRUE(bar_->RecordButton()->isEnabled());
}

TEST_F(RecorderBar, SlideTitleFromAnotherProcessAddsAnItemWhileRecording) {
  // Not recording: the title is consumed and ignored.
  testsupport::Child idle;
  ASSERT_TRUE(idle.Start("send_title", {"Idle slide"}));
  ASSERT_TRUE(PumpUntil([&] { return ::waitpid(idle.pid(), nullptr, WNOHANG) != 0; }, 10000));
  EXPECT_EQ(Items(), 0u);

  ASSERT_TRUE(StartByF12());
  Pump(1200);
  testsupport::Child sender;
  ASSERT_TRUE(sender.Start("send_title", {"Slide \xe2\x80\x93 two"}));
  ASSERT_TRUE(PumpUntil([&] { return Items() == 2; }, 10000));
  EXPECT_EQ(modGlobal::CurrentProject().IndexItem[1].title, "Slide \xe2\x80\x93 two");
  EXPECT_GT(std::atoi(modGlobal::CurrentProject().IndexItem[1].pos.c_str()), 0);
  EXPECT_TRUE(modGlobal::SlideTitleReceived);
  PumpUntil([&] { return ::waitpid(sender.pid(), nullptr, WNOHANG) != 0; }, 5000);
  // Past the stop's trim, so that the item lies inside the recording.
  Pump(1000);
  ASSERT_TRUE(StopByF12());
  CProjectFile embedded;
  const std::string zqp = dir_.File("embedded.zqp");
  ASSERT_EQ(GetExtendDataFromProject(media_.c_str(), zqp.c_str(), dir_.File("c.gif").c_str(),
                                     dir_.File("p.gif").c_str(), dir_.File("i.txt").c_str()),
            0);
  ASSERT_TRUE(embedded.Load(zqp));
  ASSERT_EQ(embedded.IndexItem.size(), 2u);
  EXPECT_EQ(embedded.IndexItem[1].title, "Slide \xe2\x80\x93 two");
}

// The low-volume watch through whole recordings: the bar's timer checks the
// level the core posts; silence opens the warning on the 51st check, which
// the stop closes; the sine is heard at once and the watch ends quietly.
TEST_F(RecorderBar, SilentSourceOpensTheWarningOnThe51stCheckAndTheStopClosesIt) {
  if (!RecordFrom("Silent microphone", 0)) GTEST_SKIP() << "no silent source on the test sound server";
  EXPECT_EQ(openedAt_, 51);
  EXPECT_EQ(checks_, 51) << "the timer ends with the warning";
  EXPECT_TRUE(warningAtStop_);
  EXPECT_FALSE(modGlobal::VolumeWarningOpen);
  EXPECT_FALSE(recorder::VolMsg().isVisible());
}

TEST_F(RecorderBar, SineSourceNeverOpensTheWarning) {
  // Past the 51st check's time (10.2 s): no warning came meanwhile either.
  if (!RecordFrom("Sine microphone", 11000)) GTEST_SKIP() << "no sine source on the test sound server";
  EXPECT_EQ(openedAt_, 0);
  EXPECT_GT(checks_, 0);
  EXPECT_LT(checks_, 51) << "sound was heard before the count ran out";
  EXPECT_FALSE(warningAtStop_);
  EXPECT_FALSE(recorder::HasVolMsg() && recorder::VolMsg().isVisible());
}

}  // namespace
