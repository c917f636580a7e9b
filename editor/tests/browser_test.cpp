#include "shared/projects/frmNewProjDialog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <filesystem>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"
#include "plat/base/file_io.h"
#include "shared/projects/folder_places.h"

namespace fs = std::filesystem;
using namespace editortest;

namespace {

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrivateUserFolders();
    ui::EnsureApplication();
    ResetGlobals();
    fs::create_directories(plat::XdgConfigHome());
    desktop_ = root_.File("Desktop");
    fs::create_directory(desktop_);
    WriteText(plat::PathJoin(plat::XdgConfigHome(), "user-dirs.dirs"), "XDG_DESKTOP_DIR=\"" + desktop_ + "\"\n");
  }
  void TearDown() override {
    if (!modGlobal::ProjectFolder.empty()) fs::remove_all(modGlobal::ProjectFolder);
    ResetGlobals();
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  void Open(frmNewProjDialog& d) {
    d.Load();
    QElapsedTimer t;
    t.start();
    while (d.History().Count() == 0 && t.elapsed() < 3000) ui::DoEvents();
    ASSERT_EQ(d.History().Count(), 1);
  }
  std::string Dir(const std::string& rel) {
    const std::string p = root_.File(rel);
    fs::create_directories(p);
    return p;
  }

  ProgramFolder program_;
  testsupport::TempDir root_;
  std::string desktop_;
};

TEST_F(BrowserTest, StartsTwoLevelsAboveTheRecentProjectOrOnTheDesktop) {
  {
    frmNewProjDialog d;
    Open(d);
    EXPECT_EQ(d.CurrentPath(), desktop_);
  }
  const std::string math = Dir("Lectures/Math"), physics = Dir("Lectures/Physics");
  for (const std::string& p : {physics + "/b.qvm", math + "/a.qvm"}) {
    WriteText(p, "");
    modEncoder::AddRecentProject(p);
  }
  modEncoder::LoadRecentProjects();
  frmNewProjDialog d;
  Open(d);
  EXPECT_EQ(d.CurrentPath(), root_.File("Lectures"));
  EXPECT_EQ(d.cmbPath.ListCount(), 1) << "the folder once";
  EXPECT_EQ(d.Entries(), (std::vector<std::string>{"Math", "Physics"}));
  EXPECT_EQ(d.txtProjName.Text(), "Untitled Project");
  EXPECT_FALSE(d.toolbarTop.Button("Back")->isEnabled());
}

TEST_F(BrowserTest, ListsFoldersAndLinksToFoldersOnly) {
  const std::string base = Dir("list");
  Dir("list/b folder");
  Dir("list/.hidden");
  WriteText(base + "/file.txt", "");
  const std::string target = Dir("elsewhere/target");
  fs::create_directory_symlink(target, base + "/a link");
  fs::create_symlink(base + "/file.txt", base + "/file link");
  frmNewProjDialog d;
  d.ExpInitPath = base;
  Open(d);
  EXPECT_EQ(d.Entries(), (std::vector<std::string>{"a link", "b folder"}));
  d.ListView1.setCurrentRow(0);
  d.ListView1.item(0)->setSelected(true);
  d.OpenSelected();
  EXPECT_EQ(d.CurrentPath(), target);
  EXPECT_TRUE(d.toolbarTop.Button("Back")->isEnabled());
}

TEST_F(BrowserTest, UpClimbsToTheNearestFolderAndToTheDisks) {
  const std::string deep = Dir("gone/deeper/leaf");
  frmNewProjDialog d;
  d.ExpInitPath = deep;
  Open(d);
  fs::remove_all(root_.File("gone/deeper/leaf"));
  fs::remove_all(root_.File("gone/deeper"));
  {
    MessageCapture msgs;
    d.GoUp();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Folder does not exist! (\"" + root_.File("gone/deeper") + "\")");
  }
  EXPECT_EQ(d.CurrentPath(), root_.File("gone"));
  EXPECT_EQ(d.SelectedText(), "");

  d.ExpInitPath.clear();
  d.cmbPath.setEditText("/");
  d.GotoComboPath();
  ASSERT_EQ(d.CurrentPath(), "/");
  d.GoUp();
  EXPECT_EQ(d.CurrentPath(), d.MyComputerText());
  EXPECT_EQ(d.SelectedText(), "Local Disk (/)");
  d.GoUp();
  EXPECT_EQ(d.CurrentPath(), d.MyComputerText()) << "nothing above the disks";
  MessageCapture msgs;
  d.cmdOK_Click();
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "You can't create a project here. Please choose another location.");
  d.RefreshList();
  EXPECT_FALSE(d.Entries().empty()) << "F5 lists the disks again";
}

TEST_F(BrowserTest, HistoryKeepsSixPathsAndBackRestoresTheSelection) {
  std::vector<std::string> dirs;
  for (int i = 0; i <= 6; ++i) dirs.push_back(Dir("h/" + std::to_string(i)));
  Dir("h/2/x");
  Dir("h/2/y");
  frmNewProjDialog d;
  d.ExpInitPath = dirs[0];
  Open(d);
  for (int i = 1; i <= 6; ++i) {
    d.cmbPath.setEditText(QString::fromStdString(dirs[i]));
    d.GotoComboPath();
    if (i == 2) {  // select "y" there
      d.ListView1.setCurrentRow(1);
      emit d.ListView1.itemClicked(d.ListView1.item(1));
    }
  }
  EXPECT_EQ(d.History().Count(), 6);
  for (int i = 0; i < 5; ++i) d.GoBack();
  EXPECT_EQ(d.CurrentPath(), dirs[1]);
  EXPECT_FALSE(d.toolbarTop.Button("Back")->isEnabled());
  d.GoForward();
  EXPECT_EQ(d.CurrentPath(), dirs[2]);
  EXPECT_EQ(d.SelectedText(), "y");
}

TEST_F(BrowserTest, NewFoldersAreNumberedAndRenamingChecksTheName) {
  const std::string base = Dir("new");
  Dir("new/Taken");
  frmNewProjDialog d;
  d.ExpInitPath = base;
  Open(d);
  for (const char* expected : {"New Folder", "New Folder (2)", "New Folder (3)"}) {
    d.New_Click();
    EXPECT_TRUE(fs::is_directory(base + "/" + expected));
    EXPECT_EQ(d.SelectedText(), expected);
  }
  {
    MessageCapture msgs;
    d.AfterLabelEdit("   ");
    d.AfterLabelEdit("New Folder (3)");
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(d.SelectedText(), "New Folder (3)");
    d.AfterLabelEdit("Taken");
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].title, "AfterLabelEdit");
    EXPECT_EQ(d.SelectedText(), "New Folder (3)");
    EXPECT_TRUE(fs::is_directory(base + "/New Folder (3)"));
  }
  d.AfterLabelEdit(" Chapter 1 ");
  EXPECT_TRUE(fs::is_directory(base + "/Chapter 1"));
  EXPECT_FALSE(fs::exists(base + "/New Folder (3)"));
  EXPECT_EQ(d.SelectedText(), "Chapter 1");
}

TEST_F(BrowserTest, OkChecksTheNameAndHandsThePathBack) {
  const std::string base = Dir("ok");
  WriteText(base + "/exists.qvm", "");
  struct Case {
    std::string name;
    std::string path;     // handed back; "" when refused
    std::string message;  // first line of the refusal
  };
  const Case cases[] = {
      {"Lecture 1", base + "/Lecture 1.qvm", ""},
      {"x.qvm", base + "/x.qvm", ""},
      {"x.QVM", base + "/x.QVM.qvm", ""},
      {"a?b", "", "A file name cannot contain any of the following characters:\n\t\\ / : * ? \" < > |"},
      {"", "", "Please enter the project file name!"},
      {"exists", "", "\n(\"" + base + "/exists.qvm\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmNewProjDialog d;
    ui::TextBox result(&d, "result");
    d.ReturnObj = &result;
    d.ExpInitPath = base;
    Open(d);
    d.txtProjName.SetText(c.name);
    MessageCapture msgs;
    d.cmdOK_Click();
    EXPECT_EQ(result.Text(), c.path);
    EXPECT_EQ(d.IsLoaded(), c.path.empty());
    if (!c.message.empty()) {
      ASSERT_EQ(msgs.shown.size(), 1u);
      EXPECT_EQ(msgs.shown[0].text, c.message);
    }
  }
}

TEST_F(BrowserTest, OkWithoutReturnBoxCreatesAndOpensTheProject) {
  const std::string base = Dir("create");
  frmNewProjDialog d;
  d.ExpInitPath = base;
  Open(d);
  d.txtProjName.SetText("Course");
  MessageCapture msgs;
  d.cmdOK_Click();
  for (const auto& m : msgs.shown) ADD_FAILURE() << m.title << ": " << m.text;
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(modGlobal::MediaFile, base + "/Course.qvm");
  EXPECT_TRUE(Exists(base + "/Course.qvm"));
  ASSERT_FALSE(modEncoder::RecentPaths.empty());
  EXPECT_EQ(modEncoder::RecentPaths.front(), base + "/Course.qvm");
}

TEST_F(BrowserTest, ViewModeSurvivesReopening) {
  {
    frmNewProjDialog d;
    Open(d);
    EXPECT_EQ(d.ViewMode(), 2);
    d.toolbarTop.Button("View")->trigger();
    EXPECT_EQ(d.ViewMode(), 0);
    d.Unload();
  }
  frmNewProjDialog d;
  Open(d);
  EXPECT_EQ(d.ViewMode(), 0);
  d.SetViewMode(2);
  d.Unload();
}

TEST_F(BrowserTest, DeleteGoesToTheTrashOrForGoodWithShift) {
  const std::string base = Dir("del");
  Dir("del/a");
  Dir("del/b");
  frmNewProjDialog d;
  d.ExpInitPath = base;
  Open(d);
  MessageCapture msgs({ui::vbYes, ui::vbYes, ui::vbNo});
  d.ListView1.setCurrentRow(0);
  d.ListView1.item(0)->setSelected(true);
  d.DeleteSelected(false);
  EXPECT_FALSE(fs::exists(base + "/a"));
  const fs::path trash = fs::path(plat::XdgDataHome()) / "Trash";
  EXPECT_TRUE(fs::is_directory(trash / "files" / "a"));
  std::string info;
  ASSERT_TRUE(plat::ReadWholeFile((trash / "info" / "a.trashinfo").string(), info));
  EXPECT_NE(info.find("Path=" + base + "/a\n"), std::string::npos);
  EXPECT_EQ(d.Entries(), std::vector<std::string>{"b"});
  d.ListView1.setCurrentRow(0);
  d.ListView1.item(0)->setSelected(true);
  d.DeleteSelected(true);
  EXPECT_FALSE(fs::exists(base + "/b"));
  EXPECT_FALSE(fs::exists(trash / "files" / "b"));
  EXPECT_TRUE(d.Entries().empty());
}

TEST(LocalDisks, DiskFileSystemsOfBlockDevicesOnly) {
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/loop3 /snap/core squashfs ro 0 0\n"
      "/dev/sdb1 /media/usb vfat rw 0 0\n"
      "/dev/sdc1 /data\\040disk xfs rw 0 0\n"
      "server:/x /net nfs rw 0 0\n"
      "garbage\n";
  auto removable = [](const std::string& device) { return device == "/dev/sdb1"; };
  EXPECT_EQ(editor::LocalDisksOf(table, removable), (std::vector<std::string>{"/", "/home", "/data disk"}));
}

}  // namespace
