// The version-7 package's parts apart from the dialog: the thumbnail
// tool's words, the pictures taken for each index row, the slide, blank and
// cover pictures, the profile file and the zip archive's directory.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "temp_dir.h"
#include "upload/q7_upload.h"

namespace {

namespace fs = std::filesystem;

class Q7Upload : public ::testing::Test {
 protected:
  void SetUp() override { ui::EnsureApplication(); }
  void TearDown() override { plat::OverrideProgramFolder(""); }
  testsupport::TempDir dir;
};

TEST_F(Q7Upload, PageWordsCarryCommasForBlanksAndStayInsideTheCopy) {
  const std::string f = dir.path() + "/my copy";
  const auto args = upload::SlidePageArgs("/p/thumb", f, "pages\\intro page.html", 3, 320, 240);
  const std::string fc = dir.path() + "/my,copy";
  const std::vector<std::string> expected{"/p/thumb", fc + "/pages/intro,page.html", fc + "/slides/3.jpg",
                                          "800", "600", "320", "240", "2000"};
  EXPECT_EQ(args, expected);
  for (const char* outside : {"../elsewhere.html", "/etc/passwd", "pages/../../x.html", ""})
    EXPECT_TRUE(upload::SlidePageArgs("/p/thumb", f, outside, 1, 320, 240).empty()) << outside;
}

TEST_F(Q7Upload, EachRowTakesThePictureOfTheFirstKeyFrameAtOrAfterIt) {
  for (const char* name : {"0.jpg", "5000.jpg", "12000.jpg", "700.txt", "x1.jpg"}) dir.Write(name, "p");
  const struct {
    int64_t pos;
    const char* expected;
  } cases[] = {{0, "0.jpg"}, {1, "5000.jpg"}, {4999, "5000.jpg"}, {5000, "5000.jpg"}, {5001, "12000.jpg"},
               {12001, ""}};
  for (const auto& c : cases) {
    const std::string got = upload::PictureAtOrAfter(dir.path(), c.pos);
    EXPECT_EQ(got.empty() ? "" : plat::FileNameOf(got), c.expected) << c.pos;
  }
  EXPECT_EQ(upload::PictureAtOrAfter(dir.path() + "/none", 0), "");
}

TEST_F(Q7Upload, SlidesBlanksAndCoverHaveTheirSizesExactly) {
  QImage wide(400, 100, QImage::Format_RGB888);
  wide.fill(Qt::red);
  const std::string src = dir.path() + "/wide.png";
  ASSERT_TRUE(wide.save(QString::fromStdString(src)));
  const struct {
    int w, h;
  } sizes[] = {{320, 240}, {400, 100}, {17, 300}};
  for (const auto& s : sizes) {
    const std::string out = dir.path() + "/slide.jpg";
    ASSERT_TRUE(upload::WriteSlidePicture(src, out, s.w, s.h));
    const QImage back(QString::fromStdString(out));
    EXPECT_EQ(back.size(), QSize(s.w, s.h));
    // The picture itself stays in the middle, not stretched away.
    EXPECT_GT(qRed(back.pixel(s.w / 2, s.h / 2)), 200);
  }
  ASSERT_TRUE(upload::WriteBlankPicture(dir.path() + "/blank.jpg", 64, 48));
  EXPECT_EQ(QImage(QString::fromStdString(dir.path() + "/blank.jpg")).size(), QSize(64, 48));
  ASSERT_TRUE(upload::WriteCover(src, dir.path() + "/cover.jpg", 160, 120));
  EXPECT_EQ(QImage(QString::fromStdString(dir.path() + "/cover.jpg")).size(), QSize(160, 120));
  EXPECT_FALSE(upload::WriteSlidePicture(dir.path() + "/missing.jpg", dir.path() + "/s.jpg", 10, 10));
  EXPECT_FALSE(upload::WriteCover(dir.File("junk.jpg"), dir.path() + "/c.jpg", 160, 120));
}

TEST_F(Q7Upload, ProfileGetsTheMetadataAndAShortOneIsReplacedFirst) {
  testsupport::TempDir program;
  std::string shipped;
  ASSERT_TRUE(plat::ReadWholeFile(std::string(BRV_SOURCE_DIR) + "/data/norv_profile.xml", shipped));
  program.Write("norv_profile.xml", shipped);
  plat::OverrideProgramFolder(program.path());
  upload::NorvProfile p{"Optics & Light", "Ada", "lens", "About <lenses>", "lecture.zq"};
  const struct {
    const char* name;
    std::string existing;  // "" : none
  } cases[] = {{"none", ""},
               {"five bytes", "<a/>\n"},
               {"own without keywords",
                "<?xml version=\"1.0\"?><profile><metadata><title>x</title><author/><abstract/><project/>"
                "</metadata><extra>kept</extra></profile>"}};
  for (const auto& c : cases) {
    testsupport::TempDir copy;
    if (!c.existing.empty()) copy.Write("norv_profile.xml", c.existing);
    std::string error;
    ASSERT_TRUE(upload::WriteNorvProfile(copy.path(), p, &error)) << c.name << ": " << error;
    const std::string text = copy.Read("norv_profile.xml");
    EXPECT_EQ(text.find("><", text.find("<profile>")), std::string::npos) << c.name << ": not saved a line per element\n" << text;
    EXPECT_NE(text.find("<title>Optics &amp; Light</title>"), std::string::npos) << c.name << text;
    EXPECT_NE(text.find("<author>Ada</author>"), std::string::npos) << c.name << text;
    EXPECT_NE(text.find("<abstract>About &lt;lenses&gt;</abstract>"), std::string::npos) << c.name << text;
    EXPECT_NE(text.find("<project>lecture.zq</project>"), std::string::npos) << c.name << text;
    const bool own = std::string(c.name) == "own without keywords";
    EXPECT_EQ(text.find("<keywords>lens</keywords>") != std::string::npos, !own) << c.name << text;
    if (own) {
      EXPECT_NE(text.find("<extra>kept</extra>"), std::string::npos) << text;
    }
  }
  plat::OverrideProgramFolder(dir.path());  // no profile of the program's
  std::string error;
  EXPECT_FALSE(upload::WriteNorvProfile(dir.path(), p, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Q7Upload, ZipDirectoryListsWhatTheZipProgramPacked) {
  testsupport::TempDir copy;
  copy.Write("media.zq", std::string(70000, 'm'));
  copy.Write(".hidden", "h");
  fs::create_directories(copy.path() + "/slides/deeper");
  copy.Write("slides/1.jpg", "1");
  copy.Write("slides/deeper/a b.txt", "2");
  const std::string zip = dir.path() + "/p.zip";
  plat::Process zipper;
  ASSERT_TRUE(zipper.Start({"zip", "-r", "-q", zip, "."}, plat::StartOptions{true, copy.path()}));
  ASSERT_TRUE(zipper.Wait(30000));
  ASSERT_EQ(zipper.ExitCode(), 0u);
  const auto names = upload::ZipFileNames(zip);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, upload::FilesUnder(copy.path()));
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "media.zq", "slides/1.jpg", "slides/deeper/a b.txt"}));

  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(zip, bytes));
  const std::string cut = dir.Write("cut.zip", bytes.substr(0, bytes.size() - 30));
  EXPECT_FALSE(upload::ZipFileNames(cut));
  EXPECT_FALSE(upload::ZipFileNames(dir.Write("junk.zip", std::string(5000, 'P'))));
  EXPECT_FALSE(upload::ZipFileNames(dir.path() + "/missing.zip"));
}

}  // namespace
