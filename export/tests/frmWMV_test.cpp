#include "export/frmWMV.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <pugixml.hpp>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "export/job_clock.h"
#include "export/wmv_package.h"
#include "fakes.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

TEST(VideoSizeOfCode, CameraCodesToTheProjectsSize) {
  const std::pair<int, const char*> cases[] = {{-1, ""}, {0, ""},        {1, "160x120"}, {2, "240x180"},
                                               {3, "240x180"}, {4, "320x240"}, {5, "320x240"}, {7, "320x240"}};
  for (const auto& [code, size] : cases) EXPECT_EQ(VideoSizeOfCode(code), size) << code;
}

class Wmv : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    boxes = &fakes::AnswerBoxes(ui::vbNo);
    dir = fs::temp_directory_path() / ("wmv-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    modGlobal::ProjectFolder = (dir / "project").string();
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, "the recording"));
    // A project with a recorded item, an inserted page between and no photo.
    std::string xml;
    ASSERT_TRUE(plat::ReadWholeFile(plat::PathJoin(plat::ProgramFolder(), "default.zqp"), xml));
    auto replace = [&](const std::string& from, const std::string& to) {
      const size_t at = xml.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      xml.replace(at, from.size(), to);
    };
    replace("<photo size=\"160x120\">photo.gif</photo>", "<photo size=\"160x120\">missing.jpg</photo>");
    replace("<index duration=\"00:00\" type=\"OL\"></index>",
            "<index duration=\"00:10\" type=\"OL\"><item><title>Intro</title><recdate>d</recdate><pos>0</pos></item>"
            "<item><title>A page</title><recdate>d</recdate><pos>-1</pos><url>http://example.org/page.html</url></item>"
            "<item><title>Body</title><recdate>d</recdate><pos>4000</pos></item></index>");
    ASSERT_TRUE(plat::WriteFileAtomic(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName), xml));
    ASSERT_TRUE(modGlobal::CurrentProject().Load(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName)))
        << (boxes->texts.empty() ? "" : boxes->texts[0]);
    fakes::Lib().level = 9;  // already compressed: step 1 is quick
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::string Out() { return modGlobal::MediaFile + ".wmv"; }
  fakes::Boxes* boxes = nullptr;
  fs::path dir;
};

TEST_F(Wmv, FolderHoldsTheRecordedItemsPhotoAndFilesAndReplacesAnOldOne) {
  fakes::Lib().cameraCode = 3;
  fs::create_directories(fs::path(Out()) / "stale");
  {
    frmWMV f(appbase::ProjectSession::Program());
    f.Load();
    f.Timer1.OnTimer();
  }
  ASSERT_TRUE(fs::exists(fs::path(Out()) / "index.html"));
  EXPECT_FALSE(fs::exists(fs::path(Out()) / "stale"));
  EXPECT_FALSE(fs::exists(dir / "project" / "wmv"));
  EXPECT_TRUE(fs::exists(fs::path(Out()) / "media.wmv"));
  EXPECT_TRUE(fs::exists(fs::path(Out()) / "video" / "video.wmv"));
  EXPECT_TRUE(fs::exists(fs::path(Out()) / "photo.gif"));
  // The player's copy: the project's elements right under the root.
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file((fs::path(Out()) / "prj" / "project.xml").c_str()));
  std::vector<std::string> titles;
  for (auto item : written.select_nodes("/zqproject/index/item")) titles.push_back(item.node().child_value("title"));
  EXPECT_EQ(titles, (std::vector<std::string>{"Intro", "Body"}));
  EXPECT_STREQ(written.select_node("/zqproject/configure/profile/video/size").node().child_value(), "240x180");
  EXPECT_STREQ(written.select_node("/zqproject/configure/photo").node().child_value(), "photo.gif");
  std::string js;
  ASSERT_TRUE(plat::ReadWholeFile((fs::path(Out()) / "prj" / "project.js").string(), js));
  EXPECT_EQ(js.rfind("var projectXML = '<?xml", 0), 0u);
  // The project itself keeps its inserted page.
  EXPECT_EQ(modGlobal::CurrentProject().IndexItem.size(), 3u);
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_EQ(boxes->texts[0].rfind("Export Windows Media ... Finished", 0), 0u);
}

TEST_F(Wmv, WithoutCameraTheThirdStepIsSkipped) {
  {
    frmWMV f(appbase::ProjectSession::Program());
    f.Load();
    f.Timer1.OnTimer();
  }
  EXPECT_EQ(fakes::Lib().calls, (std::vector<std::string>{"Zq2WMV"}));
  EXPECT_FALSE(fs::exists(fs::path(Out()) / "video"));
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file((fs::path(Out()) / "prj" / "project.xml").c_str()));
  EXPECT_STREQ(written.select_node("/zqproject/configure/profile/video/size").node().child_value(), "");
}

TEST_F(Wmv, FailedConversionSaysSoAndLeavesNoResult) {
  fakes::Lib().wmvTimes = {1000, -2};
  frmWMV f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1.OnTimer();
  EXPECT_TRUE(f.Ended());
  EXPECT_EQ(boxes->texts, (std::vector<std::string>{"Conversion error!"}));
  EXPECT_FALSE(fs::exists(Out()));
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(fs::exists(dir / "project" / "wmv")) << "the work folder goes with the window";
}

TEST_F(Wmv, DamagedRecordingIsNamedAndNothingIsConverted) {
  fakes::Lib().verifyMedia = 0;
  frmWMV f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1.OnTimer();
  EXPECT_TRUE(f.Ended());
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_NE(boxes->texts[0].find("\"" + modGlobal::MediaFile + "\" is damaged"), std::string::npos) << boxes->texts[0];
  EXPECT_TRUE(fakes::Lib().calls.empty());
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(Wmv, CameraStepCanBeCancelled) {
  auto& lib = fakes::Lib();
  lib.cameraCode = 4;
  lib.videoTimes = {100, 200, 300, 400, 500};
  frmWMV f(appbase::ProjectSession::Program());
  lib.onWmvPoll = [&] {
    if (!lib.calls.empty() && lib.calls.back() == "ZqVideo2WMV") f.cmdCancel_Click();
  };
  f.Load();
  f.Timer1.OnTimer();
  EXPECT_EQ(lib.calls, (std::vector<std::string>{"Zq2WMV", "ZqVideo2WMV", "StopZqVideo2WMV"}));
  EXPECT_FALSE(fs::exists(Out()));
  EXPECT_TRUE(f.Ended());
}

// The step's text and its times each fit their line while it runs.
TEST_F(Wmv, ProgressTextsFitTheirLines) {
  auto& lib = fakes::Lib();
  lib.wmvTimes = {2500, 5000, 7500};
  std::vector<std::string> overflow, times;
  frmWMV f(appbase::ProjectSession::Program());
  lib.onWmvPoll = [&] {
    for (const ui::Label* l : {&f.lStep2, &f.lTime}) {
      if (l == &f.lTime) times.push_back(l->Caption());
      if (l->fontMetrics().horizontalAdvance(QString::fromStdString(l->Caption())) > l->width())
        overflow.push_back(l->Caption());
    }
  };
  f.Load();
  f.Timer1.OnTimer();
  ASSERT_GE(times.size(), 2u);
  EXPECT_EQ(times[1], "0:00 elapsed");
  EXPECT_TRUE(overflow.empty()) << overflow[0];
  // The longest the times get.
  const std::string longest = zqexport::ElapsedRemainingText(35999, 50);
  EXPECT_LE(f.lTime.fontMetrics().horizontalAdvance(QString::fromStdString(longest)), f.lTime.width()) << longest;
}

TEST_F(Wmv, ProgressPastTheEndShowsAsTheEnd) {
  auto& lib = fakes::Lib();
  lib.wmvTimes = {25000};
  std::vector<int> bars;
  frmWMV f(appbase::ProjectSession::Program());
  lib.onWmvPoll = [&] { bars.push_back(f.ProgressBar1.Value()); };
  f.Load();
  f.Timer1.OnTimer();
  ASSERT_GE(bars.size(), 2u);
  EXPECT_EQ(bars[1], 100);
}

}  // namespace
