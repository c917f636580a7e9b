// The bar as a real X window under a window manager: its task-bar button
// is the skip-taskbar state the window manager reads, and a real click on
// the indicator strip or the pointer at the top edge brings the hidden bar
// back through the bar's own timers.
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/ui/app.h"
#include "recorder/auto_hide.h"
#include "recorder/tests/bar_fixture.h"
#include "tests/support/ui_pump.h"

namespace {

using testsupport::PumpUntil;

// Whether the window's _NET_WM_STATE holds the skip-taskbar atom.
bool SkipsTaskbar(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  auto atom = [c](const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE"), skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
  bool found = false;
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (r && r->format == 32) {
    const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) found = found || a[i] == skip;
  }
  std::free(r);
  xcb_disconnect(c);
  return found;
}

class BarOnX11 : public bartest::BarTest {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new screentest::XvfbServer(1024, 768, 24);
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    wm_ = new hooktest::WindowManager(xvfb_->display());
  }
  static void TearDownTestSuite() {
    delete wm_;
    delete xvfb_;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok());
    ASSERT_TRUE(wm_->ok());
    BarTest::SetUp();
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_->display());
    ASSERT_TRUE(input_->ok());
    Open(dir_.File("lesson.qvm"));
  }
  void TearDown() override {
    modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = false;
    if (recorder::HasToolbarIndicator()) {
      recorder::ToolbarIndicator().Unload();
      delete &recorder::ToolbarIndicator();
    }
    BarTest::TearDown();
  }
  static screentest::XvfbServer* xvfb_;
  static hooktest::WindowManager* wm_;
  std::unique_ptr<hooktest::XInputDriver> input_;
};
screentest::XvfbServer* BarOnX11::xvfb_ = nullptr;
hooktest::WindowManager* BarOnX11::wm_ = nullptr;

TEST_F(BarOnX11, TheTaskbarButtonFollowsTheSkipTaskbarState) {
  const auto window = [this] { return static_cast<uint32_t>(bar_->winId()); };
  ASSERT_TRUE(PumpUntil([&] { return bar_->isVisible() && SkipsTaskbar(window()); }, 5000));
  bar_->ShowTaskbarButton();
  EXPECT_TRUE(PumpUntil([&] { return !SkipsTaskbar(window()); }, 5000));
  bar_->HideTaskbarButton();
  EXPECT_TRUE(PumpUntil([&] { return SkipsTaskbar(window()); }, 5000));
  // Kept across hiding and showing, as the editors' commands do.
  bar_->Hide();
  PumpUntil([] { return false; }, 200);
  bar_->Show(false);
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(PumpUntil([&] { return SkipsTaskbar(window()); }, 5000));
}

TEST_F(BarOnX11, AClickOnTheStripOrThePointerAtTheTopBringsTheBarBack) {
  recorder::RegisterBarForms();
  modGlobal::HideBarWhileRecording = modGlobal::IndicatorWhileRecording = true;
  bar_->move(200, 0);
  ASSERT_TRUE(PumpUntil([&] { return bar_->frameGeometry().y() == 0; }, 3000));
  input_->MoveTo(900, 600);
  input_->Sync();
  bar_->HideMainBar();
  recorderForms::ShowToolbarIndicator(200, bar_->width());
  ASSERT_TRUE(PumpUntil([] { return recorder::ToolbarIndicator().isVisible(); }, 3000));
  PumpUntil([] { return false; }, 300);  // the tracer starts
  input_->MoveTo(250, 20);
  input_->Click(1);
  input_->Sync();
  EXPECT_TRUE(PumpUntil([&] { return bar_->frameGeometry().y() == 0 && !bar_->tmrFadeIn.Enabled(); }, 5000));
  // Away from it, out again after five checks.
  input_->MoveTo(900, 600);
  input_->Sync();
  EXPECT_TRUE(PumpUntil([&] { return bar_->frameGeometry().y() < -bar_->height(); }, 8000));
  // The pointer at the top edge anywhere.
  input_->MoveTo(800, 0);
  input_->Sync();
  EXPECT_TRUE(PumpUntil([&] { return bar_->frameGeometry().y() == 0; }, 5000));
}

}  // namespace
