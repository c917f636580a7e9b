#include "export/frmConfigSound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

class ConfigSound : public testing::Test {
 protected:
  void SetUp() override {
    // The page preview's engine as the test sessions run it.
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    ui::EnsureApplication();
    fakes::Install();
    dir = fs::temp_directory_path() / ("config-sound-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    fs::create_directories(dir / "music");
    modGlobal::ProjectFolder = (dir / "project").string();
    modGlobal::CurrentProject().SoundFile = "";
    modGlobal::CurrentProject().SoundVolume = "3";
    ASSERT_TRUE(plat::WriteFileAtomic((dir / "project" / "a_tmp_b.txt").string(), "the user's"));
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  // The open-file dialog answers path; message boxes are kept.
  void Answer(const std::string& path) {
    ui::SetDialogScript([this, path](const ui::DialogRequest& r) {
      ui::DialogAnswer a;
      if (r.kind == ui::DialogKind::OpenFile) a.path = path;
      if (r.kind == ui::DialogKind::MessageBox) {
        boxes.push_back(r.text);
        a.result = ui::vbOK;
      }
      return a;
    });
  }
  std::vector<std::string> boxes;
  fs::path dir;
};

TEST_F(ConfigSound, BrowsedFileIsPreviewedAndOnlyItsCopyGoesAtClosing) {
  const std::string song = (dir / "music" / "Song.mp3").string();
  ASSERT_TRUE(plat::WriteFileAtomic(song, std::string(1000, 'm')));
  Answer(song);
  frmConfigSound f(appbase::ProjectSession::Program());
  f.Load();
  EXPECT_EQ(f.sldVolume.Value(), 3);
  f.cmdBrowse_Click();
  EXPECT_EQ(f.txtFile.Text(), song);
  EXPECT_TRUE(fs::exists(dir / "project" / "tmp_Song.mp3"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(fs::exists(dir / "project" / "tmp_Song.mp3"));
  EXPECT_TRUE(fs::exists(dir / "project" / "a_tmp_b.txt")) << "a file of the user's was deleted";
}

TEST_F(ConfigSound, ATooLargeFileIsRefusedAndChangesNothing) {
  const std::string big = (dir / "music" / "Long.mp3").string();
  ASSERT_TRUE(plat::WriteFileAtomic(big, std::string(2458113, 'm')));
  Answer(big);
  frmConfigSound f(appbase::ProjectSession::Program());
  f.Load();
  f.cmdBrowse_Click();
  EXPECT_EQ(f.txtFile.Text(), "");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Music file is too large (5min @ 64kbps)"}));
  EXPECT_FALSE(fs::exists(dir / "project" / "tmp_Long.mp3"));
}

}  // namespace
