// The publishing packages: the SCORM manifest's lines, its identifiers and
// escaped title; the SCORM and zip archives made by the real zip program,
// checked with unzip; the old archive kept when packing fails; the split
// ".bin" form with its pieces and player files.
#include "export/frmPublish.h"
#include "export/frmSplit.h"
#include "export/modPublish.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/xml/xml_document.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace fs = std::filesystem;

namespace {

std::string Output(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  if (status) *status = st;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t e; (e = text.find("\r\n", at)) != std::string::npos; at = e + 2) out.push_back(text.substr(at, e - at));
  EXPECT_EQ(at, text.size()) << "text after the last line end";
  return out;
}

// The archive's entries as unzip lists them, after unzip -t accepted it.
std::set<std::string> Entries(const std::string& archive) {
  int st = -1;
  const std::string test = Output("unzip -t '" + archive + "' 2>&1", &st);
  EXPECT_EQ(st, 0) << test;
  std::set<std::string> names;
  const std::string list = Output("zipinfo -1 '" + archive + "'");
  size_t at = 0;
  for (size_t e; (e = list.find('\n', at)) != std::string::npos; at = e + 1) names.insert(list.substr(at, e - at));
  return names;
}

TEST(ScormManifest, SchemaTheIdsTheTitleEscapedAndEveryFileUnderTheResource) {
  const modPublish::ScormIds ids{"p12_7", "p3_4000_10000"};
  const std::vector<std::string> given = {"course/media.zq", "course/My page & more.html", "scormWrapper.html",
                                          "scripts/APIWrapper.js"};
  const std::string m = modPublish::ScormManifest("Tom & Jerry <\"1\"> 'x'", ids, given);
  const std::vector<std::string> l = Lines(m);
  ASSERT_EQ(l.size(), 25u + given.size());
  EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(l[1], "<manifest identifier=\"BRIVANTA-MANIFEST1\" version=\"1.1\"");
  EXPECT_EQ(l.back(), "</manifest>");
  for (const std::string& line : l) {
    ASSERT_FALSE(line.empty());
    EXPECT_TRUE(line[0] != ' ' && line[0] != '\t') << "indented: " << line;
  }

  plat::XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml(m)) << m;
  const pugi::xml_node root = doc.DocumentElement();
  EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.imsproject.org/xsd/imscp_rootv1p1p2");
  EXPECT_STREQ(root.attribute("xmlns:adlcp").value(), "http://www.adlnet.org/xsd/adlcp_rootv1p2");
  EXPECT_STREQ(root.child("metadata").child_value("schema"), "ADL SCORM");
  EXPECT_STREQ(root.child("metadata").child_value("schemaversion"), "1.2");
  EXPECT_STREQ(root.child("organizations").child("organization").child_value("title"), "Quorvel");
  const pugi::xml_node item = root.child("organizations").child("organization").child("item");
  EXPECT_STREQ(item.attribute("identifier").value(), "p12_7");
  EXPECT_STREQ(item.child_value("title"), "Tom & Jerry <\"1\"> 'x'");
  const pugi::xml_node res = root.child("resources").child("resource");
  EXPECT_STREQ(res.attribute("identifier").value(), "p3_4000_10000");
  EXPECT_STREQ(res.attribute("identifier").value(), item.attribute("identifierref").value());
  EXPECT_STREQ(res.attribute("adlcp:scormtype").value(), "sco");
  EXPECT_STREQ(res.attribute("href").value(), "scormWrapper.html");
  std::vector<std::string> files;
  for (pugi::xml_node f = res.child("file"); f; f = f.next_sibling("file")) files.push_back(f.attribute("href").value());
  // A space is no character of a URI; the ampersand is, escaped for XML.
  EXPECT_EQ(files, (std::vector<std::string>{"course/media.zq", "course/My%20page%20&%20more.html", "scormWrapper.html",
                                             "scripts/APIWrapper.js"}));
}

// "p<n>_<n>..." as its numbers; empty when the form is broken or a number
// has a leading zero.
static std::vector<int> IdNumbers(const std::string& id) {
  std::vector<int> out;
  if (id.size() < 2 || id[0] != 'p') return {};
  size_t at = 1;
  while (true) {
    const size_t end = id.find('_', at);
    const std::string part = id.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty() || part.size() > 5 || part[0] == '0' ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return {};
    out.push_back(std::stoi(part));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

TEST(ScormManifest, IdentifiersAreDrawnFromOneToTenThousand) {
  std::mt19937 rng(7);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const modPublish::ScormIds ids = modPublish::DrawScormIds(rng);
    const std::vector<int> item = IdNumbers(ids.item);
    ASSERT_EQ(item.size(), 2u) << ids.item;
    for (int n : item) EXPECT_TRUE(n >= 1 && n <= 10000) << ids.item;
    ASSERT_EQ(IdNumbers(ids.resource).size(), 3u) << ids.resource;
    seen.insert(ids.resource);
  }
  EXPECT_GT(seen.size(), 190u);
}

class Publishing : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("publish-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    project = root / "my course";
    fs::create_directories(project / "icons");
    std::string zqp;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(BRV_SOURCE_DIR) + "/data/default.zqp", zqp));
    ASSERT_TRUE(plat::WriteFileAtomic((project / "project.zqp").string(), zqp));
    ASSERT_TRUE(plat::WriteFileAtomic((project / "icons/cursor.gif").string(), "GIF89a"));
    ASSERT_TRUE(plat::WriteFileAtomic((project / "-rf").string(), "a file, not an option"));
    ASSERT_TRUE(plat::WriteFileAtomic((project / ".hidden").string(), "kept"));
    media = (root / "lecture.qvm").string();
    ASSERT_TRUE(plat::WriteFileAtomic(media, std::string(70000, 'm')));
    modGlobal::ProjectFolder = project.string();
    modGlobal::MediaFile = media;
    ASSERT_TRUE(modGlobal::CurrentProject().Load((project / "project.zqp").string()));
    modGlobal::CurrentProject().title = "Waves & <Optics>";
  }
  void TearDown() override {
    modPublish::RemoveStaging();
    fs::remove_all(root);
  }
  fs::path root, project;
  std::string media;
};

TEST_F(Publishing, ScormPackageHoldsTheTemplateTheCourseWithItsMediaAndTheManifest) {
  const modPublish::Outcome r = modPublish::PublishScorm(appbase::ProjectSession::Program());
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.archive, media + ".scorm.zip");
  const std::set<std::string> names = Entries(r.archive);
  for (const char* n : {"imsmanifest.xml", "scormWrapper.html", "scripts/APIWrapper.js", "scripts/SCOFunctions.js",
                        "course/project.zqp", "course/icons/cursor.gif", "course/media.zq", "course/-rf",
                        "course/.hidden"})
    EXPECT_TRUE(names.count(n)) << n;
  const std::string manifest = Output("unzip -p '" + r.archive + "' imsmanifest.xml");
  ASSERT_EQ(manifest.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(manifest.find("<title>Waves &amp; &lt;Optics&gt;</title>"), std::string::npos) << manifest;
  // Every file of the archive but the manifest is listed under the resource, once.
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.LoadXml(manifest.substr(3))) << manifest;
  std::set<std::string> listed;
  const pugi::xml_node res = doc.DocumentElement().child("resources").child("resource");
  for (pugi::xml_node f = res.child("file"); f; f = f.next_sibling("file"))
    EXPECT_TRUE(listed.insert(f.attribute("href").value()).second) << f.attribute("href").value();
  std::set<std::string> files;
  for (const std::string& n : names)
    if (n.back() != '/' && n != "imsmanifest.xml") files.insert(n);
  EXPECT_EQ(listed, files);
  EXPECT_EQ(Output("unzip -p '" + r.archive + "' course/media.zq"), std::string(70000, 'm'));
  // The staging folder goes with the window.
  const std::string staging = modPublish::ScormTempFolder;
  ASSERT_FALSE(staging.empty());
  modPublish::RemoveStaging();
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(Publishing, TwoPackagesCarryDifferentIdentifiers) {
  ASSERT_TRUE(modPublish::PublishScorm(appbase::ProjectSession::Program()).ok());
  const std::string first = Output("unzip -p '" + media + ".scorm.zip' imsmanifest.xml");
  ASSERT_TRUE(modPublish::PublishScorm(appbase::ProjectSession::Program()).ok());
  const std::string second = Output("unzip -p '" + media + ".scorm.zip' imsmanifest.xml");
  auto item = [](const std::string& manifest) {
    for (const std::string& line : Lines(manifest.substr(3)))
      if (line.rfind("<item ", 0) == 0) return line;
    return std::string();
  };
  EXPECT_NE(item(first), "");
  EXPECT_NE(item(first), item(second));
}

TEST_F(Publishing, ZipHoldsTheProjectAndItsMediaAndReplacesTheOldArchive) {
  const std::string target = media + ".zip";
  ASSERT_TRUE(plat::WriteFileAtomic(target, "an old archive"));
  // A file named like the intermediate archive of older versions is left alone.
  ASSERT_TRUE(plat::WriteFileAtomic((root / "brivanta_zip.zip").string(), "not ours"));
  const modPublish::Outcome r = modPublish::PublishZip(appbase::ProjectSession::Program());
  ASSERT_TRUE(r.ok()) << r.error;
  const std::set<std::string> names = Entries(target);
  // The project folder, its media, and the program folder's page the
  // working folder lacks.
  for (const char* name : {"project.zqp", "icons/", "icons/cursor.gif", "media.zq", "-rf", ".hidden", "index.html",
                           "zqpage.js", "project.xml"})
    EXPECT_EQ(names.count(name), 1u) << name;
  std::string kept;
  ASSERT_TRUE(plat::ReadWholeFile((root / "brivanta_zip.zip").string(), kept));
  EXPECT_EQ(kept, "not ours");
  for (const auto& e : fs::directory_iterator(root))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(Publishing, FailedPackingKeepsTheOldArchive) {
  const std::string target = media + ".zip";
  ASSERT_TRUE(plat::WriteFileAtomic(target, "an old archive"));
  std::string error;
  EXPECT_FALSE(modPublish::ZipFolderTo((root / "missing").string(), target, error));
  EXPECT_FALSE(error.empty());
  std::string kept;
  ASSERT_TRUE(plat::ReadWholeFile(target, kept));
  EXPECT_EQ(kept, "an old archive");
  // A missing media file is the packer's failure, not a package without it.
  modGlobal::MediaFile = (root / "gone.qvm").string();
  const modPublish::Outcome r = modPublish::PublishZip(appbase::ProjectSession::Program());
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.errorTitle, "Save to Zip Format Error!");
  ASSERT_TRUE(plat::ReadWholeFile(target, kept));
  EXPECT_EQ(kept, "an old archive");
  for (const auto& e : fs::directory_iterator(root))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

}  // namespace

namespace {

class SplitPublishing : public testing::Test {
 protected:
  void SetUp() override {
    project = fs::path(tmp.path()) / "course";
    fs::create_directories(project / "icons");
    ASSERT_TRUE(plat::WriteFileAtomic((project / "project.zqp").string(), "<project>mine</project>"));
    ASSERT_TRUE(plat::WriteFileAtomic((project / "project.xml").string(), "<old/>"));
    ASSERT_TRUE(plat::WriteFileAtomic((project / "icons/cursor.gif").string(), "GIF89a"));
    // The media lies in the project folder under a name of its own.
    zqtest::RecordingLayout shape;
    shape.keyFrames = 3;
    media = (project / "lecture.zq").string();
    ASSERT_TRUE(zqtest::Recording(shape).WriteTo(media));
    programFolder = fs::path(tmp.path()) / "program";
    fs::create_directories(programFolder);
    ASSERT_TRUE(plat::WriteFileAtomic((programFolder / "zqctrl_bin.js").string(), "// player of the bin form"));
    ASSERT_TRUE(plat::WriteFileAtomic((programFolder / "outline_bin.html").string(), "<p>outline</p>"));
    fs::create_directories(programFolder / "template/default");
    fs::create_directories(programFolder / "encfiles");
    ASSERT_TRUE(plat::WriteFileAtomic((programFolder / "template/default/index.html").string(), "<p>page</p>"));
    ASSERT_TRUE(plat::WriteFileAtomic((programFolder / "encfiles/zqc.js").string(), "// the ranged player"));
    plat::OverrideProgramFolder(programFolder.string());
    modGlobal::ProjectFolder = project.string();
    modGlobal::MediaFile = media;
  }
  void TearDown() override { plat::OverrideProgramFolder(""); }

  std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(folder)) n.insert(e.path().filename().string());
    return n;
  }
  static std::string Read(const fs::path& p) {
    std::string s;
    plat::ReadWholeFile(p.string(), s);
    return s;
  }

  testsupport::TempDir tmp;
  fs::path project, programFolder;
  std::string media;
};

TEST_F(SplitPublishing, PiecesPlayerFilesAndTheProjectAsXmlReplaceTheMedia) {
  const fs::path bin = project.string() + ".bin";
  fs::create_directories(bin);
  ASSERT_TRUE(plat::WriteFileAtomic((bin / "stale.txt").string(), "from an earlier run"));
  std::vector<int> seen;
  const publishbin::Outcome r =
      publishbin::PublishBin(appbase::ProjectSession::Program(), [&](int p) { seen.push_back(p); });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "Finished! \r\nPath: " + bin.string());
  EXPECT_EQ(Names(bin), (std::set<std::string>{"icons", "index.html", "project.xml", "zqc.js", "outline.html", "0.bin",
                                               "1.bin", "2.bin", "3.bin"}));
  EXPECT_EQ(Read(bin / "project.xml"), "<project>mine</project>");
  EXPECT_EQ(Read(bin / "zqc.js"), "// player of the bin form");
  EXPECT_EQ(Read(bin / "outline.html"), "<p>outline</p>");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  // The project folder itself is as it was.
  EXPECT_TRUE(fs::exists(media));
  EXPECT_EQ(Read(project / "project.xml"), "<old/>");
}

TEST_F(SplitPublishing, MissingPlayerFileIsAPublishError) {
  fs::remove(programFolder / "outline_bin.html");
  const publishbin::Outcome r = publishbin::PublishBin(appbase::ProjectSession::Program());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.rfind("Publish error! (", 0), 0u) << r.message;
  EXPECT_NE(r.message.find("outline_bin.html"), std::string::npos) << r.message;
}

TEST_F(SplitPublishing, UnreadableMediaIsASplitError) {
  ASSERT_TRUE(plat::WriteFileAtomic(media, "not a recording"));
  const publishbin::Outcome r = publishbin::PublishBin(appbase::ProjectSession::Program());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Split media file error!");
}

}  // namespace

namespace {

using testsupport::PumpUntil;

using PublishWindow = Publishing;

TEST_F(PublishWindow, PacksOnOpeningShowsTheArchiveAndClosesOnlyWhenDone) {
  ui::EnsureApplication();
  std::vector<std::string> boxes;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    boxes.push_back(r.text);
    return ui::DialogAnswer{};
  });
  for (const char* kind : {"Zip", ""}) {
    SCOPED_TRACE(kind);
    modPublish::PublishKind = kind;
    frmPublish f(appbase::ProjectSession::Program());
    f.Show(false);
    ASSERT_TRUE(PumpUntil([&] { return f.IsLoaded(); }));
    EXPECT_EQ(f.Caption(), std::string("Publish ") + kind);
    EXPECT_FALSE(f.cmdExit.isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return f.Done(); }));
    const std::string archive = media + (std::string(kind) == "Zip" ? ".zip" : ".scorm.zip");
    EXPECT_EQ(f.lStatus.Caption(), "The package is ready: " + archive);
    EXPECT_TRUE(f.cmdExit.isEnabled());
    EXPECT_TRUE(fs::is_regular_file(archive));
    QDir().mkpath(BRV_SCREENSHOT_DIR);
    EXPECT_TRUE(f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmPublish" + kind + ".png"));
    const std::string staging = modPublish::ScormTempFolder;
    f.cmdExit.click();
    EXPECT_FALSE(f.IsLoaded());
    if (!staging.empty()) {
      EXPECT_FALSE(fs::exists(staging));
    }
  }
  EXPECT_EQ(boxes, std::vector<std::string>{});
  ui::SetDialogScript(nullptr);
}

TEST_F(SplitPublishing, WindowSplitsTellsAndCloses) {
  ui::EnsureApplication();
  std::vector<std::string> boxes;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    boxes.push_back(r.text);
    return ui::DialogAnswer{};
  });
  frmSplit f(appbase::ProjectSession::Program());
  f.Show(false);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty() && !f.IsLoaded(); }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Finished! \nPath: " + project.string() + ".bin"}));
  EXPECT_EQ(f.txtP.Caption(), "100%");
  QDir().mkpath(BRV_SCREENSHOT_DIR);
  EXPECT_TRUE(f.grab().save(QString(BRV_SCREENSHOT_DIR) + "/frmSplit.png"));
  ui::SetDialogScript(nullptr);
}

}  // namespace

TEST(PackagePlace, BesideTheProjectFileUnlessTheRecordingLiesInTheProjectFolder) {
  struct Case {
    const char *folder, *media, *base;
  } cases[] = {
      // The recorder's and editors' working copy of a project file.
      {"/tmp/zq_work_1", "/home/t/Documents/lesson.qvm", "/home/t/Documents/lesson.qvm"},
      {"/home/t/course", "/home/t/course/media.zq", "/home/t/course"},
      // A name that only starts like the folder is not inside it.
      {"/home/t/course", "/home/t/course2/media.zq", "/home/t/course2/media.zq"},
  };
  for (const Case& c : cases) {
    modGlobal::ProjectFolder = c.folder;
    modGlobal::MediaFile = c.media;
    EXPECT_EQ(modPublish::PackageBase(appbase::ProjectSession::Program()), c.base) << c.media;
  }
}
