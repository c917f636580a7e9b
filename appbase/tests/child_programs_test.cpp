#include "appbase/child_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "appbase/frmExecCmd.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "tests/support/temp_dir.h"

namespace {

std::string MakeScript(const testsupport::TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

class ChildPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    plat::OverrideProgramFolder(dir_.path());  // no res.xml: compiled-in texts
    modLanguage::ResetLanguageFile();
  }
  void TearDown() override {
    ui::SetDialogScript(nullptr);
    plat::OverrideProgramFolder("");
    modLanguage::ResetLanguageFile();
  }
  testsupport::TempDir dir_;
};

TEST_F(ChildPrograms, RunHiddenWaitEndsByItself) {
  EXPECT_TRUE(basSendData::RunHiddenWait("/bin/true"));
  // Exit codes do not matter: it ended by itself.
  EXPECT_TRUE(basSendData::RunHiddenWait("/bin/false"));
}

TEST_F(ChildPrograms, CancelEndsTheChildQuickly) {
  QElapsedTimer sinceCancel;
  // The cancel comes from an event handler that runs during the wait.
  QTimer::singleShot(150, [&] {
    sinceCancel.start();
    basSendData::CancelRunHidden();
  });
  QElapsedTimer total;
  total.start();
  EXPECT_FALSE(basSendData::RunHiddenWait("sleep 5"));
  EXPECT_TRUE(sinceCancel.isValid());
  EXPECT_LT(sinceCancel.elapsed(), 300);
  EXPECT_LT(total.elapsed(), 1000);
}

TEST_F(ChildPrograms, AProgramThatCannotStartIsAFailure) {
  EXPECT_FALSE(basSendData::RunHiddenWait("/no/such/program --x"));
  EXPECT_FALSE(basSendData::RunHiddenWait(""));
  EXPECT_FALSE(basSendData::RunHiddenCancelled);
  EXPECT_EQ(modExec::ShellExecWait("/no/such/program", "", true), 0);
}

TEST_F(ChildPrograms, BoundedRunGivesTheExitCodeEndsAtTheBoundAndRunsInTheFolder) {
  std::string prog = MakeScript(dir_, "where.sh", "pwd > where.txt\nexit 3\n");
  const std::string sub = dir_.path() + "/sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(basSendData::RunHiddenWaitBounded({prog}, 5000, sub), std::optional<uint32_t>(3));
  EXPECT_EQ(dir_.Read("sub/where.txt"), sub + "\n");
  EXPECT_EQ(basSendData::RunHiddenWaitBounded({"/bin/true"}, 0), std::optional<uint32_t>(0));
  // A program that overruns its bound is ended and counts as failed.
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(basSendData::RunHiddenWaitBounded({"sleep", "5"}, 300), std::nullopt);
  EXPECT_LT(t.elapsed(), 1500);
  EXPECT_EQ(basSendData::RunHiddenWaitBounded({"/no/such/program"}, 1000), std::nullopt);
}

TEST_F(ChildPrograms, APathWithBlanksStaysOneArgument) {
  std::string out = dir_.File("args.txt");
  std::string prog = MakeScript(dir_, "my prog.sh", "echo \"$#|$1|$2\" > '" + out + "'\n");
  std::string arg = dir_.path() + "/some file.txt";
  EXPECT_TRUE(basSendData::RunHiddenWait("\"" + prog + "\" \"" + arg + "\" plain"));
  EXPECT_EQ(dir_.Read("args.txt"), "2|" + arg + "|plain\n");
  EXPECT_EQ(modExec::ShellExecWait(prog, "\"" + arg + "\"", true), 1);
  EXPECT_EQ(dir_.Read("args.txt"), "1|" + arg + "|\n");
}

TEST_F(ChildPrograms, ShellExecOpensDocumentsThroughTheDesktop) {
  std::string log = dir_.File("opened.txt");
  MakeScript(dir_, "xdg-open", "echo \"[$*]\" > '" + log + "'\n");
  std::string doc = dir_.Write("notes page.html", "<p>x</p>");
  std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (dir_.path() + ":" + oldPath).c_str(), 1);
  EXPECT_EQ(modExec::ShellExecWait(doc, "", true), 1);
  EXPECT_EQ(dir_.Read("opened.txt"), "[" + doc + "]\n");
  EXPECT_EQ(modExec::ShellExecWait("javascript:alert(1)", "", true), 0);
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(ChildPrograms, ShellExecRunsOnlyNativeOrOwnProgramsAndOpensTheRest) {
  // Files on a FAT stick: every one has the execute bit.
  testsupport::TempDir stick;
  const std::string ran = stick.File("ran.txt");
  std::string readme = MakeScript(stick, "readme.txt", "echo run > '" + ran + "'\n");
  std::string slides = stick.Write("slides.html", "<p>slide</p>");
  ::chmod(slides.c_str(), 0755);
  std::string log = dir_.File("opened.txt");
  MakeScript(dir_, "xdg-open", "echo \"[$*]\" >> '" + log + "'\n");
  std::string oldPath = std::getenv("PATH");
  ::setenv("PATH", (dir_.path() + ":" + oldPath).c_str(), 1);
  EXPECT_EQ(modExec::ShellExecWait(readme, "", true), 1);
  EXPECT_EQ(modExec::ShellExecWait(slides, "", true), 1);
  EXPECT_EQ(dir_.Read("opened.txt"), "[" + readme + "]\n[" + slides + "]\n");
  EXPECT_FALSE(std::filesystem::exists(ran));
  // A native program is run with its arguments.
  EXPECT_EQ(modExec::ShellExecWait("/usr/bin/touch", "\"" + ran + "\"", true), 1);
  EXPECT_TRUE(std::filesystem::exists(ran));
  EXPECT_EQ(dir_.Read("opened.txt"), "[" + readme + "]\n[" + slides + "]\n");
  ::setenv("PATH", oldPath.c_str(), 1);
}

// Runs the watcher until it unloads; returns the messages it showed.
std::vector<std::pair<std::string, std::string>> RunWatcher(frmExecCmd& f, int maxMs) {
  std::vector<std::pair<std::string, std::string>> shown;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::MessageBox) shown.emplace_back(r.text, r.title);
    return ui::DialogAnswer{ui::vbOK, {}};
  });
  f.Show();
  QElapsedTimer t;
  t.start();
  while (f.IsLoaded() && t.elapsed() < maxMs) ui::DoEvents();
  ui::SetDialogScript(nullptr);
  return shown;
}

TEST_F(ChildPrograms, WatcherReportsEmptyAndMissingPrograms) {
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {"", "Execution failed because command is empty!"},
      {"/no/such dir/prog", "Execution failed because \"/no/such dir/prog\" does not exist!"},
      {dir_.Write("not-runnable.txt", "x"), "Execution failed because \"" + dir_.path() +
                                                "/not-runnable.txt\" could not be started!"},
  };
  for (const Case& c : cases) {
    frmExecCmd f;
    f.InitCmd(c.file, "", false);
    auto shown = RunWatcher(f, 3000);
    EXPECT_FALSE(f.IsLoaded());
    ASSERT_EQ(shown.size(), 1u) << c.file;
    EXPECT_EQ(shown[0].first, c.message);
    EXPECT_EQ(shown[0].second, "frmExecCmd.tmrExec_Timer");
    EXPECT_FALSE(f.Started());
  }
}

TEST_F(ChildPrograms, WatcherUnloadsWhenTheProgramEnds) {
  std::string prog = MakeScript(dir_, "ends.sh", "sleep 0.3\nexit 3\n");
  frmExecCmd f;
  f.InitCmd(prog, "", false);
  QElapsedTimer t;
  t.start();
  auto shown = RunWatcher(f, 5000);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_TRUE(f.Started());
  EXPECT_EQ(f.ExitCode(), 3u);
  EXPECT_GE(t.elapsed(), 300);
  // Off the screen while it watches.
  EXPECT_LT(f.y(), 0);
}

}  // namespace
