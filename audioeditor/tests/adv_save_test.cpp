// The library's save with its progress window, and the replacement of a
// file that never leaves neither the old nor the new one.
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <fstream>

#include "audioeditor/adv_save.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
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
  audioeditor::AdvEditApi api;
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
