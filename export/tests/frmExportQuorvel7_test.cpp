#include "export/frmExportQuorvel7.h"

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

const char kProject[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zqproject ver=\"8.0\"><project><configure>"
    "<template>missing</template><photo>photo.gif</photo><profile><audio><codec>Opus</codec></audio></profile>"
    "</configure></project></zqproject>";

class Q7Dialog : public testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fakes::Install();
    boxes = &fakes::AnswerBoxes();
    dir = fs::temp_directory_path() / ("q7-dialog-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    modGlobal::MediaFile = (dir / "lesson.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(modGlobal::MediaFile, "the recording"));
    modGlobal::CurrentProject().template_ = "missing";
    modGlobal::CurrentProject().IndexItem.clear();
    fakes::Lib().projectXml = kProject;
    fakes::Lib().convertTimes = {1000, 5000};
  }
  void TearDown() override {
    fakes::Uninstall();
    fs::remove_all(dir);
  }
  std::string Out() { return modGlobal::MediaFile + ".zqp"; }
  fakes::Boxes* boxes = nullptr;
  fs::path dir;
};

TEST_F(Q7Dialog, TheCopyWithTheDefaultTemplateVersionSevenAndThumbnails) {
  frmExportQuorvel7 f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1_Timer();
  EXPECT_EQ(modGlobal::CurrentProject().template_, "default");
  for (const char* name : {"media.zq", "project.zqp", "index.html", "zqpage7.js", "icons/cursor.gif"})
    EXPECT_TRUE(fs::exists(fs::path(Out()) / name)) << name;
  EXPECT_FALSE(fs::exists(fs::path(Out()) / "thumbList.txt"));
  std::string xml;
  ASSERT_TRUE(plat::ReadWholeFile((fs::path(Out()) / "project.zqp").string(), xml));
  EXPECT_NE(xml.find("ver=\"7.0\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<codec>OGG</codec>"), std::string::npos) << xml;
  EXPECT_EQ(fakes::Lib().calls, (std::vector<std::string>{"Q8DowngradeQ7", "ThumbCreate2"}));
  EXPECT_EQ(boxes->texts, (std::vector<std::string>{"The project has been exported for the previous edition."}));
}

TEST_F(Q7Dialog, CancelRemovesTheFolderAndTheDialogStays) {
  frmExportQuorvel7 f(appbase::ProjectSession::Program());
  fakes::Lib().onConvertPoll = [&f] { f.cmdCancel_Click(); };
  f.Load();
  f.Timer1_Timer();
  EXPECT_TRUE(f.Ended());
  EXPECT_FALSE(fs::exists(Out()));
  EXPECT_EQ(f.txtConvert.Caption(), "Converting to the previous edition ... Cancelled");
  EXPECT_TRUE(boxes->texts.empty());
}

TEST_F(Q7Dialog, TheSizeLimitKeepsThePartialFolderAndSaysSo) {
  fakes::Lib().convertEnd = -256;
  frmExportQuorvel7 f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1_Timer();
  EXPECT_TRUE(f.Ended());
  EXPECT_TRUE(fs::exists(Out()));
  EXPECT_NE(f.txtConvert.Caption().find("size limit"), std::string::npos) << f.txtConvert.Caption();
  EXPECT_TRUE(boxes->texts.empty());
}

TEST_F(Q7Dialog, AFailedConversionIsAnErrorNotASuccess) {
  fakes::Lib().convertEnd = -2;
  frmExportQuorvel7 f(appbase::ProjectSession::Program());
  f.Load();
  f.Timer1_Timer();
  ASSERT_EQ(boxes->texts.size(), 1u);
  EXPECT_NE(boxes->texts[0].find("could not be converted"), std::string::npos) << boxes->texts[0];
}

}  // namespace
