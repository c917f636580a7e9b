#include "tool/basToolMain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "fakes.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

class ToolStart : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    dir = fs::temp_directory_path() / ("tool-start-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "my project");
    fs::copy_file(plat::PathJoin(plat::ProgramFolder(), "default.zqp"), dir / "my project" / "project.zqp");
    folder = (dir / "my project").string();
    media = (dir / "lesson.qvm").string();
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::vector<std::string> Run(const std::string& commandLine) {
    auto& boxes = fakes::AnswerBoxes();
    modGlobal::SetCommandLine(commandLine);
    basToolMain::Main();
    return boxes.texts;
  }
  fs::path dir;
  std::string folder, media;
};

TEST_F(ToolStart, CommandsAreExactWords) {
  const std::string line = "Upload \"" + folder + "\" \"" + media + "\"";
  EXPECT_EQ(Run(line), (std::vector<std::string>{"Incorrect parameters! (" + line + ")"}));
  EXPECT_EQ(modGlobal::ProjectFolder, folder);
  EXPECT_EQ(modGlobal::MediaFile, media);
  EXPECT_EQ(modGlobal::MediaFolder, dir.string());
}

TEST_F(ToolStart, MissingProjectBeforeTheCommandIsLookedAt) {
  const std::string missing = (dir / "none").string();
  EXPECT_EQ(Run("nonsense \"" + missing + "\" \"" + media + "\""),
            (std::vector<std::string>{"File not found! (\"" + missing + "/project.zqp\")"}));
  EXPECT_EQ(Run(""), (std::vector<std::string>{"File not found! (\"project.zqp\")"}));
}

TEST_F(ToolStart, UnquotedPathIsCutAtItsBlank) {
  // "my" names no project folder.
  const auto texts = Run("zq2mp4 " + folder + " " + media);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("File not found! (", 0), 0u) << texts[0];
}

TEST_F(ToolStart, CompressAsksTheOptimiseLevelFirst) {
  const std::string line = "compress \"" + folder + "\" \"" + media + "\"";
  fakes::Lib().level = 9;
  EXPECT_EQ(Run(line), (std::vector<std::string>{"This recording is already compressed."}));
  // A file that cannot be opened is not "already compressed".
  fakes::Lib().level = -1;
  EXPECT_EQ(Run(line), (std::vector<std::string>{"The recording \"" + media + "\" cannot be opened."}));
}

}  // namespace
