// The frames as real X11 windows under a window manager, driven with XTest.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QApplication>

#include <cstdlib>
#include <memory>
#include <vector>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "core/engine/encoder_exports.h"
#include "core/format/media_exports.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/display/display.h"
#include "plat/hooks/input_tracer.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recording/area/area_state.h"
#include "recording/area/frmAreaSetting.h"
#include "recording/area/frmRecRgn.h"
#include "recording/area/frmWndRgn.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_pump.h"

namespace {

constexpr int kW = 1024, kH = 768;
using Input = hooktest::TestWindow::Input;

QRgb PatternAt(int x, int y) { return ((x / 16 + y / 16) % 2) ? qRgb(0x20, 0x40, 0xC0) : qRgb(0xE0, 0xD0, 0x30); }

void Pump(int ms) {
  const uint64_t end = plat::GetTickCount64() + static_cast<uint64_t>(ms);
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    plat::Sleep(2);
  } while (plat::GetTickCount64() < end);
}

// The pattern window is override-redirect, so the window manager would keep
// it above the test's windows: put it at the bottom of the stack.
void LowerScreenSizedOverrideWindows(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) return xcb_disconnect(c);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (tree) {
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
      if (a && g && a->override_redirect && g->width == kW && g->height == kH) {
        const uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, kids[i], XCB_CONFIG_WINDOW_STACK_MODE, &below);
      }
      std::free(a);
      std::free(g);
    }
    std::free(tree);
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip
  xcb_disconnect(c);
}

using testsupport::PumpUntil;

class AreaX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new screentest::XvfbServer(kW, kH, 24);
    if (!xvfb_->ok()) return;
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    config_ = new testsupport::TempDir;
    ::setenv("XDG_CONFIG_HOME", config_->path().c_str(), 1);
    wm_ = new hooktest::WindowManager(xvfb_->display());
    plat::Sleep(300);
    ui::EnsureApplication();
    painter_ = new screentest::XPainter(xvfb_->display().c_str());
    std::vector<uint8_t>& pixels = pixels_;
    pixels.assign(static_cast<size_t>(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb c = PatternAt(x, y);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
      }
    painter_->Show(0, 0, kW, kH, pixels);
    painter_->Sync();
    LowerScreenSizedOverrideWindows(xvfb_->display());
  }
  static void TearDownTestSuite() {
    delete painter_;
    delete wm_;
    delete xvfb_;
    delete config_;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok() && wm_->ok() && painter_->ok());
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_->display());
    ASSERT_TRUE(input_->ok());
    modGlobal::CaptureMonitor = modGlobal::MonitorFromPoint(0, 0);
    ASSERT_NE(modGlobal::CaptureMonitor, 0u);
    ui::SetDialogScript([](const ui::DialogRequest&) { return ui::DialogAnswer{ui::vbOK, ""}; });
  }
  void TearDown() override {
    if (AreaSettingForm().IsLoaded()) AreaSettingForm().Unload();
    if (RecRgnForm().IsLoaded()) RecRgnForm().Unload();
    ui::SetDialogScript({});
    Pump(50);
  }
  static QRgb ScreenPixel(plat::screen::ScreenSource& s, int x, int y) {
    const uint8_t* p = s.Row(y) + x * 4;
    return qRgb(p[2], p[1], p[0]);
  }

  static screentest::XvfbServer* xvfb_;
  static hooktest::WindowManager* wm_;
  static screentest::XPainter* painter_;
  static testsupport::TempDir* config_;
  static std::vector<uint8_t> pixels_;
  std::unique_ptr<hooktest::XInputDriver> input_;
};

screentest::XvfbServer* AreaX11::xvfb_ = nullptr;
hooktest::WindowManager* AreaX11::wm_ = nullptr;
screentest::XPainter* AreaX11::painter_ = nullptr;
testsupport::TempDir* AreaX11::config_ = nullptr;
std::vector<uint8_t> AreaX11::pixels_;

TEST_F(AreaX11, PointingHighlightsAndClickingPicksTheWindow) {
  // Both away from the middle of the screen, where the dialog may be placed.
  hooktest::TestWindow target(xvfb_->display(), 700, 100, 300, 400, "target", "areaTarget");
  hooktest::TestWindow small(xvfb_->display(), 20, 600, 200, 120, "small", "areaSmall");
  ASSERT_TRUE(target.ok() && small.ok());
  Pump(300);
  int tx = 0, ty = 0, sx = 0, sy = 0;
  target.Origin(&tx, &ty);
  small.Origin(&sx, &sy);

  modGlobal::CaptureMode = 2;
  frmAreaSetting& dlg = AreaSettingForm();
  dlg.Show();
  dlg.move(0, 0);
  Pump(200);
  ASSERT_EQ(modGlobal::CaptureMode, 2);
  frmWndRgn& hl = WndRgnForm();
  EXPECT_TRUE(hl.Minimized());

  input_->MoveTo(tx + 150, ty + 200);
  ASSERT_EQ(plat::hooks::DesktopWindowAt(tx + 150, ty + 200), target.id()) << "the target is on top there";
  ASSERT_TRUE(PumpUntil([&] { return !hl.Minimized(); }, 3000)) << "highlight over the target";
  EXPECT_EQ(hl.RingColor(), 0x00FF00u) << "green: the size can be captured";
  // The ring lies around the whole window, its frame included.
  EXPECT_LE(hl.RecLeft(), tx);
  EXPECT_LE(hl.RecTop(), ty);
  EXPECT_GE(hl.RecRight(), tx + 299);
  EXPECT_GE(hl.RecBottom(), ty + 399);
  EXPECT_LT(hl.RecWidth(), 300 + 40);
  EXPECT_LT(hl.RecHeight(), 400 + 80);
  const int32_t winLeft = hl.RecLeft(), winTop = hl.RecTop(), winW = hl.RecWidth(), winH = hl.RecHeight();

  input_->MoveTo(sx + 100, sy + 60);
  ASSERT_TRUE(PumpUntil([&] { return hl.RingColor() == 0x00FFFFu; }, 3000)) << "yellow: too small";
  // Over the dialog the highlight goes.
  input_->MoveTo(dlg.frameGeometry().center().x(), dlg.frameGeometry().center().y());
  ASSERT_TRUE(PumpUntil([&] { return hl.Minimized(); }, 3000));

  // A click on the small window picks nothing; on the target it fits the region frame.
  input_->MoveTo(sx + 100, sy + 60);
  input_->Click(1);
  Pump(300);
  EXPECT_FALSE(dlg.WindowPicked());
  EXPECT_FALSE(RecRgnForm().isVisible());
  input_->MoveTo(tx + 150, ty + 200);
  input_->Click(1);
  ASSERT_TRUE(PumpUntil([&] { return dlg.WindowPicked(); }, 3000));
  EXPECT_TRUE(target.WaitFor(Input::ButtonDown, 1, 1000)) << "the click reaches the window too";
  frmRecRgn& rgn = RecRgnForm();
  EXPECT_TRUE(rgn.isVisible());
  EXPECT_TRUE(dlg.txtWidth.isEnabled());
  EXPECT_EQ(rgn.RecWidth(), winW - winW % 4);
  EXPECT_EQ(rgn.RecHeight(), winH - winH % 4);
  EXPECT_NEAR(rgn.RecLeft(), winLeft, 3);
  EXPECT_NEAR(rgn.RecTop(), winTop, 3);
  EXPECT_EQ(dlg.txtWidth.Text(), std::to_string(rgn.RecWidth()));

  const int32_t l = rgn.RecLeft(), t = rgn.RecTop(), w = rgn.RecWidth(), h = rgn.RecHeight();
  dlg.cmdOK.click();
  EXPECT_FALSE(modGlobal::AreaDialogOpen);
  EXPECT_EQ(modGlobal::CaptureMode, 2);
  EXPECT_EQ(plat::SettingsStore::Read("configure", "recWidth"), std::to_string(w));
  EXPECT_EQ(modGlobal::RecRegion.RecWidth, w);
  rgn.Unload();
  rgn.Load();
  EXPECT_EQ(rgn.RecLeft(), l);
  EXPECT_EQ(rgn.RecTop(), t);
  EXPECT_EQ(rgn.RecWidth(), w);
  EXPECT_EQ(rgn.RecHeight(), h);

  // A recording of the region, as the recorder starts one, has the window's size.
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  ASSERT_EQ(EncoderSetFilename(media.c_str(), "", dir.File("inteIndex.txt").c_str()), 1);
  SetCaptureArea(rgn.RecLeft(), rgn.RecTop(), rgn.RecRight(), rgn.RecBottom());
  SetCaptureFrameRate(10);
  zqSetAudioDevice("Sine microphone");
  EncoderInitDevice();
  ASSERT_EQ(EncoderQueryDevice(), 1) << "the test sound server";
  EncoderStart(0);
  Pump(1500);
  EncoderStop(0);
  int32_t fw = 0, fh = 0;
  ASSERT_GE(GetKeyframeDim(media.c_str(), 0, &fw, &fh), 0);
  EXPECT_EQ(fw, w);
  EXPECT_EQ(fh, h);
}

TEST_F(AreaX11, RegionFrameShowsOnlyItsRingAndLetsClicksThrough) {
  hooktest::TestWindow below(xvfb_->display(), 300, 200, 400, 300, "below", "areaBelow");
  ASSERT_TRUE(below.ok());
  Pump(300);
  // The pattern window keeps no copy of what earlier windows covered.
  painter_->Put(0, 0, kW, kH, pixels_);
  painter_->Sync();
  int bx = 0, by = 0;
  below.Origin(&bx, &by);
  frmRecRgn& rgn = RecRgnForm();
  rgn.Load();
  ASSERT_TRUE(rgn.SetWndRect(100, 100, 900, 700));  // 800 x 600 region at (100, 100)
  rgn.Show();
  Pump(300);

  auto screen = plat::screen::OpenX11Screen(xvfb_->display().c_str());
  ASSERT_TRUE(screen && screen->Capture(0, 0, kW, kH));
  const QRgb red = qRgb(255, 0, 0);
  for (QPoint p : {QPoint(97, 400), QPoint(99, 400), QPoint(500, 97), QPoint(902, 300), QPoint(500, 702)})
    EXPECT_EQ(ScreenPixel(*screen, p.x(), p.y()), red) << "ring at " << p.x() << "," << p.y();
  EXPECT_EQ(ScreenPixel(*screen, 101, 101), red) << "move button";
  EXPECT_EQ(ScreenPixel(*screen, 880, 101), red) << "close button";
  for (QPoint p : {QPoint(96, 400), QPoint(100, 400), QPoint(500, 150), QPoint(50, 50), QPoint(903, 300)}) {
    const QRgb want = (p.x() >= bx && p.x() < bx + 400 && p.y() >= by && p.y() < by + 300)
                          ? ScreenPixel(*screen, p.x(), p.y())  // the test window, whatever it paints
                          : PatternAt(p.x(), p.y());
    EXPECT_NE(ScreenPixel(*screen, p.x(), p.y()), red) << p.x() << "," << p.y();
    EXPECT_EQ(ScreenPixel(*screen, p.x(), p.y()), want) << p.x() << "," << p.y();
  }

  // A click inside the ring reaches the window below.
  below.Clear();
  input_->MoveTo(bx + 200, by + 150);
  input_->Click(1);
  EXPECT_TRUE(below.WaitFor(Input::ButtonDown, 1, 2000));
  rgn.Hide();
}

}  // namespace
