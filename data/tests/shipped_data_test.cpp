// The shipped installation data works with the code that reads it: a new
// project made from default.zqp opens, saves and loads; the pictures decode;
// the user's copies of the files the programs change are read first.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "appbase/config.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_format.h"
#include "editor/tests/editor_fixture.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/xml/xml_document.h"
#include "shared/projects/open_project.h"
#include "shared/projects/project_folders.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The project format the programs write: the media format's version, which
// the project's "ver" carries as major.minor.
std::string SuiteVersion() {
  return std::to_string(zq::kVersion >> 8) + "." + std::to_string(zq::kVersion & 0xFF);
}

std::string Shipped(const std::string& rel) { return std::string(BRV_BIN_DIR) + "/" + rel; }

std::string ReadAll(const std::string& path) {
  std::string bytes;
  plat::ReadWholeFile(path, bytes);
  return bytes;
}

class ShippedData : public ::testing::Test {
 protected:
  void SetUp() override {
    editortest::PrivateUserFolders();
    ui::EnsureApplication();
    plat::OverrideProgramFolder("");  // the real program folder: build/bin
    modConfig::ResetConfig();
  }
  void TearDown() override { modConfig::ResetConfig(); }
};

TEST_F(ShippedData, DefaultProjectCarriesTheSuiteVersionAndLoadsAsIs) {
  ASSERT_EQ(plat::ProgramFolder(), BRV_BIN_DIR) << "the test runs from the program folder";
  ASSERT_TRUE(modConfig::GetConfigVersion().has_value());
  EXPECT_EQ(*modConfig::GetConfigVersion(), SuiteVersion());

  testsupport::TempDir dir;
  const std::string copy = dir.File("project.zqp");
  fs::copy_file(Shipped("default.zqp"), copy);
  MessageCapture msgs;
  CProjectFile p;
  ASSERT_TRUE(p.Load(copy));
  EXPECT_TRUE(msgs.shown.empty()) << msgs.shown.front().text;
  EXPECT_EQ(p.version, SuiteVersion());
  EXPECT_EQ(p.template_, "default");
  EXPECT_EQ(p.PhotoFile, "photo.gif");
  EXPECT_EQ(p.PhotoSize, "160x120");
  EXPECT_EQ(p.ShowCursor, "1");
  EXPECT_EQ(p.AudioBitRate, "32");
  EXPECT_EQ(p.VideoBitRate, "96");
  EXPECT_EQ(p.NorvServerContentID, "0");
  EXPECT_TRUE(p.IndexItem.empty());
  EXPECT_TRUE(fs::is_directory(Shipped("template/" + p.template_))) << "the template it names is installed";
  EXPECT_EQ(dir.Read("project.zqp"), ReadAll(Shipped("default.zqp")))
      << "a load that repairs saves the file; the shipped one needs no repair";
}

TEST_F(ShippedData, NewProjectFromTheInstallationSavesAndLoads) {
  testsupport::TempDir media;
  editortest::ResetGlobals();
  modGlobal::ProjectFolder = modGlobal::NewWorkingFolder();
  ASSERT_FALSE(modGlobal::ProjectFolder.empty());
  modGlobal::MediaFolder = media.path();
  modGlobal::MediaFile = media.File("first lecture.qvm");
  auto working = [](const std::string& name) { return plat::PathJoin(modGlobal::ProjectFolder, name); };

  MessageCapture msgs;
  ASSERT_TRUE(modInit::OpenProject(true));
  EXPECT_TRUE(msgs.shown.empty()) << msgs.shown.front().text;
  CProjectFile& project = modGlobal::CurrentProject();
  EXPECT_EQ(project.title, "first lecture");
  for (const char* laidIn : {"index.html", "zqc.js", "photo.gif", "icons/cursor.gif"})
    EXPECT_TRUE(fs::is_regular_file(working(laidIn))) << laidIn;
  for (const char* dropped : {"index.jpg", "pic.jpg"}) EXPECT_FALSE(fs::exists(working(dropped))) << dropped;

  project.Author = "A. Teacher";
  project.AddIndex("Welcome", "0", "2024-01-01", "", "", "", false, 0);
  project.CheckIndexPos = false;
  ASSERT_TRUE(project.Save(""));
  CProjectFile again;
  ASSERT_TRUE(again.Load(working("project.zqp")));
  EXPECT_EQ(again.version, SuiteVersion());
  EXPECT_EQ(again.title, "first lecture");
  EXPECT_EQ(again.Author, "A. Teacher");
  ASSERT_EQ(again.IndexItem.size(), 1u);
  EXPECT_EQ(again.IndexItem[0].title, "Welcome");
  EXPECT_TRUE(msgs.shown.empty());
  fs::remove_all(modGlobal::ProjectFolder);
  editortest::ResetGlobals();
}

TEST_F(ShippedData, PicturesDecode) {
  struct Picture {
    const char* file;
    int w, h;
  };
  const Picture pictures[] = {{"encfiles/photo.gif", 160, 120},
                              {"template/default/icons/cursor.gif", 32, 32},
                              {"template/default/pic.jpg", 320, 240},
                              {"icons/record.png", 48, 48}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    QImage img(QString::fromStdString(Shipped(p.file)));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(p.w, p.h));
  }
  // A cursor is a shape, not a square: its corner away from the tip is clear.
  QImage cursor(QString::fromStdString(Shipped("template/default/icons/cursor.gif")));
  EXPECT_EQ(qAlpha(cursor.pixel(30, 2)), 0);
  EXPECT_GT(qAlpha(cursor.pixel(3, 6)), 0);
  int any = 0;
  for (const auto& e : fs::recursive_directory_iterator(Shipped(""))) {
    const std::string ext = e.path().extension().string();
    if (ext != ".png" && ext != ".gif" && ext != ".jpg") continue;
    ++any;
    EXPECT_FALSE(QImage(QString::fromStdString(e.path().string())).isNull()) << e.path();
  }
  EXPECT_GT(any, 10);
}

TEST_F(ShippedData, EveryTemplateHasItsPageAndPictures) {
  int templates = 0;
  for (const auto& e : fs::directory_iterator(Shipped("template"))) {
    SCOPED_TRACE(e.path().string());
    for (const char* part : {"index.html", "index.jpg", "pic.jpg", "icons/cursor.gif"})
      EXPECT_TRUE(fs::is_regular_file(e.path() / part)) << part;
    ++templates;
  }
  EXPECT_GE(templates, 2) << "the template dialog offers a choice";
}

TEST_F(ShippedData, IndexPointTypesAreInTheirFileLayout) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(Shipped("inteIndex_type.xml")));
  EXPECT_STREQ(doc.DocumentElement().name(), "inteindex");
  EXPECT_TRUE(doc.DocumentElement().child("type"));
}

TEST_F(ShippedData, UploadServerComesFromTheUsersCustomisationFirst) {
  EXPECT_EQ(modConfig::DefaultUploadServer(), "") << "the shipped file names no server";
  const std::string own = plat::PathJoin(plat::XdgConfigHome(), "Brivanta5/zq_customize.ini");
  fs::create_directories(plat::FolderOf(own));
  {
    FILE* f = std::fopen(own.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("[upload]\r\nurl=lms.example.org\r\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(modConfig::DefaultUploadServer(), "lms.example.org");
  fs::remove(own);
}

}  // namespace
