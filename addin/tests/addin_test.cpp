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
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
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
  int32_t optimizeLevel = 0;
  int64_t lengthMs = 60000;
  std::pair<int32_t, int32_t> pictureSize{1280, 720};
  bool previewerInstalled = true;
  int abstracts = 0;
  int ytAnswer = ui::vbYes;
  // Whether the working folder still existed when a dialog opened.
  std::vector<bool> folderAtDialog;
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
      return ui::DialogAnswer{
          r.text == modLanguage::GetLangText("frmYtUpload", "msg15MinLimit") ? w_.ytAnswer : ui::vbOK, ""};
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
      w_.folderAtDialog.push_back(fs::is_directory(modGlobal::ProjectFolder));
      if (w_.duringWork && form != "frmVolSetting") w_.duringWork();
      return form == "frmVolSetting" ? w_.volumeRecord : true;
    };
    s.OpenPage = [this](const std::string& page) { w_.dialogs.push_back("page:" + page); };
    s.GetOptimizeLevel = [this](const std::string&) { return w_.optimizeLevel; };
    s.GetLength = [this](const std::string&) { return w_.lengthMs; };
    s.PictureSize = [this](const std::string&) { return w_.pictureSize; };
    s.WriteAbstract = [this] { ++w_.abstracts; };
    s.ProgramInstalled = [this](const std::string& p) { return p == "zqPreviewer" && w_.previewerInstalled; };
    s.StartProgram = [this](const std::string& p, const std::vector<std::string>& a) { w_.runs.push_back({p, a}); };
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
  EXPECT_EQ(ui::ProgramTitle(), "Quorvel for Impress");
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
    EXPECT_NE(w_.messages[0].find("Impress"), std::string::npos) << entry.id;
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

TEST_F(AddinTest, EveryEntryIsOfferedAndEveryIdRunsItsProcedure) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  std::map<std::string, bool> offered;
  std::vector<std::string> publish;
  std::function<void(const std::vector<office::CommandBarItem>&)> walk = [&](const auto& items) {
    for (const auto& i : items) {
      if (i.children.empty()) offered[i.command] = i.enabled;
      if (i.command == "mnuPublish")
        for (const auto& c : i.children) publish.push_back(c.command);
      walk(i.children);
    }
  };
  walk(host_.bars.toolbar);
  walk(host_.bars.menu.children);
  // The older menu's entries first, then the two that had only the ribbon.
  EXPECT_EQ(publish, (std::vector<std::string>{"mnuMP4", "mnuAudio", "mnuQuorvel7", "mnuflash", "mnuWMV"}));

  // What each command shows or starts.
  const std::map<std::string, std::string> effect{
      {"rec", "show"},
      {"mnuEdit", "zqeditor"},
      {"mnuUpload", "frmUpload"},
      {"mnuCompress", "frmCompress"},
      {"mnuPreview", "zqPreviewer"},
      {"mnuConfigure", "frmConfig"},
      {"mnuAudio", "frmMp3"},
      {"mnuQuorvel7", "frmExportQuorvel7"},
      {"mnuflash", "frmSWF"},
      {"mnuWMV", "frmWMV"},
      {"mnuMP4", "frmExportMp4"},
      {"mnuAdvEdit", "zqAdvEditor"},
      {"mnuChangeRes", "frmChangeRes"},
      {"mnuDevice", "frmDevice"},
      {"mnuYtUpload", "frmYtUpload"},
      {"mnuHelp", "page:" + plat::PathJoin(plat::ProgramFolder(), "help/index.html")},
      {"mnuAbout", "frmAbout"},
  };
  ASSERT_EQ(addin::CommandTable().size(), effect.size());
  for (const auto& entry : addin::CommandTable()) {
    SCOPED_TRACE(entry.id);
    ASSERT_EQ(offered.count(entry.id), 1u) << "no toolbar or menu entry";
    EXPECT_TRUE(offered.at(entry.id));
    w_.runs.clear();
    w_.dialogs.clear();
    host_.showStartedAt = 0;
    a.PptRecording = false;
    a.NotesButton(entry.id);
    std::vector<std::string> seen = w_.dialogs;
    for (const auto& r : w_.runs) seen.push_back(r.first);
    if (host_.showStartedAt) seen.push_back("show");
    EXPECT_EQ(seen, std::vector<std::string>{effect.at(entry.id)});
    EXPECT_TRUE(w_.messages.empty()) << w_.messages.front();
    EXPECT_FALSE(a.CommandBusy);
  }
}

TEST_F(AddinTest, CompressOpensItsDialogOnlyForAnUncompressedRecording) {
  WriteMedia();
  for (int32_t level : {0, 9, -1}) {
    w_.optimizeLevel = level;
    w_.dialogs.clear();
    w_.messages.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("mnuCompress");
    if (level == 0) {
      EXPECT_EQ(w_.dialogs, std::vector<std::string>{"frmCompress"});
      EXPECT_TRUE(w_.messages.empty());
    } else {
      EXPECT_TRUE(w_.dialogs.empty()) << level;
      EXPECT_EQ(w_.messages, std::vector<std::string>{modLanguage::GetLangText("frmCompress", "msgCompressed")});
    }
    EXPECT_FALSE(a.CommandBusy);
  }
  EXPECT_EQ(w_.opened, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, FlashRefusesAnIndexEntryLongerThanThirteenMinutes) {
  struct Case {
    std::vector<const char*> positions;
    int64_t duration;
    int tooLong;  // 0: the dialog opens
  };
  const std::vector<Case> cases{
      {{}, 5000, 0},
      {{"0"}, 780000, 0},
      {{"0"}, 780001, 1},
      {{"0", "780001", "790000"}, 800000, 1},
      {{"0", "1000"}, 781001, 2},
      // An inserted page takes part like a recorded entry.
      {{"0", "-1"}, 780000, 2},
      // Spans are rounded to the nearest, halves to even.
      {{"-0.5"}, 780000, 0},
      {{"-1.5"}, 780000, 1},
  };
  WriteMedia();
  for (const Case& c : cases) {
    CProjectFile& project = modGlobal::CurrentProject();
    project.IndexItem.clear();
    for (const char* pos : c.positions) {
      CIndexItem item;
      item.pos = pos;
      project.IndexItem.push_back(item);
    }
    project.set_duration(c.duration);
    w_.dialogs.clear();
    w_.messages.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("mnuflash");
    if (c.tooLong == 0) {
      EXPECT_EQ(w_.dialogs, std::vector<std::string>{"frmSWF"}) << c.duration;
      EXPECT_TRUE(w_.messages.empty());
    } else {
      EXPECT_TRUE(w_.dialogs.empty());
      EXPECT_EQ(w_.messages,
                std::vector<std::string>{"index " + std::to_string(c.tooLong) + " is too long to convert!"});
    }
    EXPECT_FALSE(AnyWorkingFolderLeft());
  }
  modGlobal::CurrentProject().IndexItem.clear();
}

TEST_F(AddinTest, Mp4RefusesAMovieThatWouldOutgrowTheLargestFile) {
  struct Case {
    int64_t lengthMs, bytes;
    bool opens;
  };
  WriteMedia();
  w_.pictureSize = {1920, 1080};
  // An hour at a low rate: the estimate is capped; two and a half hours
  // leave it above what the largest movie allows.
  for (const Case& c : {Case{3600000, 180000000, true}, Case{9000000, 1125000000, false}}) {
    fs::resize_file(addin::ProjectKey(presentation_), static_cast<uintmax_t>(c.bytes));
    w_.lengthMs = c.lengthMs;
    w_.dialogs.clear();
    w_.messages.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("mnuMP4");
    EXPECT_EQ(w_.dialogs.size(), c.opens ? 1u : 0u) << c.lengthMs;
    EXPECT_EQ(w_.messages.size(), c.opens ? 0u : 1u);
    if (!c.opens) {
      EXPECT_EQ(w_.messages.front(), modLanguage::GetLangText("frmExportMp4", "msgMp4TooBig"));
    }
    EXPECT_FALSE(AnyWorkingFolderLeft());
  }
}

TEST_F(AddinTest, VideoSiteUploadAsksFromFifteenMinutesOn) {
  struct Case {
    int64_t lengthMs;
    int answer;
    bool asked, opens;
  };
  WriteMedia();
  for (const Case& c : {Case{899999, ui::vbNo, false, true}, Case{900000, ui::vbYes, true, true},
                        Case{900000, ui::vbNo, true, false}}) {
    w_.lengthMs = c.lengthMs;
    w_.ytAnswer = c.answer;
    w_.dialogs.clear();
    w_.messages.clear();
    w_.folderAtDialog.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("mnuYtUpload");
    EXPECT_EQ(w_.messages.size(), c.asked ? 1u : 0u) << c.lengthMs;
    EXPECT_EQ(w_.dialogs, c.opens ? std::vector<std::string>{"frmYtUpload"} : std::vector<std::string>{});
    // The dialog uploads from the opened project, removed only after it.
    if (c.opens) {
      EXPECT_EQ(w_.folderAtDialog, std::vector<bool>{true});
    }
    EXPECT_FALSE(AnyWorkingFolderLeft());
  }
}

TEST_F(AddinTest, AProjectOnANetworkShareIsNotUploaded) {
  // Upload looks at the share first; the video-site upload looks at the
  // media first, and this one has none.
  host_.fullName = "//server/talks/intro.odp";
  for (const auto& [id, text] :
       {std::pair<const char*, std::string>{"mnuUpload", modLanguage::GetLangText("frmCommon", "msgNetZip")},
        std::pair<const char*, std::string>{"mnuYtUpload", modLanguage::GetLangText("frmPPT", "msgNoMedia")}}) {
    w_.messages.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton(id);
    EXPECT_EQ(w_.messages, std::vector<std::string>{text}) << id;
    EXPECT_FALSE(a.CommandBusy);
  }
  EXPECT_TRUE(w_.opened.empty());
  EXPECT_TRUE(w_.dialogs.empty());
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, UploadWritesThePresentationsPropertiesFirstAndHoldsTheBusyFlag) {
  WriteMedia();
  dsrImagePowerPoint a(MakeServices());
  a.OnConnection(host_);
  int abstractsAtDialog = -1;
  w_.duringWork = [&] {
    if (abstractsAtDialog >= 0) return;
    abstractsAtDialog = w_.abstracts;
    a.NotesButton("mnuCompress");
    a.NotesButton("mnuConfigure");
  };
  a.NotesButton("mnuUpload");
  EXPECT_EQ(abstractsAtDialog, 1);
  EXPECT_EQ(w_.dialogs, std::vector<std::string>{"frmUpload"});
  EXPECT_FALSE(a.CommandBusy);
  EXPECT_FALSE(AnyWorkingFolderLeft());
}

TEST_F(AddinTest, PreviewLeavesThePlayerPageForThePreviewerOrTellsItIsMissing) {
  WriteMedia();
  for (bool installed : {true, false}) {
    w_.previewerInstalled = installed;
    w_.runs.clear();
    w_.messages.clear();
    w_.abstracts = 0;
    workingFolders_.clear();
    dsrImagePowerPoint a(MakeServices());
    a.OnConnection(host_);
    a.NotesButton("mnuPreview");
    EXPECT_EQ(w_.abstracts, 1);
    ASSERT_EQ(workingFolders_.size(), 1u);
    if (installed) {
      ASSERT_EQ(w_.runs.size(), 1u);
      EXPECT_EQ(w_.runs[0].first, "zqPreviewer");
      EXPECT_EQ(w_.runs[0].second,
                (std::vector<std::string>{workingFolders_[0] + "/index.html", addin::ProjectKey(presentation_)}));
      EXPECT_TRUE(fs::is_directory(workingFolders_[0]));
      fs::remove_all(workingFolders_[0]);
    } else {
      EXPECT_TRUE(w_.runs.empty());
      EXPECT_EQ(w_.messages, std::vector<std::string>{"Preview failed! Cannot find \"zqPreviewer\"!"});
      EXPECT_FALSE(AnyWorkingFolderLeft());
    }
  }
}

TEST_F(AddinTest, RecordAsksItsQuestionsBeforeTheShowStarts) {
  // No recording yet: the volume dialog comes too, after the questions.
  for (bool answer : {true, false}) {
    fs::remove(addin::ProjectKey(presentation_));
    host_.showStartedAt = 0;
    w_.dialogs.clear();
    int showAtQuestions = -1;
    addin::Services services = MakeServices();
    services.BeforeShow = [&] {
      w_.dialogs.push_back("questions");
      showAtQuestions = host_.showStartedAt;
      return answer;
    };
    dsrImagePowerPoint a(std::move(services));
    a.OnConnection(host_);
    a.NotesButton("rec");
    EXPECT_EQ(showAtQuestions, 0) << "the show runs while the questions are asked";
    if (answer) {
      EXPECT_EQ(w_.dialogs, (std::vector<std::string>{"questions", "frmVolSetting"}));
      EXPECT_EQ(host_.showStartedAt, 1);
    } else {
      EXPECT_EQ(w_.dialogs, std::vector<std::string>{"questions"});
      EXPECT_EQ(host_.showStartedAt, 0);
      EXPECT_FALSE(a.RecordRequested);
    }
  }
}

}  // namespace
