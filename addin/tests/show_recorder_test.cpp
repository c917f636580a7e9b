// The slide-show recorder against a host and a core library of the test's
// own: slide titles, the pen's colours, the entries of a recorded show, the
// refused and failed starts, the titles sent to a running recorder bar, and
// the host going away during a recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "addin/dsrImagePowerPoint.h"
#include "addin/frmRecStatus.h"
#include "addin/frmViewer.h"
#include "addin/slide_helpers.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "hook/zqhook.h"
#include "plat/base/text.h"
#include "plat/msg/msg.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/modEncoder.h"
#include "recording/recorder_core.h"
#include "shared/projects/open_project.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class ShowHost : public office::Application {
 public:
  std::string fullName;
  std::vector<std::string> titles{"Intro", "Method", "Results"};
  std::map<int, std::vector<office::SlideText>> texts;
  double slideHeight = 405;
  int position = 0;  // 0: no show
  bool pen = false;
  unsigned penColor = 0xFF0000;
  bool saved = true;
  bool toolbarVisible = true;
  int exits = 0;

  std::string Version() override { return "7.4"; }
  int PresentationCount() override { return 1; }
  std::string FullName() override { return fullName; }
  bool Saved() override { return saved; }
  void SetSaved(bool s) override { saved = s; }
  double SlideWidth() override { return 720; }
  double SlideHeight() override { return slideHeight; }
  std::string DocumentProperty(const std::string& name) override { return name == "Title" ? "  A talk  " : ""; }
  int SlideCount() override { return static_cast<int>(titles.size()); }
  std::string SlideTitle(int index) override { return titles.at(index - 1); }
  std::vector<office::SlideText> SlideTexts(int index) override { return texts[index]; }
  std::vector<int> SelectedSlides() override { return {1}; }
  void RunSlideShow(int index) override { position = index; }
  bool SlideShowRunning() override { return position > 0; }
  int CurrentShowPosition() override {
    if (!position) throw office::Error("no slide show is running");
    return position;
  }
  void GotoSlide(int index) override { position = index; }
  void ExitSlideShow() override {
    position = 0;
    ++exits;
  }
  void ActivateShowWindow() override {
    if (!position) throw office::Error("no slide show is running");
  }
  void SetPenPointer(bool p) override { pen = p; }
  bool PenPointer() override { return pen; }
  void SetPenColor(unsigned rgb) override { penColor = rgb; }
  unsigned PenColor() override { return penColor; }
  void InstallCommandBars(const office::CommandBars&) override {}
  void RemoveCommandBars() override {}
  void ShowToolbar(bool visible) override { toolbarVisible = visible; }
};

// The core library as the recorder calls it.
struct FakeCore {
  static inline int32_t nextKeyFrame = 0;
  static inline int32_t hookAnswer = 1;
  static inline int hooksInstalled = 0, hooksRemoved = 0;
  static int32_t AddKeyFrame() { return nextKeyFrame; }
  static int16_t Install(uint32_t, int32_t mode) {
    if (mode != 0) return 0;  // the slide-show mode only
    if (hookAnswer) ++hooksInstalled;
    return static_cast<int16_t>(hookAnswer);
  }
  static int16_t Uninstall() {
    ++hooksRemoved;
    return 1;
  }
  static inline int draws = 0, drawEnds = 0;
  static int32_t StartDraw() { return ++draws; }
  static int32_t EndDraw() { return ++drawEnds; }
  static int32_t Length(const char*) { return 9000; }
  static int32_t Empty(const char*) { return 1; }
  // The real library for the project files; no devices, recording or
  // drawing (those entries stay null) but the fakes below.
  static bindings::CoreLibrary Api() {
    bindings::CoreLibrary api = bindings::CoreLib();
    api.EncoderSetFilename = nullptr;
    api.EncoderStart = nullptr;
    api.EncoderStop = nullptr;
    api.EncoderState = nullptr;
    api.EncoderQueryDevice = nullptr;
    api.SetCaptureArea = nullptr;
    api.SetCaptureFrameRate = nullptr;
    api.EncoderTransparent = nullptr;
    api.EnableDunwick = nullptr;
    api.SetVolumeMeter = nullptr;
    api.EncoderInitDevice = nullptr;
    api.EncoderCloseDevice = nullptr;
    api.zqResetAVDevice = nullptr;
    api.CheckAVDevice = nullptr;
    api.CloseAVDevice = nullptr;
    api.GetAudioVolume = nullptr;
    api.GetVolumeScale = nullptr;
    api.CreateCanvas = nullptr;
    api.DeleteCanvas = nullptr;
    api.CanvasEnabled = nullptr;
    api.CreateWhiteboard = nullptr;
    api.DeleteWhiteboard = nullptr;
    api.WhiteboardEnabled = nullptr;
    api.SetPenAttr = nullptr;
    api.AddKeyFrame = AddKeyFrame;
    api.GetLength = Length;
    api.StartDraw = StartDraw;
    api.EndDraw = EndDraw;
    api.IsEmptyProject = Empty;
    return api;
  }
  static bindings::HookLibrary Hook() {
    bindings::HookLibrary hook;
    hook.InstallMessageHook = Install;
    hook.UnInstallMessageHook = Uninstall;
    return hook;
  }
};

class ShowRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    ::setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
    ::setenv("TMPDIR", home_.File("tmp").c_str(), 1);
    fs::create_directories(home_.File("tmp"));
    host_.fullName = home_.Write("talk.odp", "slides");
    modGlobal::HostMode = "PPT";
    api_ = FakeCore::Api();
    bindings::OverrideCoreLib(&api_);
    hook_ = FakeCore::Hook();
    bindings::OverrideHookLib(&hook_);
    FakeCore::nextKeyFrame = 0;
    FakeCore::hookAnswer = 1;
    FakeCore::hooksInstalled = FakeCore::hooksRemoved = 0;
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) messages_.push_back(r.text);
      return ui::DialogAnswer{ui::vbOK, ""};
    });
    addin_.PptApplication = &host_;
    addin_.PptVersion = 7;
  }
  void TearDown() override {
    bindings::OverrideCoreLib(nullptr);
    bindings::OverrideHookLib(nullptr);
    ui::SetDialogScript({});
    modGlobal::CurrentProject().RemoveIndex(-99);
    modGlobal::ProjectFolder.clear();
    modGlobal::MediaFile.clear();
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_CONFIG_HOME");
  }

  addin::ViewerServices Services() {
    addin::ViewerServices s;
    s.MapPresentationProject = [this] {
      modGlobal::MediaFile = addin::ProjectKey(host_.FullName());
      std::string folder = "_zqproj_";
      modGlobal::MakeTempFolder(folder);
      modGlobal::ProjectFolder = folder;
      return true;
    };
    s.OpenProject = [](bool bNew) { return modInit::OpenProject(bNew); };
    s.PrepareCapture = [] { return true; };
    s.StartEncoding = [this] {
      ++starts_;
      return startAnswer_;
    };
    s.StopEncoding = [this] {
      ++stops_;
      return true;
    };
    s.RunRecorder = [this](const std::vector<std::string>& args) { recorderRuns_.push_back(args); };
    return s;
  }

  // The host's events of a show started at slide 1 by the record command.
  void BeginRecordedShow(addin::frmViewer& v) {
    addin_.RecordRequested = true;
    addin_.StartSlideIndex = 1;
    host_.RunSlideShow(1);
    v.PptApp_SlideShowBegin();
    v.PptApp_SlideShowNextSlide();
  }
  void GoTo(addin::frmViewer& v, int slide, int32_t keyFrameMs) {
    host_.position = slide;
    FakeCore::nextKeyFrame = keyFrameMs;
    v.PptApp_SlideShowNextSlide();
  }
  void EndShow(addin::frmViewer& v) {
    host_.position = 0;
    v.PptApp_SlideShowEnd();
  }
  static std::vector<std::pair<std::string, std::string>> Entries() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const CIndexItem& i : modGlobal::CurrentProject().IndexItem) out.push_back({i.title, i.pos});
    return out;
  }

  testsupport::TempDir home_;
  ShowHost host_;
  bindings::CoreLibrary api_;
  bindings::HookLibrary hook_;
  addin::dsrImagePowerPoint addin_{addin::Services{}};
  std::vector<std::string> messages_;
  std::vector<std::vector<std::string>> recorderRuns_;
  bool startAnswer_ = true;
  int starts_ = 0, stops_ = 0;
};

TEST(SlideTitle, PlaceholderFirstThenALargeTextNearTheTopThenTheDefault) {
  struct Case {
    const char* placeholder;
    std::vector<office::SlideText> texts;
    const char* title;
  };
  const double h = 400;  // the slide's height in points
  for (const Case& c : std::vector<Case>{
           {"Agenda", {{"Welcome", 10, 40}}, "Agenda"},
           {"", {{"Welcome", 0.1 * h, 24}}, "Welcome"},
           {"", {{"small", 0.1 * h, 20}, {"low", 0.5 * h, 30}}, "Slide 3"},
           {"", {{"at a fifth", 0.2 * h, 30}}, "Slide 3"},
           {"", {}, "Slide 3"},
           {"Slide 3", {{"Found", 1, 28}}, "Found"},
           {"Slide 3", {}, "Slide 3"},
       }) {
    ShowHost host;
    host.slideHeight = h;
    host.titles = {"", "", c.placeholder};
    host.texts[3] = c.texts;
    EXPECT_EQ(modSlide::GetSlideTitle(host, 3, "Slide 3"), c.title) << c.placeholder;
  }
}

TEST(PenColor, SwitchTakesThePenThenCyclesItsColours) {
  ShowHost host;
  host.position = 1;
  std::vector<unsigned> seen;
  for (int i = 0; i < 5; ++i) {
    modSlide::SwitchPenColor(host);
    ASSERT_TRUE(host.pen);
    seen.push_back(host.penColor);
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF0000}));
  host.penColor = 0xFFFFFF;
  modSlide::SwitchPenColor(host);
  EXPECT_EQ(host.penColor, 0xFF0000u) << "any other colour becomes red";
  host.position = 0;
  host.pen = false;
  modSlide::SwitchPenColor(host);
  EXPECT_FALSE(host.pen) << "no show, no pen";
}

TEST(RecStatusText, WholeSecondsAsHoursMinutesSecondsWithoutOverflow) {
  struct Case {
    uint64_t ms;
    const char* text;
  };
  for (const Case& c : {Case{0, "REC 0:00:00"}, Case{425000, "REC 0:07:05"}, Case{3600000, "REC 1:00:00"},
                        Case{1499, "REC 0:00:01"}, Case{uint64_t{400} * 3600000 + 59000, "REC 400:00:59"}})
    EXPECT_EQ(addin::RecStatusText(c.ms), c.text) << c.ms;
}

TEST(DocumentProperty, TrimmedAndEmptyWhereTheHostHasNone) {
  ShowHost host;
  EXPECT_EQ(modSlide::GetDocumentProperty(host, "title"), "A talk");
  EXPECT_EQ(modSlide::GetDocumentProperty(host, "manager"), "");
}

TEST_F(ShowRecorderTest, RecordedShowGetsOneEntryPerSlideChangeAndIsSavedAtItsEnd) {
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  ASSERT_TRUE(addin_.PptRecording) << (messages_.empty() ? "" : messages_.front());
  EXPECT_TRUE(v.EncoderStarted);
  EXPECT_EQ(FakeCore::hooksInstalled, 1);
  EXPECT_FALSE(host_.toolbarVisible) << "the add-in's toolbar would be recorded";
  ASSERT_EQ(recorderRuns_.size(), 1u);
  EXPECT_EQ(recorderRuns_[0], (std::vector<std::string>{"-regpath", addin::ProjectKey(host_.fullName)}));

  GoTo(v, 2, 3000);
  GoTo(v, 2, 3100);  // the same slide again: nothing
  v.LastSlideTick -= 2000;  // the slide was shown exactly 2 s: its own entry stays
  GoTo(v, 3, 6000);
  GoTo(v, 1, 0);  // no key frame: no entry
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{
                           {"Intro", "0"}, {"Method", "3000"}, {"Results", "6000"}}));

  EndShow(v);
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_FALSE(addin_.RecordRequested);
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(FakeCore::hooksRemoved, 1);
  EXPECT_TRUE(host_.toolbarVisible) << "the toolbar comes back after the show";
  EXPECT_EQ(modGlobal::CurrentProject().duration(), 9000);
  EXPECT_EQ(modGlobal::CurrentProject().title, "A talk");
  EXPECT_FALSE(fs::exists(modGlobal::ProjectFolder)) << "the working folder goes with the show";
}

// The program's own project and working folder are not the recording's:
// the entries, the abstract and the folder the show removes are those of the
// session the viewer was made with.
TEST_F(ShowRecorderTest, TheShowIsRecordedIntoTheViewersSession) {
  std::string folder, media, name = "project.zqp";
  CProjectFile project;
  const appbase::ProjectSession session(folder, media, folder, name, project);
  addin::ViewerServices s = Services();
  s.MapPresentationProject = [&] {
    media = addin::ProjectKey(host_.FullName());
    folder = "_zqproj_";
    modGlobal::MakeTempFolder(folder);
    return true;
  };
  s.OpenProject = [](bool) { return true; };
  modGlobal::ProjectFolder = home_.File("own");
  fs::create_directories(modGlobal::ProjectFolder);
  modGlobal::MediaFile = home_.File("own.zq");
  modGlobal::CurrentProject().title = "own";

  addin::frmViewer v(addin_, s, session);
  BeginRecordedShow(v);
  ASSERT_TRUE(addin_.PptRecording) << (messages_.empty() ? "" : messages_.front());
  ASSERT_EQ(recorderRuns_.size(), 1u);
  EXPECT_EQ(recorderRuns_[0], (std::vector<std::string>{"-regpath", addin::ProjectKey(host_.fullName)}));
  GoTo(v, 2, 3000);
  std::vector<std::string> titles;
  for (const CIndexItem& i : project.IndexItem) titles.push_back(i.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Intro", "Method"}));
  EXPECT_TRUE(Entries().empty());
  ASSERT_TRUE(fs::exists(folder));

  EndShow(v);
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_EQ(project.title, "A talk");
  EXPECT_EQ(modGlobal::CurrentProject().title, "own");
  EXPECT_FALSE(fs::exists(folder)) << "the session's working folder goes with the show";
  EXPECT_TRUE(fs::exists(modGlobal::ProjectFolder));
  modGlobal::CurrentProject().title.clear();
}

TEST_F(ShowRecorderTest, HookMessagesDrawOnlyWithThePenAndF12EndsTheRecordedShow) {
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  ASSERT_TRUE(addin_.PptRecording);
  FakeCore::draws = FakeCore::drawEnds = 0;
  plat::SendMessage(v.hWnd(), PenLeftDownMessage, 1, 300);
  EXPECT_EQ(FakeCore::draws, 0) << "the arrow pointer draws nothing";
  host_.pen = true;
  plat::SendMessage(v.hWnd(), PenLeftDownMessage, 1, 300);
  plat::SendMessage(v.hWnd(), PenLeftUpMessage, 1, 320);
  EXPECT_EQ(FakeCore::draws, 1);
  EXPECT_EQ(FakeCore::drawEnds, 1);
  plat::SendMessage(v.hWnd(), HotKeyF9Message, 1, 10);
  EXPECT_EQ(Entries().size(), 1u) << "F9 marks nothing in a recorded show";
  plat::SendMessage(v.hWnd(), HotKeyF12Message, 1, 10);
  EXPECT_EQ(host_.position, 0) << "F12 ends the show";
  v.PptApp_SlideShowEnd();
  EXPECT_FALSE(addin_.PptRecording);
}

TEST_F(ShowRecorderTest, QuickSlidesReplaceTheLastEntryOnlyWithTheSetting) {
  for (const char* skip : {"1", "0"}) {
    plat::SettingsStore::Write("configure", "chkSkipPres", skip);
    addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
    BeginRecordedShow(v);
    ASSERT_TRUE(addin_.PptRecording);
    GoTo(v, 2, 3000);  // the first change always keeps its entry
    GoTo(v, 3, 3500);  // 500 ms later
    const auto entries = Entries();
    if (std::string(skip) == "1")
      EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"Intro", "0"}, {"Results", "3500"}}));
    else
      EXPECT_EQ(entries.size(), 3u);
    EndShow(v);
    modGlobal::CurrentProject().RemoveIndex(-99);
  }
}

TEST_F(ShowRecorderTest, RefusedAndFailedStartsUndoWhatTheySetUp) {
  struct Case {
    const char* name;
    int16_t hook;
    bool start;
    bool messageShown;
  };
  for (const Case& c : {Case{"hook held elsewhere", 0, true, true}, Case{"encoder fails", 1, false, false}}) {
    FakeCore::hookAnswer = c.hook;
    FakeCore::hooksInstalled = FakeCore::hooksRemoved = 0;
    startAnswer_ = c.start;
    messages_.clear();
    addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
    BeginRecordedShow(v);
    EXPECT_FALSE(addin_.PptRecording) << c.name;
    EXPECT_TRUE(addin_.RecordAborted) << c.name;
    EXPECT_EQ(host_.position, 0) << c.name << ": the show started by Record is ended";
    EXPECT_EQ(FakeCore::hooksRemoved, FakeCore::hooksInstalled) << c.name;
    EXPECT_EQ(!messages_.empty(), c.messageShown) << c.name;
    EndShow(v);
    EXPECT_TRUE(host_.toolbarVisible) << c.name << ": the toolbar comes back with the show's end";
    EXPECT_EQ(stops_, 0) << c.name << ": no encoder ran";
  }
}

TEST_F(ShowRecorderTest, AStartThatFailsAfterTheEncoderStartedStopsIt) {
  addin::ViewerServices s = Services();
  s.StartEncoding = [this] {
    ++starts_;
    modEncoder::EncoderStartReached = true;  // the library's start was called, then a step failed
    return false;
  };
  addin::frmViewer v(addin_, s, appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_FALSE(v.EncoderStarted);
  EXPECT_EQ(stops_, 1);
  EXPECT_TRUE(addin_.RecordAborted);
  EXPECT_EQ(FakeCore::hooksRemoved, FakeCore::hooksInstalled);
}

TEST_F(ShowRecorderTest, AnotherRecordingRefusesTheStart) {
  plat::SettingsStore::Write("tokens\\Brivanta", "project", "/t/other.qvm");
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", std::to_string(modGlobal::GetTickCount31()));
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(addin_.RecordAborted);
}

TEST_F(ShowRecorderTest, AutoRecordRecordsAShowThatRecordDidNotStart) {
  plat::SettingsStore::Write("configure", "chkAutoRecord", "1");
  host_.saved = false;
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  host_.RunSlideShow(2);
  v.PptApp_SlideShowBegin();
  v.PptApp_SlideShowNextSlide();
  ASSERT_TRUE(addin_.PptRecording);
  EXPECT_EQ(addin_.StartSlideIndex, 2);
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, std::string>>{{"Method", "0"}}));
  host_.saved = true;  // the show's side effects
  EndShow(v);
  EXPECT_FALSE(host_.saved) << "the presentation's saved state is put back";
  EXPECT_EQ(stops_, 1);
}

TEST_F(ShowRecorderTest, ShowOfAPresentationAnotherAddinRecordsIsLeftAlone) {
  plat::SettingsStore::Write("tokens\\PowerPoint", "recording", "1");
  plat::SettingsStore::Write("tokens\\PowerPoint", "project", "/elsewhere/other.qvm");
  plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime", std::to_string(modGlobal::GetTickCount31()));
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_EQ(starts_, 0);
  EXPECT_TRUE(messages_.empty());
  EndShow(v);
  EXPECT_EQ(stops_, 0);
}

TEST_F(ShowRecorderTest, ClosingThePresentationEndsItsRecordedShow) {
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  ASSERT_TRUE(addin_.PptRecording);
  v.PptApp_PresentationClose(host_.fullName);
  EXPECT_EQ(host_.exits, 1);
  v.PptApp_SlideShowEnd();
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_EQ(stops_, 1);
}

TEST_F(ShowRecorderTest, TheHostGoingAwayStopsAndSavesTheRecording) {
  addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
  BeginRecordedShow(v);
  ASSERT_TRUE(addin_.PptRecording);
  GoTo(v, 2, 3000);
  host_.position = 0;
  v.HostGone();
  EXPECT_FALSE(addin_.PptRecording);
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_EQ(modGlobal::CurrentProject().duration(), 9000);
}

TEST_F(ShowRecorderTest, AnUnrecordedShowSendsEachTitleAndTheEndToTheRecorderBar) {
  std::vector<std::string> received;
  std::vector<std::pair<uint32_t, uintptr_t>> pen;
  plat::WindowId bar = plat::CreateWindow("", "BrivantaWin", [&](plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m >= PenLeftDownMessage && m <= PenRightUpMessage) {
      pen.push_back({m, wp});
      return intptr_t{0};
    }
    if (m == plat::WM_COPYDATA && wp == 0) {
      const auto* d = reinterpret_cast<const plat::COPYDATASTRUCT*>(lp);
      EXPECT_EQ(d->dwData, 0u);
      received.push_back(plat::Utf16LeBytesToUtf8(
          std::string_view(static_cast<const char*>(d->lpData), d->cbData)));
      return intptr_t{1};
    }
    return plat::DefWindowProc(w, m, wp, lp);
  });
  ASSERT_NE(bar, 0u);
  host_.titles[1] = "";  // no title: "Slide " and its position
  {
    addin::frmViewer v(addin_, Services(), appbase::ProjectSession::Program());
    host_.RunSlideShow(1);
    v.PptApp_SlideShowBegin();
    v.PptApp_SlideShowNextSlide();
    EXPECT_FALSE(host_.toolbarVisible) << "the toolbar would stand over the slides";
    host_.position = 2;
    v.PptApp_SlideShowNextSlide();
    // The pen goes to the bar only while the show's pointer is the pen.
    v.SendPenOp(PenLeftDownMessage);
    host_.pen = true;
    v.SendPenOp(PenLeftDownMessage);
    v.SendPenOp(PenLeftUpMessage);
    EXPECT_EQ(pen, (std::vector<std::pair<uint32_t, uintptr_t>>{{PenLeftDownMessage, 0}, {PenLeftUpMessage, 0}}));
    EndShow(v);
    EXPECT_TRUE(host_.toolbarVisible);
    EXPECT_FALSE(addin_.PptRecording);
    EXPECT_EQ(starts_, 0);
  }
  plat::DestroyWindow(bar);
  EXPECT_EQ(received, (std::vector<std::string>{"Intro", "Slide 2", "** after talk.odp"}));
  EXPECT_EQ(addin::SlideTitleBytes("Ab"), std::string("A\0b\0", 4));
  EXPECT_EQ(addin::SlideTitleBytes(""), "");
}

}  // namespace
