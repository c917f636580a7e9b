#include "plat/ui/desktop_windows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "tests/support/child_process.h"

namespace {

// A program with two top-level windows on the X display.
TEST_CHILD(two_windows) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  int argc = 1;
  char name[] = "two_windows";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget a, b;
  a.setGeometry(10, 10, 120, 80);
  b.setGeometry(200, 10, 120, 80);
  a.show();
  b.show();
  QTimer::singleShot(15000, &app, &QApplication::quit);
  return app.exec();
}

std::vector<ui::DesktopWindow> WindowsOf(pid_t pid) {
  std::vector<ui::DesktopWindow> out;
  for (ui::DesktopWindow w : ui::TopLevelWindows())
    if (ui::WindowProcess(w) == pid) out.push_back(w);
  return out;
}

TEST(DesktopWindows, FindsAProgramsWindowsAndRaisesOne) {
  screentest::XvfbServer server(640, 480, 24);
  if (!server.ok()) GTEST_SKIP() << "no Xvfb";
  const char* old = std::getenv("DISPLAY");
  const std::string oldDisplay = old ? old : "";
  ::setenv("DISPLAY", server.display().c_str(), 1);
  testsupport::Child child;
  ASSERT_TRUE(child.Start("two_windows"));
  std::vector<ui::DesktopWindow> mine;
  for (int i = 0; i < 500 && mine.size() < 2; ++i) {
    plat::Sleep(10);
    mine = WindowsOf(child.pid());
  }
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_TRUE(WindowsOf(::getpid()).empty());
  // The lower of the two goes to the top.
  EXPECT_TRUE(ui::BringWindowToTop(mine.front()));
  std::vector<ui::DesktopWindow> order = ui::TopLevelWindows();
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), mine.front());
  EXPECT_FALSE(ui::BringWindowToTop(0));
  ::kill(child.pid(), SIGTERM);
  child.Wait();
  if (oldDisplay.empty())
    ::unsetenv("DISPLAY");
  else
    ::setenv("DISPLAY", oldDisplay.c_str(), 1);
}

}  // namespace
