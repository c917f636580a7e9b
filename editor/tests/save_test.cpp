// The save's rules and parts: the extract tool's split plan and command file,
// the page-folder names, checksplit, the pages beside a project, the media
// replacement that never loses the old ".qvm", and the extract dialog over
// the real editing control.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "appbase/file_ops.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editctl/editor_iface.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "editor/program/import_rules.h"
#include "editor/program/inte_rules.h"
#include "editor/program/save_rules.h"
#include "editor_fixture.h"
#include "grid_fixture.h"
#include "media_builder.h"
#include "plat/base/ticks.h"
#include "shared/projects/media_commit.h"
#include "shared/projects/project_pages.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

CIndex Items(const std::vector<std::array<std::string, 3>>& items) {
  CIndex index;
  for (const auto& [pos, end, url] : items) index.Add("t", pos, "d", url, "", end, false);
  return index;
}

const auto kAllKeyFrames = [](int32_t, bool) { return true; };

struct PlanCase {
  const char* what;
  std::vector<std::array<std::string, 3>> items;
  bool check;
  std::vector<int32_t> points;
  std::vector<std::string> merge;
  std::vector<std::string> pages;
};

TEST(ExtractPlan, SplitPointsJoinNamesAndPagesFollowTheItems) {
  const PlanCase cases[] = {
      {"adjacent items on key frames stay one piece", {{"0", "12800", ""}, {"12800", "30016", ""}}, true,
       {0, 30016}, {"0.qvm", "12800.qvm"}, {}},
      {"without the key-frame check both are cut", {{"0", "12800", ""}, {"12800", "30016", ""}}, false,
       {0, 12800, 30016}, {"0.qvm", "12800.qvm"}, {}},
      {"an item at 0 adds 0 once", {{"0", "5000", ""}}, false, {0, 5000, 30016}, {"0.qvm"}, {}},
      {"pages only: one piece, nothing to join", {{"-1", "", "html1/a.html"}, {"-1", "", "html2/b.html"}}, true,
       {0, 30016}, {}, {"html1", "html2"}},
      {"a gap between two items cuts at both sides",
       {{"0", "5000", ""}, {"-1", "", "html3/x.html"}, {"20000", "30016", ""}}, true, {0, 5000, 20000, 30016},
       {"0.qvm", "20000.qvm"}, {"html3"}},
  };
  for (const PlanCase& c : cases) {
    const modExtract::SplitPlan p = modExtract::PlanSplit(Items(c.items), c.check, 30016, kAllKeyFrames);
    EXPECT_EQ(p.points, c.points) << c.what;
    EXPECT_EQ(p.mergeNames, c.merge) << c.what;
    EXPECT_EQ(p.pageFolders, c.pages) << c.what;
    EXPECT_FALSE(p.badPage) << c.what;
  }
}

TEST(ExtractPlan, AStartBetweenKeyFramesGetsAPieceOfItsOwn) {
  const auto keyFramesAt0 = [](int32_t t, bool) { return t == 0; };
  const modExtract::SplitPlan p =
      modExtract::PlanSplit(Items({{"0", "12800", ""}, {"12800", "30016", ""}}), true, 30016, keyFramesAt0);
  EXPECT_EQ(p.points, (std::vector<int32_t>{0, 12800, 30016}));
}

TEST(ExtractPlan, AnEmptySourceGivesOnlyThePointZero) {
  const modExtract::SplitPlan p = modExtract::PlanSplit(CIndex(), true, 0, kAllKeyFrames);
  EXPECT_EQ(p.points, (std::vector<int32_t>{0}));
  EXPECT_EQ(modExtract::SplitCommandText(p.points, "/x"), "");
}

TEST(ExtractPlan, CommandFileHasOneLinePerNeighbouringPair) {
  EXPECT_EQ(modExtract::SplitCommandText({0, 12800, 30016}, "/w/_zq2"),
            "0,12800,/w/_zq2/tmp/0.qvm\r\n12800,30016,/w/_zq2/tmp/12800.qvm\r\n");
  // Too long a path for the control: the plain name, which it puts beside
  // the command file as well.
  const std::string deep(300, 'd');
  EXPECT_EQ(modExtract::SplitCommandText({0, 64}, "/" + deep), "0,64,0.qvm\r\n");
}

TEST(ExtractPlan, OnlyAJoinOfTheSplitsOwnPiecesInOrderIsWrittenWhileSplitting) {
  testsupport::TempDir dir;
  modExtract::ExtractJob job;
  job.ExtractDstFolder = dir.path();
  ASSERT_TRUE(job.InitSplitData(true));
  dir.Write("tmp/other.zq", "a file of the caller's");
  const struct {
    const char* what;
    std::vector<std::string> merge;
    std::vector<int32_t> pieces;  // empty: the pieces and their appends
  } cases[] = {
      {"kept pieces in order", {"0.qvm", "300.qvm"}, {0, 300}},
      {"a name that is no piece and no file is passed over", {"0.qvm", "128.qvm", "500.qvm"}, {0, 500}},
      {"a piece named twice is joined once", {"0.qvm", "300.qvm", "300.qvm"}, {0, 300}},
      {"pieces out of order", {"300.qvm", "0.qvm"}, {}},
      {"a file of the caller's", {"0.qvm", "other.zq"}, {}},
      {"the last point begins no piece", {"768.qvm"}, {}},
  };
  for (const auto& c : cases) {
    job.SplitPoints = {0, 200, 300, 500, 768};
    job.MergeList = c.merge;
    std::vector<std::string> want;
    for (int32_t p : c.pieces) want.push_back(job.PiecePath(p));
    EXPECT_EQ(job.PiecesToJoin(), want) << c.what;
  }
  job.MergeList.clear();
  job.SplitPoints.clear();
}

TEST(PageNames, OnlyPlainFolderNamesAreTakenFromAddresses) {
  const std::pair<const char*, const char*> cases[] = {
      {"html3/index.html", "html3"}, {"html12\\a.htm", "html12"}, {"../etc/passwd", ""},  {"/abs/x.html", ""},
      {"html1", ""},                 {"a b/x.html", ""},          {"html.1/x.html", ""}, {"ht..ml/x", ""},
      {"", ""},
  };
  for (const auto& [url, folder] : cases) EXPECT_EQ(modPages::PageFolderOfUrl(url), folder) << url;
  const modExtract::SplitPlan p =
      modExtract::PlanSplit(Items({{"-1", "", "../../home/x.html"}}), true, 100, kAllKeyFrames);
  EXPECT_TRUE(p.badPage);
  EXPECT_TRUE(p.pageFolders.empty());
}

// The grid as the save sees it: rows at 0..12800..30016 of a 30016-ms file.
struct CheckCase {
  const char* what;
  std::vector<Entry> rows;
  std::vector<std::pair<int32_t, int32_t>> trims;
  bool rebuild;
};

TEST(CheckSplit, RebuildOnlyWhenTheRowsNoLongerCoverTheMedia) {
  const CheckCase cases[] = {
      {"rows cover the file", {{"a", "0", ""}, {"b", "12800", ""}}, {}, false},
      {"a page row among them", {{"a", "0", ""}, {"p", "-1", "html1/x.html"}, {"b", "12800", ""}}, {}, false},
      {"first row deleted", {{"b", "12800", ""}}, {}, true},
      {"rows swapped", {{"b", "12800", ""}, {"a", "0", ""}}, {}, true},
      {"a piece trimmed", {{"a", "0", ""}, {"b", "12800", ""}}, {{1024, 2048}}, true},
  };
  for (const CheckCase& c : cases) {
    GridModel g;
    g.Load(30016, c.rows);
    // Rows that stand out of order keep the ends they had.
    for (const auto& [b, e] : c.trims) g.grid.RemoveSeg(b, e);
    EXPECT_EQ(saveRules::checksplit(g.grid, 30016, kAllKeyFrames), c.rebuild) << c.what;
  }
  GridModel g;
  g.Load(30016, {{"a", "0", ""}, {"b", "12800", ""}});
  EXPECT_TRUE(saveRules::checksplit(g.grid, 30016, [](int32_t t, bool) { return t == 0; }))
      << "a row start off the key frames";
  EXPECT_TRUE(saveRules::checksplit(g.grid, 40000, kAllKeyFrames)) << "the last row ends before the media";
}

TEST(CheckSplit, KeptPiecesLeaveTheTrimmedRangeOut) {
  GridModel g;
  g.Load(30016, {{"a", "0", ""}, {"p", "-1", "html1/x.html"}, {"b", "12800", ""}});
  g.grid.RemoveSeg(1024, 2048);
  CIndex index;
  saveRules::AddKeptPieces(g.grid, index);
  ASSERT_EQ(index.Count(), 3);
  EXPECT_EQ(index.Item[0].pos + "-" + index.Item[0].PosEnd, "0-1024");
  EXPECT_EQ(index.Item[1].pos + "-" + index.Item[1].PosEnd, "2048-12800");
  EXPECT_EQ(index.Item[2].pos + "-" + index.Item[2].PosEnd, "12800-30016");
  EXPECT_EQ(index.Item[1].title, "a");
}

class PagesBeside : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(dir_.File(rel)).parent_path());
    std::ofstream(dir_.File(rel)) << bytes;
  }
  std::string Read(const std::string& rel) {
    std::ifstream in(dir_.File(rel));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  testsupport::TempDir dir_;
};

TEST_F(PagesBeside, OpeningCopiesPlainPageFoldersAndNoLinks) {
  Write("p.qvm", "q");
  Write("p.qvm.pages/html1/index.html", "one");
  Write("p.qvm.pages/thumbnails/html1.jpg", "jpg");
  Write("outside/secret.txt", "secret");
  ::symlink(dir_.File("outside").c_str(), dir_.File("p.qvm.pages/html2").c_str());
  ::symlink(dir_.File("outside/secret.txt").c_str(), dir_.File("p.qvm.pages/html1/link.txt").c_str());
  Write("p.qvm.pages/bad.name/x.html", "x");
  fs::create_directories(dir_.File("work"));
  modPages::CopyPagesIn(dir_.File("p.qvm"), dir_.File("work"));
  EXPECT_EQ(Read("work/html1/index.html"), "one");
  EXPECT_EQ(Read("work/thumbnails/html1.jpg"), "jpg");
  EXPECT_FALSE(fs::exists(dir_.File("work/html1/link.txt")));
  EXPECT_FALSE(fs::exists(dir_.File("work/html2")));
  EXPECT_FALSE(fs::exists(dir_.File("work/bad.name")));
}

TEST_F(PagesBeside, ASaveKeepsOldPagesUntilPrunedAndNeverLeavesAHalfFolder) {
  Write("p.qvm.pages/html1/index.html", "old one");
  Write("p.qvm.pages/html5/index.html", "old five");
  Write("work/html1/index.html", "new one");
  Write("work/html7/index.html", "seven");
  Write("work/thumbnails/html7.jpg", "t7");
  ASSERT_TRUE(modPages::WritePages(dir_.File("work"), dir_.File("p.qvm"), {"html1", "html7"}, true));
  EXPECT_EQ(Read("p.qvm.pages/html1/index.html"), "new one");
  EXPECT_EQ(Read("p.qvm.pages/html7/index.html"), "seven");
  EXPECT_EQ(Read("p.qvm.pages/thumbnails/html7.jpg"), "t7");
  EXPECT_EQ(Read("p.qvm.pages/html5/index.html"), "old five") << "the old .qvm still names it";
  modPages::PrunePages(dir_.File("p.qvm"), {"html1", "html7"});
  EXPECT_FALSE(fs::exists(dir_.File("p.qvm.pages/html5")));
  // Nothing but the pages folder is left beside the project.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"p.qvm.pages", "work"}));
  modPages::PrunePages(dir_.File("p.qvm"), {});
  EXPECT_FALSE(fs::exists(dir_.File("p.qvm.pages"))) << "no pages, no folder";
}

class ReplaceMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = dir_.Write("project.zqp", Zqp("8.0", Item("A", "0")));
    cursor_ = dir_.Write("cursor.gif", "GIF89a");
    photo_ = dir_.Write("photo.gif", "GIF89a-photo");
    target_ = dir_.File("lesson.qvm");
    ASSERT_TRUE(zqtest::Recording({}).Extend(Zqp("8.0"), "c", "p").WriteTo(target_));
    old_ = zqtest::ReadFileBytes(target_);
    fs::create_directories(dir_.File("tmp"));
    fresh_ = dir_.File("tmp/media.zq");
    zqtest::RecordingLayout shape;
    shape.keyFrames = 5;
    ASSERT_TRUE(zqtest::Recording(shape).WriteTo(fresh_));
  }
  std::vector<std::string> Beside() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  testsupport::TempDir dir_;
  std::string project_, cursor_, photo_, target_, old_, fresh_;
};

TEST_F(ReplaceMediaTest, TheNewFileWithItsDataTakesThePlace) {
  bool pagesWritten = false;
  const std::string why = mediaCommit::ReplaceMedia(fresh_, target_, {project_, cursor_, photo_, ""}, [&] {
    pagesWritten = true;
    return true;
  });
  ASSERT_EQ(why, "");
  EXPECT_TRUE(pagesWritten);
  EXPECT_EQ(verifyWholeZqFile(target_.c_str()), 1);
  EXPECT_GT(GetLength(target_.c_str()), 3 * 128);
  const std::string out = dir_.File("out.zqp");
  ASSERT_EQ(GetExtendDataFromProject(target_.c_str(), out.c_str(), dir_.File("c2").c_str(), dir_.File("p2").c_str(),
                                     nullptr),
            0);
  EXPECT_NE(zqtest::ReadFileBytes(out).find("<title>A</title>"), std::string::npos);
  EXPECT_FALSE(fs::exists(fresh_));
}

// The new media comes from a private temporary file; the project keeps who
// may read it, and a new project gets what the umask gives.
TEST_F(ReplaceMediaTest, TheProjectKeepsItsPermissions) {
  const mode_t umask = ::umask(027);
  auto modeOf = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0640), fs::perms(0600), fs::perms(0664)}) {
    SetUp();
    fs::permissions(target_, mode);
    fs::permissions(fresh_, fs::perms(0600));
    ASSERT_EQ(mediaCommit::ReplaceMedia(fresh_, target_, {project_, cursor_, photo_, ""}, {}), "");
    EXPECT_EQ(modeOf(target_), mode) << static_cast<int>(mode);
  }
  SetUp();
  fs::permissions(fresh_, fs::perms(0600));
  const std::string fresh = dir_.File("new lesson.qvm");
  ASSERT_EQ(mediaCommit::ReplaceMedia(fresh_, fresh, {project_, cursor_, photo_, ""}, {}), "");
  EXPECT_EQ(modeOf(fresh), fs::perms(0640));
  ::umask(umask);
}

TEST_F(ReplaceMediaTest, AFailureAtAnyStepLeavesTheOldFileAndNothingElse) {
  const std::vector<std::string> before = Beside();
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool pagesOk;
  };
  const Case cases[] = {
      {"the project data cannot be read", [&] { fs::remove(project_); }, true},
      {"the new media does not verify",
       [&] {
         std::string bytes = zqtest::ReadFileBytes(fresh_);
         bytes.resize(bytes.size() - 40);
         zqtest::WriteFileBytes(fresh_, bytes);
       },
       true},
      {"the pages cannot be written", [] {}, false},
      {"the new media is missing", [&] { fs::remove(fresh_); }, true},
  };
  for (const Case& c : cases) {
    SetUp();
    c.spoil();
    const std::string why =
        mediaCommit::ReplaceMedia(fresh_, target_, {project_, cursor_, photo_, ""}, [&] { return c.pagesOk; });
    EXPECT_NE(why, "") << c.what;
    EXPECT_EQ(zqtest::ReadFileBytes(target_), old_) << c.what;
    std::vector<std::string> now = Beside();
    now.erase(std::remove(now.begin(), now.end(), "project.zqp"), now.end());
    std::vector<std::string> want = before;
    want.erase(std::remove(want.begin(), want.end(), "project.zqp"), want.end());
    EXPECT_EQ(now, want) << c.what;
  }
}

TEST(CommitLeftovers, OnlyTheCommitsOwnNamesAreLeftovers) {
  const std::pair<const char*, bool> cases[] = {
      {"a.qvm.saving-Ab12Cd", true},   {"a.qvm.saving-Ab12Cd.save.tmp", true}, {"a.qvm", false},
      {"a.qvm.saving-", false},        {"b.qvm.saving-Ab12Cd", false},        {"a.qvm.saving-Ab12Cd.x", false},
      {"a.qvm.pages", false},
  };
  for (const auto& [name, leftover] : cases) EXPECT_EQ(mediaCommit::IsCommitLeftover("/p/a.qvm", name), leftover) << name;
}

// The dialog over the real editing control.
class ExtractDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ::symlink(BRV_BIN_DIR "/libzqEditorLib.so", program_.dir().File("libzqEditorLib.so").c_str());
    zqtest::RecordingLayout shape;
    shape.keyFrames = 6;
    source_ = dir_.File("source.qvm");
    ASSERT_TRUE(zqtest::Recording(shape).WriteTo(source_));
    dst_ = dir_.File("dst");
    fs::create_directories(dst_);
    job_.ExtractDstFolder = dst_;
    ASSERT_TRUE(job_.InitSplitData(true));
    job_.ExtractSrcMedia = source_;
    job_.ExtractSrcFolder = dir_.path();
    job_.bExtractOK = true;
  }
  void Run() {
    frmExtract f(job_);
    f.Show(true);
  }
  modExtract::ExtractJob job_;
  ProgramFolder program_;
  testsupport::TempDir dir_;
  std::string source_, dst_;
};

TEST_F(ExtractDialog, TwoRangesAreCutAndJoinedBackToBack) {
  job_.ExtractIndex.Add("a", "128", "d", "", "", "256", false);
  job_.ExtractIndex.Add("b", "512", "d", "", "", "768", false);
  MessageCapture msgs;
  Run();
  EXPECT_TRUE(job_.bExtractOK);
  EXPECT_TRUE(msgs.shown.empty());
  const std::string joined = dst_ + "/media.zq";
  ASSERT_TRUE(fs::exists(joined));
  EXPECT_EQ(verifyWholeZqFile(joined.c_str()), 1);
  EXPECT_NEAR(GetLength(joined.c_str()), 128 + 256, 64);
  EXPECT_FALSE(fs::exists(dst_ + "/tmp")) << "the work folder goes after a join";
}

// The join as the pieces and their appends one after another make it,
// through the editing control itself.
std::string SplitThenAppend(const modExtract::ExtractJob& job, const std::string& source, const std::string& dst) {
  fs::create_directories(job.WorkFolder());
  zqtest::WriteFileBytes(job.SplitTxtPath(), modExtract::SplitCommandText(job.SplitPoints, dst));
  plat::com::RegisterServer(editctl::kEditorProgId, BRV_BIN_DIR "/libzqEditorLib.so");
  auto editor = plat::com::CreateObjectAs<editctl::IEditor>(editctl::kEditorProgId);
  if (!editor) return "";
  auto waitFor = [](const std::function<bool()>& ended) {
    for (int i = 0; i < 20000 && !ended(); ++i) {
      ui::DoEvents();
      plat::Sleep(1);
    }
  };
  editor->Split(source.c_str(), job.SplitTxtPath().c_str());
  waitFor([&] {
    int32_t v = 0;
    editor->get_SplitFrameTime(&v);
    return v == -1;
  });
  const std::string acc = plat::PathJoin(job.WorkFolder(), "acc.zq"), tmp = plat::PathJoin(job.WorkFolder(), "out.zq");
  bool have = false;
  for (const std::string& name : job.MergeList) {
    const std::string piece = plat::PathJoin(job.WorkFolder(), name);
    if (!fs::exists(piece)) continue;
    if (!have) {
      fs::rename(piece, acc);
      have = true;
      continue;
    }
    editor->Append(acc.c_str(), piece.c_str(), tmp.c_str());
    int32_t v = 0;
    waitFor([&] {
      editor->get_AppendFrameTime(&v);
      return v < 0;
    });
    if (v != -1) return "";
    fs::rename(tmp, acc);
    fs::remove(piece);
  }
  return have ? zqtest::ReadFileBytes(acc) : "";
}

TEST_F(ExtractDialog, TheJoinIsTheOneThePiecesAndTheirAppendsGive) {
  const std::vector<std::vector<std::array<std::string, 3>>> jobs = {
      {{"0", "200", ""}, {"300", "500", ""}},
      {{"128", "256", ""}, {"256", "400", ""}, {"-1", "", "html1/a.html"}, {"600", "768", ""}},
      {{"384", "768", ""}},
  };
  dir_.Write("html1/a.html", "<html></html>");
  for (const auto& job : jobs) {
    SetUp();
    job_.ExtractIndex = Items(job);
    MessageCapture msgs;
    Run();
    ASSERT_TRUE(job_.bExtractOK) << job[0][0];
    const std::string joined = zqtest::ReadFileBytes(dst_ + "/media.zq");
    const std::string before = SplitThenAppend(job_, source_, dst_);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(joined == before) << job[0][0] << ": " << joined.size() << " bytes against " << before.size();
    EXPECT_EQ(verifyWholeZqFile((dst_ + "/media.zq").c_str()), 1);
  }
}

TEST_F(ExtractDialog, AFailedAppendEndsTheJobAsAFailureAndKeepsItsInputs) {
  // A join only: the second file is no media file, so its append fails
  // without an event.
  ASSERT_TRUE(fs::copy_file(source_, dst_ + "/tmp/a.zq"));
  std::ofstream(dst_ + "/tmp/b.zq") << "not a recording";
  job_.MergeList = {"a.zq", "b.zq"};
  frmExtract::StallLimitMs = 5000;
  MessageCapture msgs;
  Run();
  frmExtract::StallLimitMs = 120000;
  EXPECT_FALSE(job_.bExtractOK);
  EXPECT_FALSE(fs::exists(dst_ + "/media.zq"));
  EXPECT_TRUE(fs::exists(dst_ + "/tmp/b.zq"));
  EXPECT_TRUE(fs::exists(dst_ + "/tmp/media.zq")) << "the first file, moved into the join, is kept";
}

TEST_F(ExtractDialog, APieceTheSplitDidNotWriteClearsTheResult) {
  // A range past the source's end: its piece is never made.
  job_.ExtractIndex.Add("a", "0", "d", "", "", "256", false);
  job_.ExtractIndex.Add("b", "5120", "d", "", "", "6400", false);
  MessageCapture msgs;
  Run();
  EXPECT_FALSE(job_.bExtractOK);
}

TEST_F(ExtractDialog, ClosingWhileItRunsIsRefused) {
  job_.ExtractIndex.Add("a", "0", "d", "", "", "768", false);
  MessageCapture msgs;
  frmExtract f(job_);
  bool asked = false;
  // The first event of the dialog's own loop: its job is under way.
  QTimer::singleShot(0, &f, [&] { asked = !f.Unload(ui::UnloadMode::FormControlMenu); });
  f.Show(true);
  EXPECT_TRUE(asked);
  ASSERT_FALSE(msgs.shown.empty());
  EXPECT_EQ(msgs.shown[0].text, "Can't cancel this process");
  EXPECT_TRUE(job_.bExtractOK);
}

TEST(ImportRules, TheImportIsJoinedAtItsInsertionPoint) {
  const importRules::JoinPlan end = importRules::PlanJoin(-1, 30016);
  EXPECT_TRUE(end.copySource);
  EXPECT_TRUE(end.pieces.empty());
  EXPECT_EQ(end.appendList, (std::vector<std::string>{"src.zq", "import.zq"}));
  const importRules::JoinPlan start = importRules::PlanJoin(0, 30016);
  EXPECT_EQ(start.appendList, (std::vector<std::string>{"import.zq", "src.zq"}));
  const importRules::JoinPlan inside = importRules::PlanJoin(12800, 30016);
  EXPECT_FALSE(inside.copySource);
  EXPECT_EQ(inside.pieces, (std::vector<std::pair<int32_t, int32_t>>{{0, 12800}, {12800, 30016}}));
  EXPECT_EQ(inside.appendList, (std::vector<std::string>{"0.qvm", "import.zq", "12800.qvm"}));
}

TEST(ImportRules, APageKeepsItsFileNameInItsNewFolder) {
  EXPECT_EQ(importRules::MovePageUrl("html3/index.html", "html12"), "html12/index.html");
  EXPECT_EQ(importRules::MovePageUrl("html3/sub/a.htm", "html4"), "html4/sub/a.htm");
  EXPECT_EQ(importRules::MovePageUrl("../x/index.html", "html4"), "") << "a crafted address imports nothing";
  EXPECT_EQ(importRules::MovePageUrl("index.html", "html4"), "");
}

TEST(ImportRules, TheInformationLineCountsTopicsAndWholeSeconds) {
  EXPECT_EQ(importRules::ImportInfoText("%n chosen, %l (%n)", 2, 62500), "2 chosen, 0:01:02 (2)");
  EXPECT_EQ(importRules::ImportInfoText("%l", 0, 0), "0:00:00");
  EXPECT_EQ(importRules::ImportInfoText("%l", 1, 3500), "0:00:04") << "halves to even";
}

TEST(InteRules, PointsGoHalfASecondLaterOnTheGridWhileInsideTheProject) {
  EXPECT_EQ(inteRules::ImportPosition(3008, 60000), 3520);
  EXPECT_EQ(inteRules::ImportPosition(59904, 60200), 59904) << "60416 lies past the end";
  EXPECT_EQ(inteRules::PreviewTarget(0), 512);
  EXPECT_EQ(inteRules::PreviewTarget(12), 512);
  EXPECT_EQ(inteRules::PreviewTarget(13), 576);
}

TEST(InteRules, OnlyMediaRowStartsMatchPoints) {
  EXPECT_EQ(inteRules::OnRowStarts({0, -1, 3520, 9000}, {512, 3520, 9000, 9500}),
            (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(inteRules::OnRowStarts({-1, -1}, {0}), (std::vector<bool>{false}));
  EXPECT_EQ(inteRules::OnRowStarts({}, {}), (std::vector<bool>{}));
}

}  // namespace
