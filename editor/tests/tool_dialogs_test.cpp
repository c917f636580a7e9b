// The editor's tool dialogs with real files: the attachment page, the volume
// save's records and its bound, the whole-project thumbnails' bound.
#include <QApplication>
#include <QKeyEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/tests/message_capture.h"
#include "editor/program/frmCreateThumb.h"
#include "editor/program/frmEditor.h"
#include "editor/program/frmInsertFile.h"
#include "editor/program/modSetVol.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "temp_dir.h"
#include "tests/support/ui_pump.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::PumpUntil;

constexpr char kTemplate[] =
    "<?xml version=\"1.0\"?>\n<filelist><title/><note/><header><item/><name/><note/><size/></header><list/>"
    "</filelist>";

}  // namespace

class AttachmentDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    fs::create_directories(program_.File("insert_file"));
    program_.Write("insert_file/file.xml", kTemplate);
    plat::OverrideProgramFolder(program_.path());
    page_ = work_.File("html3");
    fs::create_directories(page_);
    work_.Write("html3/file.xml", kTemplate);
    fs::create_directories(src_.File("one"));
    fs::create_directories(src_.File("two"));
    a_ = src_.Write("one/notes.txt", std::string(1536, 'n'));
    b_ = src_.Write("one/slides.pdf", "pdf");
    other_ = src_.Write("two/notes.txt", "another");
  }
  void TearDown() override { plat::OverrideProgramFolder(""); }
  std::unique_ptr<frmInsertFile> Open() {
    auto d = std::make_unique<frmInsertFile>(nullptr);
    d->FolderPath = page_;
    d->Load();
    return d;
  }
  std::string Cell(frmInsertFile& d, int r, int c) { return d.Grid.item(r, c)->text().toStdString(); }
  testsupport::TempDir program_, work_, src_;
  std::string page_, a_, b_, other_;
};

TEST_F(AttachmentDialog, TwoFilesGetNumbersBaseNamesAndSizesAndDuplicatesAreRefused) {
  MessageCapture boxes;
  auto d = Open();
  ASSERT_TRUE(d->Add2Grid(a_));
  ASSERT_TRUE(d->Add2Grid(b_));
  ASSERT_EQ(d->Grid.rowCount(), 2);
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kID), "1");
  EXPECT_EQ(Cell(*d, 1, frmInsertFile::kID), "2");
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kDiscription), "notes");
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kFileSize), "1.50 KB");
  EXPECT_TRUE(d->cmdEdit.isEnabled()) << "one row selected";

  EXPECT_FALSE(d->Add2Grid(a_));
  EXPECT_FALSE(d->Add2Grid(other_));
  EXPECT_FALSE(d->Add2Grid(src_.File("one/missing.txt"))) << "no size, no row";
  EXPECT_EQ(d->Grid.rowCount(), 2);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, a_ + ": file already exists");
  EXPECT_EQ(boxes.shown[1].text, "notes.txt: filename already exists!");

  // A dropped folder adds nothing, not even the file dropped with it.
  d->DropPaths({src_.File("two/notes.txt"), src_.File("one")});
  EXPECT_EQ(d->Grid.rowCount(), 2);
  EXPECT_EQ(boxes.shown.back().text, "Insert file only!");
  d->Unload();
}

TEST_F(AttachmentDialog, DeletingTheFirstOfThreeRenumbersTheRest) {
  MessageCapture boxes;
  auto d = Open();
  d->Add2Grid(a_);
  d->Add2Grid(b_);
  d->Add2Grid(src_.Write("two/third.txt", "3"));
  d->Grid.selectRow(0);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&d->Grid, &del);
  ASSERT_EQ(d->Grid.rowCount(), 2);
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kFileName), "slides.pdf");
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kID), "1");
  EXPECT_EQ(Cell(*d, 1, frmInsertFile::kID), "2");
  d->Unload();
}

TEST_F(AttachmentDialog, OkCopiesTheFilesListsThemInOrderAndDropsTheUnlisted) {
  MessageCapture boxes;
  fs::create_directories(page_ + "/files");
  work_.Write("html3/files/old.txt", "gone after OK");
  auto d = Open();
  d->Add2Grid(b_);
  d->Add2Grid(a_);
  d->txtTitle.setText("");
  d->cmdOK_Click();
  EXPECT_TRUE(d->IsLoaded()) << "a blank title keeps the dialog open";
  EXPECT_EQ(boxes.shown.size(), 1u);
  d->txtTitle.setText("Handouts ");
  d->txtNote.setPlainText("for week 1");
  d->Grid.item(0, frmInsertFile::kDiscription)->setText("The slides");
  d->cmdOK_Click();
  EXPECT_FALSE(d->IsLoaded());
  EXPECT_TRUE(d->ResultOK);
  EXPECT_EQ(d->Title, "Handouts ") << "the title as typed";
  EXPECT_EQ(ReadAll(page_ + "/files/notes.txt"), std::string(1536, 'n'));
  EXPECT_EQ(ReadAll(page_ + "/files/slides.pdf"), "pdf");
  EXPECT_FALSE(fs::exists(page_ + "/files/old.txt"));

  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Load(page_ + "/file.xml"));
  pugi::xml_node root = doc.DocumentElement();
  EXPECT_EQ(plat::NodeText(root.child("title")), "Handouts ");
  EXPECT_EQ(plat::NodeText(root.child("note")), "for week 1");
  std::vector<std::string> listed;
  for (pugi::xml_node f = root.child("list").child("file"); f; f = f.next_sibling("file"))
    listed.push_back(plat::NodeText(f.child("name")) + "|" + plat::NodeText(f.child("note")) + "|" +
                     plat::NodeText(f.child("size")));
  EXPECT_EQ(listed, (std::vector<std::string>{"slides.pdf|The slides|0.00 KB", "notes.txt|notes|1.50 KB"}));

  // Opened again, the rows come from the page's own list and nothing is copied.
  auto again = Open();
  ASSERT_EQ(again->Grid.rowCount(), 2);
  EXPECT_EQ(again->txtTitle.text().toStdString(), "Handouts ");
  EXPECT_EQ(again->Grid.item(1, frmInsertFile::kFilePath)->text().toStdString(), "");
  again->cmdCancel_Click();
  EXPECT_FALSE(again->ResultOK);
}

TEST_F(AttachmentDialog, AListedNameThatLeavesThePageIsNeverTakenOrCopiedOver) {
  MessageCapture boxes;
  work_.Write("secret.txt", "keep me");
  work_.Write("html3/file.xml",
              "<filelist><title>t</title><note/><header><item/><name/><note/><size/></header><list>"
              "<file><name>../secret.txt</name><note>x</note><size>1</size></file>"
              "<file><name>ok.txt</name><note>fine</note><size>1</size></file></list></filelist>");
  auto d = Open();
  ASSERT_EQ(d->Grid.rowCount(), 1);
  EXPECT_EQ(Cell(*d, 0, frmInsertFile::kFileName), "ok.txt");
  d->cmdOK_Click();
  EXPECT_EQ(ReadAll(work_.File("secret.txt")), "keep me");
  // A "files" that is a link to elsewhere is refused, not written through.
  testsupport::TempDir outside;
  auto e = Open();
  fs::remove_all(page_ + "/files");
  fs::create_directory_symlink(outside.path(), page_ + "/files");
  e->Add2Grid(a_);
  e->txtTitle.setText("t");
  e->cmdOK_Click();
  EXPECT_TRUE(e->IsLoaded());
  EXPECT_FALSE(fs::exists(outside.File("notes.txt")));
  e->cmdCancel_Click();
}

TEST_F(AttachmentDialog, CancelWithNoRowsClearsTheFolderSoTheRowStays) {
  auto d = Open();
  d->cmdCancel_Click();
  EXPECT_TRUE(d->FolderPath.empty());
  EXPECT_FALSE(d->ResultOK);
  EXPECT_EQ(ReadAll(page_ + "/file.xml").find("<file>"), std::string::npos);
}

// ---- the volume save ----

namespace {
struct FakeAdv {
  static inline std::vector<::AudioSegRecord> audio;
  static inline std::vector<::FrameSegRecord> frames;
  static inline std::string folder, sources;
  static inline std::vector<int32_t> percents;
  static inline size_t next = 0;
  static int32_t Save(const char* out, const char* src, int32_t, const ::AudioSegRecord* a, int32_t na,
                      const ::FrameSegRecord* f, int32_t nf) {
    folder = out;
    sources = src;
    audio.assign(a, a + na);
    frames.assign(f, f + nf);
    return 1;
  }
  static int32_t Percent() { return next < percents.size() ? percents[next++] : percents.back(); }
};
int32_t Length60s(const char*) { return 60000; }
}  // namespace

class VolumeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    core_.GetLength = Length60s;
    bindings::OverrideCoreLib(&core_);
    api_.zqAdvSave = FakeAdv::Save;
    api_.zqGetSavePercent = FakeAdv::Percent;
    FakeAdv::next = 0;
    modEditorState::nVolPercent = 50;
  }
  void TearDown() override {
    bindings::OverrideCoreLib(nullptr);
    modEditorState::nVolPercent = 100;
  }
  bindings::CoreLibrary core_;
  bindings::AdvEditLibrary api_;
};

TEST_F(VolumeSave, AudioAtTheVolumeAndThePictureAsItIsOverTheWholeMedia) {
  MessageCapture boxes;
  FakeAdv::percents = {0, 45, 95, 100};
  QWidget owner;
  ASSERT_TRUE(modSetVol::DoVolumeSave(&owner, "/job", "/job/media.tmp.zq", api_, 5000));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(FakeAdv::folder, "/job");
  EXPECT_EQ(FakeAdv::sources, "/job/media.tmp.zq");
  ASSERT_EQ(FakeAdv::audio.size(), 1u);
  ASSERT_EQ(FakeAdv::frames.size(), 1u);
  const ::AudioSegRecord& a = FakeAdv::audio[0];
  EXPECT_EQ(a.posEnd, 60000);
  EXPECT_EQ(a.srcPosEnd, 60000);
  EXPECT_EQ(a.volPercent, 50);
  EXPECT_EQ(FakeAdv::frames[0].posEnd, 60000);
  EXPECT_EQ(FakeAdv::frames[0].slideStart, 1);
  EXPECT_TRUE(owner.isEnabled()) << "the window comes back";
}

TEST_F(VolumeSave, ALibraryThatFailsOrNeverReachesAHundredEndsInTheFailure) {
  for (const std::vector<int32_t>& percents : {std::vector<int32_t>{-1}, std::vector<int32_t>{10, 40, 40}}) {
    MessageCapture boxes;
    FakeAdv::percents = percents;
    FakeAdv::next = 0;
    QWidget owner;
    EXPECT_FALSE(modSetVol::DoVolumeSave(&owner, "/job", "/m.zq", api_, 300));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Failed to save project! (An error occurred while adjusting volume)");
    EXPECT_TRUE(owner.isEnabled());
  }
}

// ---- whole-project thumbnails ----

namespace {
struct FakeThumbs {
  static inline std::vector<int32_t> times;
  static inline size_t next = 0;
  static inline int stops = 0;
  static int32_t Create(const char*, const char*, const char*, int32_t, int32_t) { return 1; }
  static int32_t Time() { return next < times.size() ? times[next++] : times.back(); }
  static int32_t Stop() { return ++stops; }
};
}  // namespace

TEST(CreateThumbWindow, TheEndClosesItAndALibraryStandingStillIsStoppedAfterTheBound) {
  ui::EnsureApplication();
  bindings::CoreLibrary core;
  core.ThumbCreate2 = FakeThumbs::Create;
  core.ThumbTime = FakeThumbs::Time;
  core.ThumbStop = FakeThumbs::Stop;
  {
    FakeThumbs::times = {0, 20000, 40000, -1};
    FakeThumbs::next = 0;
    frmCreateThumb w(appbase::ProjectSession::Program(), nullptr, 60000, 5000, core);
    w.Show(false);
    EXPECT_TRUE(PumpUntil([&] { return !w.IsLoaded(); }, 5000));
    EXPECT_TRUE(w.Completed());
    EXPECT_EQ(w.ProgressBar.Value(), 100);
  }
  {
    FakeThumbs::times = {1000, 30000};
    FakeThumbs::next = 0;
    FakeThumbs::stops = 0;
    frmCreateThumb w(appbase::ProjectSession::Program(), nullptr, 60000, 400, core);
    w.Show(false);
    EXPECT_TRUE(PumpUntil([&] { return !w.IsLoaded(); }, 5000)) << "the window closes after the bound";
    EXPECT_FALSE(w.Completed());
    EXPECT_EQ(FakeThumbs::stops, 1);
    EXPECT_EQ(w.ProgressBar.Value(), 50) << "the last percentage it saw";
  }
}
