// The hook library on a display of the test's own with a window manager:
// key grabs are display-wide, so no test shares its display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hook/zqhook.h"
#include "plat/base/ticks.h"
#include "plat/hooks/global_hook.h"
#include "plat/hooks/hook_state.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/msg/msg.h"
#include "plat/screen/testing/x_test_display.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using hooktest::TestWindow;
using Input = TestWindow::Input;

constexpr uint32_t XK_F8 = 0xffc5, XK_F9 = 0xffc6, XK_F12 = 0xffc9, XK_Escape = 0xff1b;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountLines(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Installs the hook on a window of its own and writes every message that
// arrives into the file args[0] until it is killed.
TEST_CHILD(hook_holder) {
  plat::WindowId w = plat::CreateWindow("holder", "", plat::DefWindowProc);
  std::FILE* f = std::fopen(args.at(0).c_str(), "a");
  if (!w || !f) return 2;
  std::fprintf(f, "installed %d\n", InstallMessageHook(w, HookModeNormal));
  std::fflush(f);
  plat::Msg m;
  for (;;) {
    if (plat::GetMessage(&m, 100) && m.message != plat::WM_NULL) {
      std::fprintf(f, "msg %x %lu %ld\n", m.message, static_cast<unsigned long>(m.wParam),
                   static_cast<long>(m.lParam));
      std::fflush(f);
    }
  }
}

class Hook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok());
    ::chmod(dir_.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
    wm_ = std::make_unique<hooktest::WindowManager>(xvfb_.display());
    ASSERT_TRUE(wm_->ok());
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_.display());
    ASSERT_TRUE(input_->ok());
    target_ = plat::CreateWindow("target", "", plat::DefWindowProc);
    ASSERT_NE(target_, 0u);
  }
  void TearDown() override {
    UnInstallMessageHook();
    EnableHotKey(1);
  }

  // Messages posted to this thread within ms.
  std::vector<plat::Msg> Collect(uint32_t ms) {
    std::vector<plat::Msg> out;
    uint64_t end = plat::GetTickCount64() + ms;
    plat::Msg m;
    while (plat::GetTickCount64() < end) {
      if (plat::GetMessage(&m, 20) && m.message != plat::WM_NULL) out.push_back(m);
    }
    return out;
  }
  static int Count(const std::vector<plat::Msg>& ms, uint32_t message) {
    int n = 0;
    for (const plat::Msg& m : ms) n += m.message == message;
    return n;
  }
  static const plat::Msg* Find(const std::vector<plat::Msg>& ms, uint32_t message) {
    for (const plat::Msg& m : ms)
      if (m.message == message) return &m;
    return nullptr;
  }

  screentest::XvfbServer xvfb_{640, 480, 24};
  testsupport::TempDir dir_;
  std::unique_ptr<hooktest::WindowManager> wm_;
  std::unique_ptr<hooktest::XInputDriver> input_;
  plat::WindowId target_ = 0;
};

TEST_F(Hook, OneHolderPerSessionOneMessagePerHoldSwitchAndDeadHolder) {
  const std::string log = dir_.File("holder.log");
  testsupport::Child a;
  ASSERT_TRUE(a.Start("hook_holder", {log}));
  for (int i = 0; i < 500 && ReadFile(log).find("installed") == std::string::npos; ++i) plat::Sleep(10);
  ASSERT_NE(ReadFile(log).find("installed 1"), std::string::npos);

  // B: refused while A holds it, and B's uninstall leaves A's hot keys alone.
  EXPECT_EQ(InstallMessageHook(target_, HookModeNormal), 0);
  EXPECT_EQ(UnInstallMessageHook(), 1);

  TestWindow win(xvfb_.display(), 50, 50, 200, 150, "focused", "testWindow");
  ASSERT_TRUE(win.ok());
  ASSERT_TRUE(win.Focus());

  // Held long enough for the server's auto-repeat (660 ms delay).
  input_->Key(XK_F12, true);
  plat::Sleep(1200);
  input_->Key(XK_F12, false);
  for (int i = 0; i < 200 && CountLines(ReadFile(log), "msg 800c") == 0; ++i) plat::Sleep(10);
  plat::Sleep(300);
  EXPECT_EQ(CountLines(ReadFile(log), "msg 800c 1 10\n"), 1) << ReadFile(log);
  EXPECT_EQ(win.Count(Input::KeyDown, XK_F12), 0);
  EXPECT_EQ(win.Count(Input::KeyUp, XK_F12), 0);

  // Switched off from B: the keys reach the focused window, auto-repeat and all.
  EXPECT_EQ(EnableHotKey(0), 1);
  input_->Key(XK_F12, true);
  plat::Sleep(1200);
  input_->Key(XK_F12, false);
  EXPECT_TRUE(win.WaitFor(Input::KeyUp, XK_F12, 2000));
  EXPECT_GT(win.Count(Input::KeyDown, XK_F12), 1) << "the server repeats a held key";
  plat::Sleep(200);
  EXPECT_EQ(CountLines(ReadFile(log), "msg 800c"), 1);

  // A dies without uninstalling: its hold ends with it.
  EnableHotKey(1);
  ASSERT_EQ(::kill(a.pid(), SIGKILL), 0);
  a.Wait();
  EXPECT_EQ(InstallMessageHook(target_, HookModeNormal), 1);
  win.Clear();
  input_->Tap(XK_F12);
  std::vector<plat::Msg> got = Collect(500);
  ASSERT_EQ(Count(got, HotKeyF12Message), 1);
  EXPECT_EQ(Find(got, HotKeyF12Message)->wParam, 1u);
  EXPECT_EQ(Find(got, HotKeyF12Message)->lParam, 10);
  EXPECT_EQ(win.Count(Input::KeyDown, XK_F12), 0);
}

TEST_F(Hook, NormalModeLetsF8PassAndIgnoresTheSlideShow) {
  TestWindow show(xvfb_.display(), 300, 100, 200, 200, "show", "screenClass");
  TestWindow win(xvfb_.display(), 20, 20, 200, 150, "focused", "testWindow");
  ASSERT_TRUE(show.ok() && win.ok());
  ASSERT_EQ(InstallMessageHook(target_, HookModeNormal), 1);
  EXPECT_EQ(InstallMessageHook(target_, HookModeNormal), 0) << "a second install in the same process";
  ASSERT_TRUE(win.Focus());

  input_->Tap(XK_F8);
  input_->Tap(XK_F9);
  int ox = 0, oy = 0;
  show.Origin(&ox, &oy);
  input_->MoveTo(ox + 50, oy + 50);
  input_->Click(1);
  std::vector<plat::Msg> got = Collect(400);
  EXPECT_EQ(Count(got, HotKeyF8Message), 0);
  EXPECT_EQ(Count(got, HotKeyF9Message), 1);
  EXPECT_EQ(Count(got, PenLeftDownMessage) + Count(got, PenLeftUpMessage), 0);
  EXPECT_TRUE(win.WaitFor(Input::KeyUp, XK_F8, 500));
  EXPECT_EQ(win.Count(Input::KeyDown, XK_F9), 0);
}

TEST_F(Hook, PresentationModeReportsClicksAndEscWithoutTakingThem) {
  TestWindow show(xvfb_.display(), 300, 100, 200, 200, "show", "screenClass");
  ASSERT_TRUE(show.ok());
  ASSERT_EQ(InstallMessageHook(target_, HookModePresentation), 1);

  // The hook reads x when it sees the click, so the pointer rests meanwhile.
  int ox = 0, oy = 0;
  show.Origin(&ox, &oy);
  input_->MoveTo(ox + 50, oy + 50);
  input_->Click(1);
  std::vector<plat::Msg> got = Collect(300);
  input_->MoveTo(ox + 120, oy + 60);
  input_->Click(3);
  for (const plat::Msg& m : Collect(300)) got.push_back(m);
  ASSERT_EQ(Count(got, PenLeftDownMessage), 1);
  ASSERT_EQ(Count(got, PenLeftUpMessage), 1);
  ASSERT_EQ(Count(got, PenRightUpMessage), 1);
  EXPECT_EQ(Find(got, PenLeftDownMessage)->lParam, ox + 50);
  EXPECT_EQ(Find(got, PenLeftDownMessage)->wParam, 1u);
  EXPECT_EQ(Find(got, PenLeftUpMessage)->lParam, ox + 50);
  EXPECT_EQ(Find(got, PenRightUpMessage)->lParam, ox + 120);
  EXPECT_TRUE(show.WaitFor(Input::ButtonUp, 1, 500));
  EXPECT_TRUE(show.WaitFor(Input::ButtonUp, 3, 500));

  // Outside the slide show a click is nobody's business.
  input_->MoveTo(ox > 100 ? ox - 50 : ox + 300, oy + 50);
  input_->Click(1);
  EXPECT_EQ(Count(Collect(300), PenLeftDownMessage), 0);

  ASSERT_TRUE(show.Focus());
  uint32_t before = plat::GetTickCount();
  input_->Tap(XK_Escape);
  input_->Tap(XK_F9);
  input_->Tap(XK_F8);
  got = Collect(400);
  ASSERT_EQ(Count(got, EscapeKeyMessage), 1);
  EXPECT_GE(static_cast<uint32_t>(Find(got, EscapeKeyMessage)->lParam), before);
  EXPECT_EQ(Count(got, HotKeyF9Message), 0);
  EXPECT_EQ(Count(got, HotKeyF8Message), 1);
  EXPECT_TRUE(show.WaitFor(Input::KeyUp, XK_Escape, 500));
  EXPECT_TRUE(show.WaitFor(Input::KeyUp, XK_F9, 500));
  EXPECT_EQ(show.Count(Input::KeyDown, XK_F8), 0);

  // The switch does not apply to the slide show's input.
  EnableHotKey(0);
  input_->Tap(XK_Escape);
  input_->Tap(XK_F8);
  got = Collect(400);
  EXPECT_EQ(Count(got, EscapeKeyMessage), 1);
  EXPECT_EQ(Count(got, HotKeyF8Message), 0);
}

TEST_F(Hook, SwitchSetBeforeInstallHoldsAndUninstallIsAlwaysOne) {
  EXPECT_EQ(UnInstallMessageHook(), 1);
  EXPECT_EQ(EnableHotKey(0), 1);
  TestWindow win(xvfb_.display(), 20, 20, 200, 150, "focused", "testWindow");
  ASSERT_TRUE(win.ok() && win.Focus());
  ASSERT_EQ(InstallMessageHook(target_, HookModePresentation), 1);
  input_->Tap(XK_F12);
  EXPECT_EQ(Count(Collect(300), HotKeyF12Message), 0);
  EXPECT_TRUE(win.WaitFor(Input::KeyUp, XK_F12, 500));

  EXPECT_EQ(EnableHotKey(-1), 1) << "any nonzero value switches on";
  input_->Tap(XK_F12);
  EXPECT_EQ(Count(Collect(300), HotKeyF12Message), 1);

  EXPECT_EQ(UnInstallMessageHook(), 1);
  EXPECT_EQ(plat::hooks::ReadHookState().holderPid, 0);
  win.Clear();
  input_->Tap(XK_F12);
  EXPECT_EQ(Count(Collect(200), HotKeyF12Message), 0);
  EXPECT_TRUE(win.WaitFor(Input::KeyUp, XK_F12, 500));
}

// The library shows its three entry points and nothing of what it is built
// from.  The hook core is a shared library of its own (one hook state per
// process), so a lookup through this library's handle may find it there,
// never in this library.
TEST(HookLibrary, ExportsOnlyItsEntryPoints) {
  void* lib = dlopen("libzqhook.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* entry : {"InstallMessageHook", "UnInstallMessageHook", "EnableHotKey"})
    EXPECT_NE(dlsym(lib, entry), nullptr) << entry;
  for (const char* inside : {"_ZN4plat5hooks13ReadHookStateEv", "_ZN4plat5hooks10GlobalHook4StopEv",
                             "_ZN4plat5hooks1x4AtomEP16xcb_connection_tPKc"}) {
    void* found = dlsym(lib, inside);
    Dl_info where{};
    if (found && dladdr(found, &where) && where.dli_fname) {
      EXPECT_EQ(std::string(where.dli_fname).find("libzqhook.so"), std::string::npos)
          << inside << " in " << where.dli_fname;
    }
  }
  dlclose(lib);
}

TEST_F(Hook, ImpressShowWindowIsFoundByItsFullScreenState) {
  // Impress's windows share one class: the editing window is no show.
  TestWindow editing(xvfb_.display(), 20, 20, 200, 150, "talk.odp - LibreOffice Impress", "libreoffice");
  TestWindow show(xvfb_.display(), 300, 100, 200, 200, "Presenting: talk.odp", "libreoffice");
  ASSERT_TRUE(editing.ok() && show.ok());
  show.MarkFullScreen();
  EXPECT_EQ(plat::hooks::FindSlideShowWindow(xvfb_.display().c_str()), show.id());
  ASSERT_EQ(InstallMessageHook(target_, HookModePresentation), 1);

  int ox = 0, oy = 0;
  show.Origin(&ox, &oy);
  input_->MoveTo(ox + 40, oy + 40);
  input_->Click(1);
  std::vector<plat::Msg> got = Collect(300);
  ASSERT_EQ(Count(got, PenLeftDownMessage), 1);
  EXPECT_EQ(Find(got, PenLeftDownMessage)->lParam, ox + 40);

  int ex = 0, ey = 0;
  editing.Origin(&ex, &ey);
  input_->MoveTo(ex + 40, ey + 40);
  input_->Click(1);
  EXPECT_EQ(Count(Collect(300), PenLeftDownMessage), 0);
}

}  // namespace
