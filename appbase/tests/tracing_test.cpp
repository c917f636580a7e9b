// CTracer and CHooker on a display of the test's own: the pointer and keys
// moved here would disturb tests on a shared display.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appbase/hooker.h"
#include "appbase/tracer.h"
#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/msg/msg.h"
#include "plat/screen/testing/x_test_display.h"

namespace {

using hooktest::TestWindow;

class Tracing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new screentest::XvfbServer(640, 480, 24);
    if (!xvfb_->ok()) return;
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    wm_ = new hooktest::WindowManager(xvfb_->display());
  }
  static void TearDownTestSuite() {
    delete wm_;
    delete xvfb_;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok() && wm_->ok());
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_->display());
    ASSERT_TRUE(input_->ok());
    owner_ = plat::CreateWindow("form", "", plat::DefWindowProc);
    ASSERT_NE(owner_, 0u);
  }
  void TearDown() override { plat::DestroyWindow(owner_); }

  // Handles this thread's messages for ms, as a form's thread does.
  void Pump(uint32_t ms) {
    uint64_t end = plat::GetTickCount64() + ms;
    plat::Msg m;
    while (plat::GetTickCount64() < end)
      if (plat::GetMessage(&m, 10) && m.message != plat::WM_NULL) plat::DispatchMessage(m);
  }
  void Record(CTracer& t) {
    t.OnSystemMouseMove = [this] { events_.push_back("move"); };
    t.OnSystemMouseWheel = [this] { events_.push_back("wheel"); };
    t.OnSystemMouseLeftDown = [this] { events_.push_back("ldown"); };
    t.OnSystemMouseLeftUp = [this] { events_.push_back("lup"); };
    t.OnSystemMouseRightDown = [this] { events_.push_back("rdown"); };
    t.OnSystemMouseRightUp = [this] { events_.push_back("rup"); };
    t.OnSystemMouseMiddleDown = [this] { events_.push_back("mdown"); };
    t.OnSystemMouseMiddleUp = [this] { events_.push_back("mup"); };
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (const std::string& x : events_) n += x == e;
    return n;
  }

  static screentest::XvfbServer* xvfb_;
  static hooktest::WindowManager* wm_;
  std::unique_ptr<hooktest::XInputDriver> input_;
  plat::WindowId owner_ = 0;
  std::vector<std::string> events_;
};
screentest::XvfbServer* Tracing::xvfb_ = nullptr;
hooktest::WindowManager* Tracing::wm_ = nullptr;

TEST_F(Tracing, MovesGiveCoordinatesAndTheWindowUnderThePointer) {
  const std::string title = "Übungstafel – ваш экран ✓";
  TestWindow win(xvfb_->display(), 100, 80, 300, 200, title, "board");
  ASSERT_TRUE(win.ok());
  int ox = 0, oy = 0;
  win.Origin(&ox, &oy);

  CTracer t;
  Record(t);
  t.StartMouseTracing(owner_);
  input_->MoveTo(ox + 30, oy + 40);
  Pump(300);
  ASSERT_GE(Count("move"), 1);
  EXPECT_EQ(t.CoordinateX(), ox + 30);
  EXPECT_EQ(t.CoordinateY(), oy + 40);
  EXPECT_EQ(t.WindowHandleUnderMouse(), win.id());
  EXPECT_EQ(t.WindowTextUnderMouse(), title);

  // Buttons report the position of the last move; the window still gets them.
  events_.clear();
  input_->Click(1);
  input_->Click(3);
  input_->Click(2);
  input_->Click(4);  // one wheel step
  input_->Click(6);  // horizontal wheel: no event
  input_->Click(8);  // extra button: no event
  Pump(300);
  EXPECT_EQ(events_, (std::vector<std::string>{"ldown", "lup", "rdown", "rup", "mdown", "mup", "wheel"}));
  EXPECT_EQ(t.CoordinateX(), ox + 30);
  EXPECT_TRUE(win.WaitFor(TestWindow::Input::ButtonUp, 1, 500));
  EXPECT_TRUE(win.WaitFor(TestWindow::Input::ButtonUp, 6, 500));

  // Nothing under the pointer but the desktop.
  input_->MoveTo(630, 470);
  Pump(200);
  EXPECT_EQ(t.WindowHandleUnderMouse(), 0u);
  EXPECT_EQ(t.WindowTextUnderMouse(), "");

  t.StopMouseTracing();
  events_.clear();
  input_->MoveTo(10, 10);
  Pump(200);
  EXPECT_TRUE(events_.empty());
}

TEST_F(Tracing, StartIsIgnoredForNoWindowAndForAWindowAlreadyTraced) {
  {
    CTracer t;
    Record(t);
    t.StartMouseTracing(0xFFFFFF);  // not a window
    input_->MoveTo(200, 200);
    Pump(200);
    EXPECT_TRUE(events_.empty());
  }
  auto t = std::make_unique<CTracer>();
  Record(*t);
  t->StartMouseTracing(owner_);
  t->StartMouseTracing(owner_);  // no second hook: one event per move
  input_->MoveTo(210, 220);
  Pump(300);
  EXPECT_EQ(Count("move"), 1);

  // A second tracer on the same window finds it traced and adds nothing.
  {
    CTracer other;
    other.OnSystemMouseMove = [this] { events_.push_back("other"); };
    other.StartMouseTracing(owner_);
    input_->MoveTo(230, 240);
    Pump(300);
    EXPECT_EQ(Count("other"), 0);
    EXPECT_EQ(Count("move"), 2);
  }

  // Destroying the object stops it: its property goes with it.
  t.reset();
  events_.clear();
  input_->MoveTo(250, 260);
  Pump(200);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(modHook::GetTracerObject(owner_), nullptr);
}

TEST_F(Tracing, HookerReportsOneKeyUpPerPress) {
  TestWindow win(xvfb_->display(), 50, 50, 200, 150, "typing", "editor");
  ASSERT_TRUE(win.ok() && win.Focus());
  std::vector<int> keys;
  CHooker h;
  h.OnSystemKeyUp = [&keys](int16_t& code) { keys.push_back(code); };
  h.StartKeyHooking(owner_);

  input_->Key('a', true);
  Pump(1200);  // the server repeats a held key after 660 ms
  input_->Key('a', false);
  input_->Tap(0xffc2);  // F5
  input_->Tap(0xff1b);  // Esc
  Pump(300);
  EXPECT_EQ(keys, (std::vector<int>{65, 116, 27}));
  EXPECT_GT(win.Count(TestWindow::Input::KeyDown, 'a'), 1) << "the focused window still gets the key";
  EXPECT_EQ(win.Count(TestWindow::Input::KeyUp, 0xffc2), 1);

  h.StopKeyHooking();
  keys.clear();
  input_->Tap('b');
  Pump(200);
  EXPECT_TRUE(keys.empty());
}

}  // namespace
