#include "export/frmSWF.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;

namespace {

class Swf : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    fakes::InstallEditor();
    boxes = &fakes::AnswerBoxes(ui::vbNo);
    dir = fs::temp_directory_path() / ("swf-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    modGlobal::ProjectFolder = (dir / "project").string();
    modGlobal::MediaFile = (dir / "project" / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, "the recording"));
    std::string xml;
    ASSERT_TRUE(plat::ReadWholeFile(plat::PathJoin(plat::ProgramFolder(), "default.zqp"), xml));
    const std::string index = "<index duration=\"00:00\" type=\"OL\"></index>";
    xml.replace(xml.find(index), index.size(),
                "<index duration=\"00:10\" type=\"OL\"><item><title>Intro</title><recdate>d</recdate><pos>0</pos>"
                "</item><item><title>...Detail</title><recdate>d</recdate><pos>5000</pos></item></index>");
    const std::string project = plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName);
    ASSERT_TRUE(plat::WriteFileAtomic(project, xml));
    ASSERT_TRUE(modGlobal::CurrentProject().Load(project));
    auto& lib = fakes::Lib();
    lib.level = 9;  // already compressed
    lib.width = 1280;
    lib.height = 720;
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  void Run() {
    frmSWF f(appbase::ProjectSession::Program());
    f.Load();
    f.Timer1.OnTimer();
    ended = f.Ended();
  }
  std::string Out() { return modGlobal::ProjectFolder + ".swf"; }
  fakes::Boxes* boxes = nullptr;
  fs::path dir;
  bool ended = false;
};

TEST_F(Swf, OneMovieAPieceTheSizeFittedAndTheBackgroundSound) {
  modGlobal::CurrentProject().SoundFile = "bgsound.mp3";
  modGlobal::CurrentProject().SoundVolume = "10";
  ASSERT_TRUE(plat::WriteFileAtomic(plat::PathJoin(modGlobal::ProjectFolder, "bgsound.mp3"), "music"));
  Run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(fakes::Lib().calls, (std::vector<std::string>{"Zq2SwfEx 1024x576", "Zq2SwfEx 1024x576"}));
  for (const char* name : {"slides/1.swf", "slides/2.swf", "avm1movie.swf", "slideshow2.swf", "bgsound.mp3",
                           "prj/project.js", "ruffle/ruffle.js"})
    EXPECT_TRUE(fs::exists(fs::path(Out()) / name)) << name;
  for (const char* name : {"split.txt", "media1.qvm", "media2.qvm"})
    EXPECT_FALSE(fs::exists(fs::path(Out()) / name)) << name;
  std::string page;
  ASSERT_TRUE(plat::ReadWholeFile((fs::path(Out()) / "index.html").string(), page));
  EXPECT_NE(page.find("<bgsound id=bgs src='bgsound.mp3' volume='0' loop=-1><title>"), std::string::npos);
  std::string xml;
  ASSERT_TRUE(plat::ReadWholeFile((fs::path(Out()) / "prj" / "project.xml").string(), xml));
  EXPECT_NE(xml.find("<size>1024x576</size>"), std::string::npos) << xml;
  EXPECT_FALSE(fs::exists(dir / "project" / "swf"));
}

TEST_F(Swf, AMissingSoundFileIsReportedAndNoResultIsLeft) {
  modGlobal::CurrentProject().SoundFile = "gone.mp3";
  modGlobal::CurrentProject().SoundVolume = "3";
  Run();
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_NE(boxes->texts[0].find("gone.mp3"), std::string::npos) << boxes->texts[0];
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(Swf, AFailedMovieEndsTheStep) {
  fakes::Lib().swfTimes = {100, -2};
  Run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes->texts.size(), 1u);
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(Swf, NoToALargePieceConvertsNothing) {
  fakes::FakeEditor::pieceBytes = 5121 * 1024 - 400;  // 5120.6 KiB: above the limit once rounded
  Run();
  fakes::FakeEditor::pieceBytes = 0;
  EXPECT_TRUE(fakes::Lib().calls.empty()) << "a movie was made after No";
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_EQ(boxes->texts[0].rfind("1. Intro\n", 0), 0u) << boxes->texts[0];
  EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
