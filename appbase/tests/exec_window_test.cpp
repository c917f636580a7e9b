// The watcher finds the started program's windows on the X display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <climits>
#include <cstdlib>

#include "appbase/child_programs.h"
#include "appbase/frmExecCmd.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/ui/app.h"
#include "plat/ui/desktop_windows.h"
#include "tests/support/child_process.h"

namespace {

TEST_CHILD(exec_two_windows) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  int argc = 1;
  char name[] = "exec_two_windows";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget a, b;
  a.setGeometry(10, 10, 100, 60);
  b.setGeometry(150, 10, 100, 60);
  a.show();
  b.show();
  QTimer::singleShot(15000, &app, &QApplication::quit);
  return app.exec();
}

TEST(ExecWindow, WatcherTracksTheLastWindowOfTheProgram) {
  screentest::XvfbServer server(640, 480, 24);
  if (!server.ok()) GTEST_SKIP() << "no Xvfb";
  const char* old = std::getenv("DISPLAY");
  const std::string oldDisplay = old ? old : "";
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ui::EnsureApplication();
  char self[PATH_MAX] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);

  frmExecCmd f;
  f.InitCmd(self, "--child exec_two_windows", false);
  f.Show();
  f.activateWindow();
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  std::vector<ui::DesktopWindow> theirs;
  while (t.elapsed() < 8000 && modExec::ExecWindow == 0) {
    ui::DoEvents();
    QApplication::setActiveWindow(&f);  // the user switches to the program
    plat::Sleep(10);
  }
  ASSERT_NE(modExec::ExecWindow, 0u);
  pid = ui::WindowProcess(modExec::ExecWindow);
  for (ui::DesktopWindow w : ui::TopLevelWindows())
    if (ui::WindowProcess(w) == pid) theirs.push_back(w);
  // Both are up once the first was seen; the enumeration's last one wins.
  for (int i = 0; i < 200 && theirs.size() < 2; ++i) {
    plat::Sleep(10);
    theirs.clear();
    for (ui::DesktopWindow w : ui::TopLevelWindows())
      if (ui::WindowProcess(w) == pid) theirs.push_back(w);
  }
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_TRUE(f.IsLoaded());
  // One enumeration: the last matching window wins.
  modExec::ExecWindow = 0;
  for (ui::DesktopWindow w : ui::TopLevelWindows()) EXPECT_NE(modExec::EnumWindowsProc(w, pid), 0);
  EXPECT_EQ(modExec::ExecWindow, theirs.back());
  // While the watcher is in front, the program's window is kept on top.
  modExec::ExecWindow = theirs.front();
  const qint64 until = t.elapsed() + 400;
  while (t.elapsed() < until) {
    QApplication::setActiveWindow(&f);
    ui::DoEvents();
    plat::Sleep(10);
  }
  std::vector<ui::DesktopWindow> order = ui::TopLevelWindows();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), theirs.front());
  ::kill(pid, SIGTERM);
  while (t.elapsed() < 12000 && f.IsLoaded()) ui::DoEvents();
  EXPECT_FALSE(f.IsLoaded());
  if (oldDisplay.empty())
    ::unsetenv("DISPLAY");
  else
    ::setenv("DISPLAY", oldDisplay.c_str(), 1);
}

}  // namespace
