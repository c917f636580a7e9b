// The add-in object against a host of the test's own: the connection's
// version road and state repair, the dispatch with its refusals, and the
// common steps of the project commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "addin/dsrImagePowerPoint.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using addin::dsrImagePowerPoint;

class FakeHost : public office::Application {
 public:
  std::string version = "7.4";
  int presentations = 1;
  std::string fullName = "/talks/intro.odp";
  std::vector<int> selected{1};
  bool barsInstalled = false;
  int installs = 0;
  office::CommandBars bars;
  int showStartedAt = 0;

  std::string Version() override { return version; }
  int PresentationCount() override { return presentations; }
  std::string FullName() override {
    if (presentations == 0) throw office::Error("no presentation is open");
    return fullName;
  }
  bool Saved() override { return true; }
  void SetSaved(bool) override {}
  double SlideWidth() override { return 720; }
  double SlideHeight() override { return 405; }
  std::string DocumentProperty(const std::string&) override { return ""; }
  int SlideCount() override { return 3; }
  std::string SlideTitle(int) override { return ""; }
  std::vector<int> SelectedSlides() override { return selected; }
  void RunSlideShow(int index) override { showStartedAt = index; }
  bool SlideShowRunning() override { return showStartedAt > 0; }
  int CurrentShowPosition() override { return showStartedAt; }
  void GotoSlide(int) override {}
  void ExitSlideShow() override { showStartedAt = 0; }
  void SetPenPointer(bool) override {}
  bool PenPointer() override { return false; }
  void SetPenColor(unsigned) override {}
  void InstallCommandBars(const office::CommandBars& b) override {
    bars = b;
    barsInstalled = true;
    ++installs;
  }
  void RemoveCommandBars() override { barsInstalled = false; }
};

// What the commands reached, and the answers the test gives them.
struct World {
  bool mapped = true;
  int32_t emptyAnswer = 0;
  bool openAnswer = true;
  std::vector<bool> opened;  // bNew of each opening
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  std::vector<std::string> dialogs;
  std::vector<std::string> messages;
  bool volumeRecord = true;
  std::function<void()> duringWork;
};

class AddinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
    ::setenv("TMPDIR", home_.File("tmp").c_str(), 1);
    fs::create_directories(home_.File("tmp"));
    presentation_ = home_.Write("intro.odp", "slides");
    host_.fullName = presentation_;
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) w_.messages.push_back(r.text);
      return ui::DialogAnswer{ui::vbOK, ""};
    });
  }
  void TearDown() override {
    // The next test's folder is made where this one's was not.
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ui::SetDialogScript({});
    modGlobal::ProjectFolder.clear();
    modGlobal::MediaFile.clear();
  }

  addin::Services MakeServices() {
    addin::Services s;
    s.MapPresentationProject = [this] {
      if (!w_.mapped) return false;
      modGlobal::MediaFile = addin::ProjectKey(host_.FullName());
      std::string folder = "_zqproj_";
      modGlobal::MakeTempFolder(folder);
      modGlobal::ProjectFolder = folder;
      workingFolders_.push_back(folder);
      return true;
    };
    s.IsEmptyProject = [this](const std::string&) { return w_.emptyAnswer; };
    s.OpenProject = [this](bool bNew) {
      w_.opened.push_back(bNew);
      return w_.openAnswer;
    };
    s.RunAndWait = [this](const std::string& p, const std::vector<std::string>& a) {
      w_.runs.push_back({p, a});
      if (w_.duringWork) w_.duringWork();
    };
    s.ShowDialog = [this](const std::string& form) {
      w_.dialogs.push_back(form);
      if (w_.duringWork && form != "frmVolSetting") w_.duringWork();
      return form == "frmVolSetting" ? w_.volumeRecord : true;
    };
    s.OpenPage = [this](const std::string& page) { w_.dialogs.push_back("page:" + page); };
    return s;
  }

  void WriteMedia() { std::ofstream(addin::ProjectKey(presentation_)) << "media"; }
  bool AnyWorkingFolderLeft() const {
    for (const auto& f : workingFolders_)
      if (fs::exists(f)) return true;
    return false;
  }
  static std::string FreshBeat() { return std::to_string(modGlobal::GetTickCount31()); }

  testsupport::TempDir home_;
  std::string presentation_;
  FakeHost host_;
  World w_;
  std::vector<std::string> workingFolders_;
};

TEST(ProjectKey, IsThePathUpToTheLastDotFollowedByQvmForEveryExtension) {
  struct Case {
    const char* presentation;
    const char* project;
  };
  for (const Case& c :
       {Case{"/t/Intro.odp", "/t/Intro.qvm"}, Case{"/t/Intro.PPTX", "/t/Intro.qvm"},
        Case{"/t/deck.pptm", "/t/deck.qvm"}, Case{"/t/show.ppsx", "/t/show.qvm"}, Case{"/t/plan.potx", "/t/plan.qvm"},
        Case{"/t/intro.final.pptx", "/t/intro.final.qvm"}, Case{"/my.talks/intro", "/my.talks/intro.qvm"}})
    EXPECT_EQ(addin::ProjectKey(c.presentation), c.project) << c.presentation;
}

TEST_F(AddinTest, ConnectionPutsTheCommandBarsInAndTakesTheMajorVersion) {
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  EXPECT_EQ(a.PptVersion, 7);
  EXPECT_FALSE(a.UseRibbon);
  EXPECT_FALSE(a.CommandBusy);
  ASSERT_TRUE(host_.barsInstalled);
  ASSERT_EQ(host_.bars.toolbar.size(), 1u);
  EXPECT_EQ(host_.bars.toolbar[0].command, "rec");
  EXPECT_EQ(host_.bars.toolbar[0].caption, "Quorvel Record");
  EXPECT_EQ(host_.bars.menu.caption, "Quorvel");
  EXPECT_EQ(modGlobal::HostMode, "PPT");
  EXPECT_EQ(ui::ProgramTitle(), "Quorvel for PowerPoint");
  a.OnDisconnection();
  EXPECT_FALSE(host_.barsInstalled);
  EXPECT_EQ(fs::current_path(), fs::path(home_.File("tmp")));
}

TEST_F(AddinTest, VersionWithoutDotKeepsTheEarlierValueAndStillGetsTheBars) {
  host_.version = "unknown";
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  EXPECT_EQ(a.PptVersion, 0);
  EXPECT_TRUE(host_.barsInstalled);
}

TEST_F(AddinTest, ReconnectingLeavesOneSetOfBars) {
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  a.OnDisconnection();
  a.OnConnection(host_);
  EXPECT_TRUE(host_.barsInstalled);
  EXPECT_EQ(host_.installs, 2);
}

TEST_F(AddinTest, StaleRecordingMarkIsRepairedOnlyWithoutPresentations) {
  struct Case {
    int presentations;
    const char* recording;
    const char* recordingAfter;
    const char* projectAfter;
  };
  for (const Case& c : {Case{0, "1", "0", ""}, Case{1, "1", "1", "/t/x.qvm"}, Case{0, "2", "2", "/t/x.qvm"}}) {
    plat::SettingsStore::Write("tokens\\PowerPoint", "recording", c.recording);
    plat::SettingsStore::Write("tokens\\PowerPoint", "project", "/t/x.qvm");
    host_.presentations = c.presentations;
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    EXPECT_EQ(plat::SettingsStore::Read("tokens\\PowerPoint", "recording"), c.recordingAfter) << c.presentations;
    EXPECT_EQ(plat::SettingsStore::Read("tokens\\PowerPoint", "project"), c.projectAfter) << c.presentations;
  }
}

TEST_F(AddinTest, DisconnectionClearsTheHeartbeatOfARecording) {
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  plat::SettingsStore::Write("tokens\\PowerPoint", "recording", "1");
  plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime", FreshBeat());
  plat::SettingsStore::Write("tokens\\PowerPoint", "project", "/t/x.qvm");
  a.OnDisconnection();
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\PowerPoint", "recording"), "0");
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\PowerPoint", "touchtime"), "0");
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\PowerPoint", "project"), "");
  EXPECT_FALSE(modGlobal::IsAppRunning("PowerPoint"));
}

TEST_F(AddinTest, WhileTheAddinRecordsEveryCommandIsRefusedWithItsMessage) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  plat::SettingsStore::Write("tokens\\PowerPoint", "recording", "1");
  plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime", FreshBeat());
  for (const auto& entry : addin::CommandTable()) {
    w_.messages.clear();
    a.NotesButton(entry.id);
    ASSERT_EQ(w_.messages.size(), 1u) << entry.id;
    EXPECT_NE(w_.messages[0].find("PowerPoint"), std::string::npos) << entry.id;
  }
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.dialogs.empty());
  EXPECT_EQ(host_.showStartedAt, 0);

  // A heartbeat a minute old is no recording.
  plat::SettingsStore::Write("tokens\\PowerPoint", "touchtime", std::to_string(modGlobal::GetTickCount31() - 60000));
  a.NotesButton("mnuAbout");
  EXPECT_EQ(w_.dialogs, std::vector<std::string>{"frmAbout"});
}

TEST_F(AddinTest, RecorderHoldingThisPresentationsProjectRefusesEveryCommand) {
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", FreshBeat());
  plat::SettingsStore::Write("tokens\\Brivanta", "project", addin::ProjectKey(presentation_));
  a.NotesButton("mnuAbout");
  EXPECT_EQ(w_.messages, std::vector<std::string>{modLanguage::GetLangText("frmPPT", "msgProjectIsOpen")});
  EXPECT_TRUE(w_.dialogs.empty());
}

TEST_F(AddinTest, RecorderRecordingRefusesOnlyTheSettingsCommands) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  plat::SettingsStore::Write("tokens\\Brivanta", "touchtime", FreshBeat());
  plat::SettingsStore::Write("tokens\\Brivanta", "recording", "1");
  plat::SettingsStore::Write("tokens\\Brivanta", "project", "/elsewhere/other.qvm");
  for (const char* id : {"mnuDevice", "mnuConfigure"}) {
    w_.messages.clear();
    a.NotesButton(id);
    ASSERT_EQ(w_.messages.size(), 1u) << id;
    EXPECT_NE(w_.messages[0].find("Quorvel"), std::string::npos) << id;
  }
  EXPECT_TRUE(w_.dialogs.empty());
  a.NotesButton("mnuEdit");
  ASSERT_EQ(w_.runs.size(), 1u);
}

TEST_F(AddinTest, IdsAreComparedExactly) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  for (const char* id : {"mnuedit", "MNUABOUT", "Rec", "", "mnuAbout "}) a.NotesButton(id);
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.dialogs.empty());
  EXPECT_EQ(host_.showStartedAt, 0);
}

TEST_F(AddinTest, EditStartsTheEditorWithTheMediaPathAsItsOneArgumentAndCleansUp) {
  presentation_ = home_.Write("my talk.odp", "slides");
  host_.fullName = presentation_;
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  w_.duringWork = [&] {
    EXPECT_TRUE(a.CommandBusy);
    EXPECT_TRUE(fs::exists(modGlobal::ProjectFolder));
  };
  a.NotesButton("mnuEdit");
  ASSERT_EQ(w_.runs.size(), 1u);
  EXPECT_EQ(w_.runs[0].first, "zqeditor");
  EXPECT_EQ(w_.runs[0].second, std::vector<std::string>{home_.File("my talk.qvm")});
  EXPECT_EQ(w_.opened, std::vector<bool>{false});
  EXPECT_FALSE(a.CommandBusy);
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, MissingEmptyOrUnreadableMediaStopsTheProjectCommandsWithNoMedia) {
  struct Case {
    bool media;
    int32_t empty;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}, Case{true, -1}}) {
    fs::remove(addin::ProjectKey(presentation_));
    if (c.media) WriteMedia();
    w_.emptyAnswer = c.empty;
    for (const char* id : {"mnuEdit", "mnuAdvEdit"}) {
      w_.messages.clear();
      dsrImagePowerPoint a(MakeServices());
      a.OnConnection(host_);
      a.NotesButton(id);
      EXPECT_EQ(w_.messages, std::vector<std::string>{modLanguage::GetLangText("frmPPT", "msgNoMedia")}) << id;
      EXPECT_FALSE(a.CommandBusy);
    }
  }
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.opened.empty());
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, SettingsCommandsOpenANewProjectWhereTheirRuleSays) {
  struct Case {
    const char* id;
    bool media;
    int32_t empty;
    bool bNew;
    const char* dialog;
  };
  for (const Case& c :
       {Case{"mnuConfigure", false, 0, true, "frmConfig"}, Case{"mnuConfigure", true, 1, false, "frmConfig"},
        Case{"mnuConfigure", true, 0, false, "frmConfig"}, Case{"mnuDevice", false, 0, true, "frmDevice"},
        Case{"mnuDevice", true, 1, true, "frmDevice"}, Case{"mnuDevice", true, -1, true, "frmDevice"},
        Case{"mnuDevice", true, 0, false, "frmDevice"}}) {
    fs::remove(addin::ProjectKey(presentation_));
    if (c.media) WriteMedia();
    w_.emptyAnswer = c.empty;
    w_.opened.clear();
    w_.dialogs.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton(c.id);
    EXPECT_EQ(w_.opened, std::vector<bool>{c.bNew}) << c.id << " media " << c.media << " empty " << c.empty;
    EXPECT_EQ(w_.dialogs, std::vector<std::string>{c.dialog}) << c.id;
    EXPECT_TRUE(w_.messages.empty());
  }
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, AFailedOpeningRemovesTheWorkingCopyOnEveryCommand) {
  WriteMedia();
  w_.openAnswer = false;
  for (const char* id : {"mnuEdit", "mnuAdvEdit", "mnuConfigure", "mnuDevice"}) {
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton(id);
    EXPECT_FALSE(a.CommandBusy) << id;
  }
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.dialogs.empty());
  EXPECT_EQ(workingFolders_.size(), 4u);
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, BusyFlagKeepsASecondCommandOutButNotAdvancedEditOrDevice) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  std::vector<std::string> nested;
  w_.duringWork = [&] {
    if (!nested.empty()) return;
    for (const char* id : {"mnuEdit", "mnuConfigure", "mnuAdvEdit", "mnuDevice"}) {
      nested.push_back(id);
      a.NotesButton(id);
    }
  };
  a.NotesButton("mnuEdit");
  // The first edit, then only the two commands outside the busy flag.
  ASSERT_EQ(w_.runs.size(), 2u);
  EXPECT_EQ(w_.runs[1].first, "zqAdvEditor");
  EXPECT_EQ(w_.dialogs, std::vector<std::string>{"frmDevice"});
  EXPECT_FALSE(a.CommandBusy);
}

TEST_F(AddinTest, WhileASlideShowIsRecordedNoCommandWorksOnTheProject) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  a.PptRecording = true;
  for (const auto& entry : addin::CommandTable()) a.NotesButton(entry.id);
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.dialogs.empty());
  EXPECT_TRUE(w_.opened.empty());
  EXPECT_EQ(host_.showStartedAt, 0);
}

TEST_F(AddinTest, AboutAndResolutionNeedNoPresentationNorProject) {
  host_.presentations = 0;
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  a.CommandBusy = true;
  a.ShowAbout();
  a.ChangeResolution();
  EXPECT_EQ(w_.dialogs, (std::vector<std::string>{"frmAbout", "frmChangeRes"}));
  EXPECT_TRUE(w_.opened.empty());
}

TEST_F(AddinTest, RecordStartsTheShowAtTheOneSelectedSlide) {
  struct Case {
    std::vector<int> selected;
    bool media;
    bool volumeRecord;
    int startedAt;
    bool askedVolume;
    bool noSlideMessage;
  };
  for (const Case& c : {Case{{2}, true, true, 2, false, false}, Case{{}, true, true, 0, false, true},
                        Case{{1, 3}, true, true, 0, false, true}, Case{{3}, false, true, 3, true, false},
                        Case{{3}, false, false, 0, true, false}}) {
    fs::remove(addin::ProjectKey(presentation_));
    if (c.media) WriteMedia();
    // Record reads MediaFile as the last command left it.
    modGlobal::MediaFile = addin::ProjectKey(presentation_);
    host_.selected = c.selected;
    host_.showStartedAt = 0;
    w_.volumeRecord = c.volumeRecord;
    w_.dialogs.clear();
    w_.messages.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("rec");
    EXPECT_EQ(host_.showStartedAt, c.startedAt);
    EXPECT_EQ(!w_.dialogs.empty(), c.askedVolume);
    EXPECT_EQ(w_.messages.size(), c.noSlideMessage ? 1u : 0u);
    if (c.startedAt) {
      EXPECT_TRUE(a.RecordRequested);
      EXPECT_EQ(a.StartSlideIndex, c.startedAt);
    }
  }
}

TEST_F(AddinTest, CommandsWithoutTheirDialogsAreGreyedAndRunNothing) {
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  std::map<std::string, bool> enabled;
  std::function<void(const std::vector<office::CommandBarItem>&)> walk = [&](const auto& items) {
    for (const auto& i : items) {
      if (i.children.empty()) enabled[i.command] = i.enabled;
      walk(i.children);
    }
  };
  walk(host_.bars.menu.children);
  for (const char* id :
       {"mnuUpload", "mnuCompress", "mnuPreview", "mnuMP4", "mnuAudio", "mnuQuorvel7", "mnuYtUpload"}) {
    EXPECT_FALSE(enabled.at(id)) << id;
    a.NotesButton(id);
  }
  for (const char* id : {"mnuEdit", "mnuConfigure", "mnuAdvEdit", "mnuDevice", "mnuChangeRes", "mnuHelp", "mnuAbout"})
    EXPECT_TRUE(enabled.at(id)) << id;
  EXPECT_EQ(enabled.count("mnuflash"), 0u);
  EXPECT_EQ(enabled.count("mnuWMV"), 0u);
  EXPECT_TRUE(w_.runs.empty());
  EXPECT_TRUE(w_.dialogs.empty());
}

}  // namespace
