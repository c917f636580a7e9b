// The library jobs with their progress window (the save and the import of
// narration files) and the replacement of a file that never leaves neither
// the old nor the new one.
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>

#include "audioeditor/audio_import.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/save/adv_save.h"
#include "temp_dir.h"

namespace {

struct Fake {
  static inline std::vector<int32_t> percents;
  static inline size_t next = 0;
  static inline int32_t startResult = 1;
  static inline int starts = 0;
  static int32_t Save(const char*, const char*, int32_t, const ::AudioSegRecord*, int32_t, const ::FrameSegRecord*,
                      int32_t) {
    ++starts;
    return startResult;
  }
  static int32_t Percent() { return percents[std::min(next++, percents.size() - 1)]; }
};

// Made first: the window below needs the application.
struct App {
  App() { ui::EnsureApplication(); }
};

struct SaveTest : App, ::testing::Test {
  SaveTest() {
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) boxes.push_back(r.text);
      return ui::DialogAnswer{};
    });
    Fake::next = 0;
    Fake::starts = 0;
    Fake::startResult = 1;
    api.zqAdvSave = Fake::Save;
    api.zqGetSavePercent = Fake::Percent;
    texts.failure = "it failed";
  }
  ~SaveTest() override { ui::SetDialogScript(nullptr); }
  bool Run(int32_t stallMs = 120000) {
    return audioeditor::DoZqAdvSave(&owner, "/out", "/m.zq", 1, {}, {}, texts, api, stallMs);
  }
  QWidget owner;
  bindings::AdvEditLibrary api;
  audioeditor::AdvSaveTexts texts;
  std::vector<std::string> boxes;
};

TEST_F(SaveTest, ReachingAHundredIsSuccessAndTheWindowComesBack) {
  Fake::percents = {0, 30, 80, 100};
  owner.setEnabled(true);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Fake::next, 4u);
}

TEST_F(SaveTest, FailuresAreShownOnceAndTheWindowKeepsItsState) {
  struct Case {
    const char* what;
    std::vector<int32_t> percents;
    int32_t start;
    bool ownerEnabled;
  } cases[] = {
      {"the job fails part-way", {0, 40, -1}, 1, true},
      {"the library refuses to start", {0}, 0, true},
      {"a disabled window stays disabled", {10, -1}, 1, false},
  };
  for (const Case& c : cases) {
    boxes.clear();
    Fake::percents = c.percents;
    Fake::next = 0;
    Fake::startResult = c.start;
    owner.setEnabled(c.ownerEnabled);
    EXPECT_FALSE(Run()) << c.what;
    EXPECT_EQ(boxes, std::vector<std::string>{"it failed"}) << c.what;
    EXPECT_EQ(owner.isEnabled(), c.ownerEnabled) << c.what;
  }
  // Without the library bound nothing starts.
  boxes.clear();
  api.zqGetSavePercent = nullptr;
  Fake::starts = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Fake::starts, 0);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SaveTest, AJobThatStopsMovingEnds) {
  Fake::percents = {0, 20};
  EXPECT_FALSE(Run(400));
  EXPECT_EQ(boxes, std::vector<std::string>{"it failed"});
}

TEST(ReplaceFileTest, TheTargetIsReplacedWholeAndTheSourceGoes) {
  ui::EnsureApplication();
  testsupport::TempDir dir;
  const std::string src = dir.Write("new.zq", "new bytes");
  const std::string dst = dir.Write("project.qvm", "old bytes");
  std::string seen;
  EXPECT_TRUE(audioeditor::ReplaceFileRetry(src, dst, 3, 10, [&](const std::string& copy) {
    seen = copy;
    std::ofstream(copy, std::ios::app) << " embedded";
    return true;
  }));
  EXPECT_EQ(dir.Read("project.qvm"), "new bytes embedded");
  EXPECT_FALSE(std::filesystem::exists(src));
  EXPECT_FALSE(std::filesystem::exists(seen));
}

// The saved media is a private temporary file: the project keeps its own
// permissions.
TEST(ReplaceFileTest, TheProjectKeepsItsPermissions) {
  ui::EnsureApplication();
  testsupport::TempDir dir;
  namespace fs = std::filesystem;
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0640), fs::perms(0600), fs::perms(0664)}) {
    const std::string src = dir.Write("new.zq", "new bytes");
    fs::permissions(src, fs::perms(0600));
    const std::string dst = dir.Write("project.qvm", "old bytes");
    fs::permissions(dst, mode);
    ASSERT_TRUE(audioeditor::ReplaceFileRetry(src, dst, 3, 10, {}));
    EXPECT_EQ(dir.Read("project.qvm"), "new bytes");
    EXPECT_EQ(fs::status(dst).permissions() & fs::perms::mask, mode) << static_cast<int>(mode);
  }
}

TEST(ReplaceFileTest, ARefusedCopyOrAFolderWithoutWritesLeavesTheOldFile) {
  ui::EnsureApplication();
  testsupport::TempDir dir;
  const std::string src = dir.Write("new.zq", "new bytes");
  const std::string dst = dir.Write("project.qvm", "old bytes");
  int calls = 0;
  EXPECT_FALSE(audioeditor::ReplaceFileRetry(src, dst, 5, 10, [&](const std::string&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1) << "a refusal is not tried again";
  EXPECT_EQ(dir.Read("project.qvm"), "old bytes");
  EXPECT_TRUE(std::filesystem::exists(src));
  EXPECT_FALSE(std::filesystem::exists(dst + ".adv.new"));
  EXPECT_FALSE(audioeditor::ReplaceFileRetry(src, dst, 0, 10));
  // No place for the copy beside the target: every attempt fails.
  EXPECT_FALSE(audioeditor::ReplaceFileRetry(src, dir.File("gone/project.qvm"), 3, 10));
  EXPECT_TRUE(std::filesystem::exists(src));
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));
}

}  // namespace

// ---- the import of narration files ----

namespace {

struct FakeImport {
  static inline std::vector<int32_t> percents;
  static inline size_t next = 0;
  static inline int32_t duration = 3000;
  static inline std::string started;
  static int32_t Wave(const char* src, const char* dst) {
    started = std::string("wave ") + src + " " + dst;
    std::ofstream(dst) << "zqa";
    return 1;
  }
  static int32_t Wmv(const char* src, const char* dst, int32_t mode) {
    started = std::string("wmv ") + src + " " + dst + " " + std::to_string(mode);
    std::ofstream(dst) << "zqa";
    return 1;
  }
  static int32_t Rate(const char*) { return 1; }
  static int32_t Progress() { return percents[std::min(next++, percents.size() - 1)]; }
  static int32_t Duration(const char*) { return duration; }
};

struct ImportTest : App, ::testing::Test {
  ImportTest() {
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) boxes.push_back(r.text);
      return ui::DialogAnswer{};
    });
    FakeImport::next = 0;
    FakeImport::duration = 3000;
    api.zqImportWave = FakeImport::Wave;
    api.zqImportWmv = FakeImport::Wmv;
    api.IsWmvConstFrmRate = FakeImport::Rate;
    api.GetImportProgress = FakeImport::Progress;
    api.zqaGetDuration = FakeImport::Duration;
    texts.failure = "import failed";
  }
  ~ImportTest() override { ui::SetDialogScript(nullptr); }
  int32_t Run(const std::string& src, int32_t stallMs = 120000) {
    return audioeditor::ImportAudioFile(&owner, src, dir.path(), zqa, texts, api, stallMs);
  }
  testsupport::TempDir dir;
  QWidget owner;
  bindings::AdvEditLibrary api;
  audioeditor::ImportTexts texts;
  std::string zqa;
  std::vector<std::string> boxes;
};

TEST_F(ImportTest, NamesAndRoads) {
  using audioeditor::ImportRoad;
  EXPECT_EQ(audioeditor::ImportTrackName(dir.path(), "/x/talk.wav"), dir.File("talk.wav.zqa"));
  dir.Write("talk.wav.zqa", "");
  dir.Write("talk(2).wav.zqa", "");
  EXPECT_EQ(audioeditor::ImportTrackName(dir.path(), "/x/talk.wav"), dir.File("talk(3).wav.zqa"));
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.WAV", 0), ImportRoad::Wave);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.wma", 0), ImportRoad::WindowsMedia);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.wmv", 1), ImportRoad::WindowsMedia);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.wmv", -1), ImportRoad::WindowsMedia);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.wmv", 0), ImportRoad::NeedsTranscoding);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.wmv", -3), ImportRoad::BadPath);
  EXPECT_EQ(audioeditor::ImportRoadOf("/a/b.mp3", 0), ImportRoad::NeedsTranscoding);
}

TEST_F(ImportTest, AWaveAndAWmvGoToTheirImports) {
  FakeImport::percents = {0, 50, 100};
  EXPECT_EQ(Run("/s/talk.wav"), 3000);
  EXPECT_EQ(zqa, dir.File("talk.wav.zqa"));
  EXPECT_EQ(FakeImport::started, "wave /s/talk.wav " + zqa);
  FakeImport::next = 0;
  EXPECT_EQ(Run("/s/clip.wmv"), 3000);
  EXPECT_EQ(FakeImport::started, "wmv /s/clip.wmv " + zqa + " 1");
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(owner.isEnabled());
}

TEST_F(ImportTest, FailuresLeaveNoTrackFile) {
  struct Case {
    const char* what;
    std::vector<int32_t> percents;
    int32_t duration;
  } cases[] = {{"the library fails", {0, 30, -1}, 3000}, {"a source without sound", {100}, 0}};
  for (const Case& c : cases) {
    boxes.clear();
    FakeImport::percents = c.percents;
    FakeImport::next = 0;
    FakeImport::duration = c.duration;
    EXPECT_EQ(Run("/s/talk.wav"), 0) << c.what;
    EXPECT_EQ(boxes, std::vector<std::string>{"import failed"}) << c.what;
    EXPECT_FALSE(std::filesystem::exists(zqa)) << c.what;
  }
  boxes.clear();
  FakeImport::percents = {10};
  FakeImport::next = 0;
  EXPECT_EQ(Run("/s/talk.wav", 300), 0) << "a stalled import ends";
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
