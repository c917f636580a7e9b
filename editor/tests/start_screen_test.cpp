#include "shared/projects/frmNewProject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cmath>
#include <filesystem>

#include "appbase/project_file.h"
#include "appbase/tests/message_capture.h"
#include "core/format/media_exports.h"
#include "editor_fixture.h"
#include "media_builder.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

class StartScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    plat::SettingsStore::Write("configure", "defaultProjectPath", projects_.path());
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(cwd_);  // the open dialog moves to the program folder
    if (!modGlobal::ProjectFolder.empty()) fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  // Loads the form and lets its layout tick run.
  void LoadAndLayout(frmNewProject& f) {
    f.Load();
    QElapsedTimer t;
    t.start();
    while (f.ProjRows() == 0 && t.elapsed() < 3000) ui::DoEvents();
    ASSERT_GT(f.ProjRows(), 0);
  }
  std::string MakeQvm(const std::string& name, const std::string& title = "T") {
    const std::string path = projects_.File(name);
    zqtest::MediaBuilder b = zqtest::Recording({});
    b.Extend(Zqp("8.0"), "c", "p");
    EXPECT_TRUE(b.WriteTo(path));
    (void)title;
    return path;
  }

  fs::path cwd_;
  ProgramFolder program_;
  testsupport::TempDir projects_;
};

TEST_F(StartScreenTest, RecentRowsSkipMissingAndDisableTheCurrentProject) {
  const std::string a = MakeQvm("a.qvm"), current = MakeQvm("b.qvm"), upper = MakeQvm("D.QVM");
  for (const std::string& p : {projects_.File("missing.qvm"), upper, current, a}) modEncoder::AddRecentProject(p);
  modGlobal::MediaFile = current;
  frmNewProject f;
  LoadAndLayout(f);
  ASSERT_EQ(f.ProjRows(), 2);
  EXPECT_TRUE(f.lProj(1).isEnabled());
  EXPECT_NE(f.lProj(1).Caption().find("a.qvm"), std::string::npos);
  EXPECT_EQ(f.lProj(1).Caption().rfind(" &1.  ", 0), 0u);
  EXPECT_FALSE(f.lProj(2).isEnabled());
  EXPECT_FALSE(f.imgProj(2).isEnabled());
  EXPECT_NE(f.lProj(2).Caption().find("(Current Project)"), std::string::npos);
  EXPECT_NE(f.lProj(2).toolTip().toStdString().find(current + "   (Current Project)  ("), std::string::npos);
  EXPECT_FALSE(f.lNewProj.isEnabled()) << "editors make no new projects here";
}

void MoveOver(QWidget& w) {
  QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

TEST_F(StartScreenTest, HoverMarksTheButtonTheRowAndTheLink) {
  modEncoder::AddRecentProject(MakeQvm("a.qvm"));
  modEncoder::AddRecentProject(MakeQvm("b.qvm"));
  frmNewProject f;
  LoadAndLayout(f);
  const QImage over = f.imgList.Picture("BtnMouseOver").toImage();
  const QImage normal = f.imgList.Picture("BtnNormal").toImage();
  MoveOver(f.imgOpenBtn);
  EXPECT_EQ(f.imgOpenBtn.Picture(), over);
  EXPECT_EQ(f.imgNewBtn.Picture(), normal);
  MoveOver(f.lProj(2));
  EXPECT_FALSE(f.imgBtn.isHidden());
  const int target = static_cast<int>(
      std::nearbyint(f.imgProj(2).y() + (f.imgProj(2).height() - f.imgBtn.height()) / 2.0 + 1));
  EXPECT_EQ(f.imgBtn.y(), target);
  MoveOver(f.lMan(1));
  EXPECT_TRUE(f.lMan(1).font().underline());
  MoveOver(f);
  EXPECT_TRUE(f.imgBtn.isHidden());
  EXPECT_EQ(f.imgBtn.y(), f.height());
  EXPECT_EQ(f.imgOpenBtn.Picture(), normal);
  EXPECT_FALSE(f.lMan(1).font().underline());
}

TEST_F(StartScreenTest, EmptyListShowsOneDisabledRow) {
  frmNewProject f;
  LoadAndLayout(f);
  ASSERT_EQ(f.ProjRows(), 1);
  EXPECT_EQ(f.lProj(1).Caption(), " &1.  (No project currently)");
  EXPECT_FALSE(f.lProj(1).isEnabled());
}

// The row number is the access key and not shown as "&1"; an "&" of a path
// is; the etched heading lines run beside the headings' texts.
TEST_F(StartScreenTest, RowsShowTheirNumberAndPathAndLinesPassBesideTheHeadings) {
  const std::string rnd = MakeQvm("R&D.qvm");
  modEncoder::AddRecentProject(rnd);
  frmNewProject f;
  LoadAndLayout(f);
  ASSERT_EQ(f.ProjRows(), 1);
  const std::string shown = f.lProj(1).text().toStdString();
  EXPECT_EQ(shown.rfind(" 1.  ", 0), 0u) << shown;
  EXPECT_NE(shown.find("R&D.qvm"), std::string::npos) << shown;
  int lines = 0;
  for (QFrame* line : f.findChildren<QFrame*>()) {
    if (line->frameShape() != QFrame::HLine || line->width() == 0) continue;
    for (const ui::Label* heading : {&f.lRecentProjects, &f.lGetStarted}) {
      const QFontMetrics fm(heading->font());
      const QRect text(heading->pos(), QSize(fm.horizontalAdvance(heading->text()), heading->height()));
      EXPECT_FALSE(line->geometry().intersects(text))
          << "a line through \"" << heading->text().toStdString() << "\"";
      if (std::abs(line->y() - (heading->y() + heading->height() / 2)) <= 1) ++lines;
    }
  }
  EXPECT_EQ(lines, 4) << "two etched lines beside each heading";
}

TEST_F(StartScreenTest, NewProjectsInOneSecondGetTwoNamesAndOpen) {
  std::vector<std::string> made;
  for (int i = 0; i < 2; ++i) {
    frmNewProject f;
    f.Load();
    MessageCapture msgs;
    f.NewProject();
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_FALSE(f.IsLoaded()) << "closes once the project is open";
    made.push_back(modGlobal::MediaFile);
    EXPECT_TRUE(Exists(plat::PathJoin(modGlobal::ProjectFolder, "project.zqp")));
    EXPECT_EQ(IsEmptyProject(modGlobal::MediaFile.c_str()), 1);
  }
  ASSERT_NE(made[0], made[1]);
  // Each opens again as an existing project.
  const std::string previous = modGlobal::ProjectFolder;
  frmNewProject f;
  f.Load();
  MessageCapture msgs;
  f.openProj(made[0], false);
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(modGlobal::MediaFile, made[0]);
  EXPECT_FALSE(Exists(previous)) << "the previous working folder goes once the new project is open";
  EXPECT_EQ(modEncoder::RecentPaths.front(), made[0]);
}

TEST_F(StartScreenTest, NewProjectTitleFromItsFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"Lecture 3.qvm", "Lecture 3"}, {"x.qvm.qvm", "x"}, {"X.QVM", "X.QVM"}};
  for (const auto& [name, title] : cases) {
    frmNewProject f;
    f.Load();
    MessageCapture msgs;
    f.openProj(projects_.File(name), false);
    EXPECT_EQ(modGlobal::CurrentProject().title, title);
    CProjectFile stored;
    ASSERT_TRUE(stored.Load(plat::PathJoin(modGlobal::ProjectFolder, "project.zqp")));
    EXPECT_EQ(stored.title, title);
  }
}

TEST_F(StartScreenTest, OpenDialogOpensABuiltProjectAndAFailureKeepsThePrevious) {
  const std::string good = MakeQvm("good.qvm");
  std::string answer = good;
  ui::SetDialogScript([&answer](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    if (r.kind == ui::DialogKind::OpenFile) a.path = answer;
    a.result = ui::vbOK;
    return a;
  });
  {
    frmNewProject f;
    f.Load();
    f.lOpenProj.OnClick();
    EXPECT_FALSE(f.IsLoaded());
  }
  ui::SetDialogScript({});
  EXPECT_EQ(modGlobal::MediaFile, good);
  const std::string goodFolder = modGlobal::ProjectFolder;
  EXPECT_TRUE(Exists(plat::PathJoin(goodFolder, "project.zqp")));
  EXPECT_EQ(plat::SettingsStore::Read("tokens\\Brivanta", "project"), good);
  EXPECT_EQ(modEncoder::RecentPaths.front(), good);

  // A broken file: the messages, and the open project stays open.
  const std::string broken = projects_.Write("broken.qvm", "garbage");
  frmNewProject f;
  f.Load();
  MessageCapture msgs;
  f.openProj(broken, false);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(f.isEnabled());
  ASSERT_FALSE(msgs.shown.empty());
  EXPECT_EQ(msgs.shown[0].text, "Verify project error!");
  EXPECT_EQ(modGlobal::MediaFile, good);
  EXPECT_EQ(modGlobal::ProjectFolder, goodFolder);
  EXPECT_TRUE(Exists(plat::PathJoin(goodFolder, "project.zqp")));
  size_t working = 0;
  for (const auto& e : fs::directory_iterator(plat::TempFolder()))
    working += e.is_directory() && e.path().filename().string().rfind("_zqproj_", 0) == 0;
  EXPECT_EQ(working, 1u) << "the failed opening's folder is gone";
}

TEST_F(StartScreenTest, OlderProjectIsConvertedBesideItsFolder) {
  const std::string old = projects_.File("old.zqp");
  fs::create_directory(old);
  zqtest::WriteFileBytes(old + "/project.zqp", Zqp("8.0"));
  frmNewProject f;
  {
    MessageCapture msgs({ui::vbYes, ui::vbOK});
    EXPECT_EQ(f.UpgradeOldProject(old + "/project.zqp"), "") << "no converter in the program folder";
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_NE(msgs.shown[1].text.find("does not exist"), std::string::npos);
  }
  program_.dir().Write("zqFmtCvt", "#!/bin/sh\necho \"$1\" > \"$2\"\n");
  fs::permissions(program_.dir().File("zqFmtCvt"), fs::perms::owner_all);
  {
    MessageCapture msgs({ui::vbYes});
    EXPECT_EQ(f.UpgradeOldProject(old + "/project.zqp"), projects_.File("old.qvm"));
    EXPECT_EQ(zqtest::ReadFileBytes(projects_.File("old.qvm")), old + "\n");
  }
  {
    MessageCapture msgs({ui::vbYes});
    EXPECT_EQ(f.UpgradeOldProject(old + "/project.zqp"), projects_.File("old_1.qvm"));
  }
  {
    MessageCapture msgs({ui::vbNo});
    EXPECT_EQ(f.UpgradeOldProject(old + "/project.zqp"), "");
    EXPECT_FALSE(Exists(projects_.File("old_2.qvm")));
  }
}

}  // namespace

namespace {

// Choosing an older edition's "project.zqp" in the open dialog offers the
// upgrade instead of opening the description as a single-file project.
TEST_F(StartScreenTest, OpenDialogOffersTheUpgradeForAnOlderProjectFile) {
  const std::string old = projects_.File("old.zqp");
  fs::create_directory(old);
  zqtest::WriteFileBytes(old + "/project.zqp", Zqp("8.0"));
  std::vector<std::string> titles;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    ui::DialogAnswer a;
    if (r.kind == ui::DialogKind::OpenFile) {
      a.path = old + "/project.zqp";
      a.result = ui::vbOK;
    } else if (r.kind == ui::DialogKind::MessageBox) {
      titles.push_back(r.title);
      a.result = ui::vbNo;
    }
    return a;
  });
  frmNewProject f;
  f.Load();
  f.lOpenProj.OnClick();
  ui::SetDialogScript({});
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Version Incompatible");
  EXPECT_TRUE(f.IsLoaded()) << "declined: the start screen stays";
  EXPECT_TRUE(modGlobal::ProjectFolder.empty());
}

}  // namespace
