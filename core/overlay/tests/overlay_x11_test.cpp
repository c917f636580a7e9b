// The overlays as real X11 windows on a display of the test's own, drawn on
// with XTest input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/overlay/overlay_exports.h"
#include "core/overlay/overlay_state.h"
#include "core/overlay/overlay_window.h"
#include "core/overlay/palette_widget.h"
#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/ui/app.h"

namespace {

using namespace overlay;

constexpr int kW = 800, kH = 600;

// The pattern on the screen under the overlays: 16-pixel squares of two colours.
QRgb PatternAt(int x, int y) { return ((x / 16 + y / 16) % 2) ? qRgb(0x20, 0x40, 0xC0) : qRgb(0xE0, 0xD0, 0x30); }

class Overlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new screentest::XvfbServer(kW, kH, 24);
    if (!xvfb_->ok()) return;
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ui::EnsureApplication();
    painter_ = new screentest::XPainter(xvfb_->display().c_str());
    std::vector<uint8_t>& pixels = pixels_;
    pixels.assign(static_cast<size_t>(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        QRgb c = PatternAt(x, y);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
        p[0] = static_cast<uint8_t>(qBlue(c));
        p[1] = static_cast<uint8_t>(qGreen(c));
        p[2] = static_cast<uint8_t>(qRed(c));
      }
    painter_->Show(0, 0, kW, kH, pixels_);
    painter_->Sync();
  }
  static void TearDownTestSuite() {
    delete painter_;
    delete xvfb_;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb_->ok() && painter_->ok() && painter_->bitsPerPixel() == 32);
    input_ = std::make_unique<hooktest::XInputDriver>(xvfb_->display());
    ASSERT_TRUE(input_->ok());
    // The pattern window keeps no copy of what an overlay covered.
    painter_->Put(0, 0, kW, kH, pixels_);
    painter_->Sync();
    ResetRecorderContext();  // the capture area is the whole monitor
    TheOverlayState() = OverlayState{};
  }
  void TearDown() override {
    DeleteCanvas();
    DeleteWhiteboard();
    Pump(50);
  }

  static void Pump(int ms) {
    uint64_t end = plat::GetTickCount64() + static_cast<uint64_t>(ms);
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      plat::Sleep(2);
    } while (plat::GetTickCount64() < end);
  }
  // Waits until the overlay is shown and has the keyboard.
  static bool WaitShown(QWidget* w) {
    for (int i = 0; i < 200; ++i) {
      Pump(10);
      if (w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && QApplication::focusWidget()) {
        Pump(100);
        return true;
      }
    }
    return false;
  }
  void Drag(int button, QPoint from, QPoint to, int steps = 12) {
    input_->MoveTo(from.x(), from.y());
    Pump(20);
    input_->Button(button, true);
    Pump(30);
    for (int i = 1; i <= steps; ++i) {
      input_->MoveTo(from.x() + (to.x() - from.x()) * i / steps, from.y() + (to.y() - from.y()) * i / steps);
      Pump(10);
    }
    Pump(30);
    input_->Button(button, false);
    Pump(50);
  }
  void Click(int button, QPoint at) {
    input_->MoveTo(at.x(), at.y());
    Pump(20);
    input_->Click(button);
    Pump(60);
  }
  void Key(uint32_t keysym) {
    input_->Tap(keysym);
    Pump(60);
  }
  static QRgb ScreenPixel(plat::screen::ScreenSource& s, int x, int y) {
    const uint8_t* p = s.Row(y) + x * 4;
    return qRgb(p[2], p[1], p[0]);
  }

  static screentest::XvfbServer* xvfb_;
  static screentest::XPainter* painter_;
  static std::vector<uint8_t> pixels_;
  std::unique_ptr<hooktest::XInputDriver> input_;
};
screentest::XvfbServer* Overlay::xvfb_ = nullptr;
screentest::XPainter* Overlay::painter_ = nullptr;
std::vector<uint8_t> Overlay::pixels_;

// Mostly covered by a green stroke on white (antialiased edges blend).
bool GreenOnWhite(QRgb c) { return qGreen(c) > 200 && qRed(c) < 128 && qBlue(c) < 128; }

TEST_F(Overlay, CanvasPenEraserAndRightClickOverTheFrozenScreen) {
  ASSERT_EQ(SetPenAttr(4, kRed), 1);
  ASSERT_EQ(CreateCanvas(), 1);
  OverlayWindow* c = OpenCanvas();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(WaitShown(c));
  EXPECT_EQ(CanvasEnabled(), 1);
  EXPECT_EQ(c->geometry(), QRect(0, 0, kW, kH));
  const QImage& pic = c->DrawingPicture();
  ASSERT_EQ(pic.size(), QSize(kW, kH));
  for (QPoint p : {QPoint(5, 300), QPoint(400, 450), QPoint(799, 599)})
    EXPECT_EQ(pic.pixel(p) & 0xFFFFFF, PatternAt(p.x(), p.y()) & 0xFFFFFF) << "the frozen screen copy";

  // A pen stroke: drawing mode while the button is down, red along the path.
  input_->MoveTo(100, 200);
  Pump(20);
  input_->Button(1, true);
  Pump(40);
  EXPECT_EQ(TheRecorder().screen.drawingMode.load(), 1);
  for (int x = 110; x <= 300; x += 10) {
    input_->MoveTo(x, 200);
    Pump(8);
  }
  input_->Button(1, false);
  Pump(60);
  EXPECT_EQ(TheRecorder().screen.drawingMode.load(), 0);
  for (int x = 100; x <= 300; x += 25) EXPECT_EQ(pic.pixel(x, 200) & 0xFFFFFF, 0xFF0000u) << x;
  EXPECT_EQ(pic.pixel(200, 210) & 0xFFFFFF, PatternAt(200, 210) & 0xFFFFFF) << "4 pixels wide, no more";

  // What the screen shows: the frozen copy plus the stroke.
  Pump(100);
  auto screen = plat::screen::OpenX11Screen(xvfb_->display().c_str());
  ASSERT_TRUE(screen && screen->Capture(0, 0, kW, kH));
  EXPECT_EQ(ScreenPixel(*screen, 200, 200), qRgb(255, 0, 0));
  EXPECT_EQ(ScreenPixel(*screen, 200, 230), PatternAt(200, 230));
  EXPECT_EQ(ScreenPixel(*screen, 600, 500), PatternAt(600, 500));

  // The eraser (E) restores the screen copy in a 12-pixel square.
  Key('e');
  EXPECT_EQ(TheOverlayState().tool, ToolEraser);
  Click(1, QPoint(200, 200));
  for (int dx = -6; dx < 6; ++dx)
    EXPECT_EQ(pic.pixel(200 + dx, 200) & 0xFFFFFF, PatternAt(200 + dx, 200) & 0xFFFFFF) << dx;
  EXPECT_EQ(pic.pixel(250, 200) & 0xFFFFFF, 0xFF0000u) << "outside the square the stroke stays";

  // A right click clears everything and gives the pen back.
  Click(3, QPoint(400, 400));
  EXPECT_EQ(TheOverlayState().tool, ToolPen);
  EXPECT_EQ(c->DrawingPicture(), c->BackgroundPicture());

  // Esc closes the canvas.
  Key(0xff1b);
  EXPECT_EQ(CanvasEnabled(), 0);
  EXPECT_EQ(DeleteCanvas(), 0);
}

TEST_F(Overlay, ShapesKeysAndPaletteOnTheCanvas) {
  ASSERT_EQ(CreateCanvas(), 1);
  OverlayWindow* c = OpenCanvas();
  ASSERT_TRUE(WaitShown(c));
  const QImage& pic = c->DrawingPicture();
  PaletteWidget* pal = c->Palette();
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->geometry(), QRect((kW - 349) / 2, 0, 349, 26));

  // The palette's green button, then a rectangle (S) from corner to corner.
  const PaletteButton& green = pal->Buttons()[BtnGreen];
  Click(1, pal->mapToGlobal(QPoint(green.x + 10, green.y + 10)));
  EXPECT_EQ(TheOverlayState().colour, kGreen);
  EXPECT_TRUE(pal->Buttons()[BtnGreen].selected);
  Key('s');
  Key('2');
  Drag(1, QPoint(100, 100), QPoint(300, 250));
  EXPECT_EQ(pic.pixel(200, 100) & 0xFFFFFF, 0x00FF00u) << "top edge";
  EXPECT_EQ(pic.pixel(300, 180) & 0xFFFFFF, 0x00FF00u) << "right edge";
  EXPECT_EQ(pic.pixel(200, 180) & 0xFFFFFF, PatternAt(200, 180) & 0xFFFFFF) << "not filled";

  // Keys with Ctrl held do nothing.
  input_->Key(0xffe3, true);
  Key('r');
  input_->Key(0xffe3, false);
  Pump(40);
  EXPECT_EQ(TheOverlayState().colour, kGreen);

  // The hide button hides the palette until the mouse reaches the top edge.
  const PaletteButton& hideBtn = pal->Buttons()[BtnHide];
  Click(1, pal->mapToGlobal(QPoint(hideBtn.x + 5, hideBtn.y + 10)));
  EXPECT_TRUE(pal->isHidden());
  input_->MoveTo(600, 300);
  Pump(40);
  EXPECT_TRUE(pal->isHidden());
  input_->MoveTo(600, 0);
  Pump(60);
  EXPECT_FALSE(pal->isHidden());

  // Dragging by the grip stops at the canvas's right edge; a short press still clicks.
  Drag(1, pal->mapToGlobal(QPoint(5, 12)), QPoint(kW + 300, 12));
  EXPECT_EQ(pal->x() + pal->width(), kW);
  const PaletteButton& blue = pal->Buttons()[BtnBlue];
  Drag(1, pal->mapToGlobal(QPoint(blue.x + 8, blue.y + 10)), pal->mapToGlobal(QPoint(blue.x + 13, blue.y + 10)), 2);
  EXPECT_EQ(TheOverlayState().colour, kBlue);

  // A second create closes the first; deleting twice gives 1, then 0.
  ASSERT_EQ(CreateCanvas(), 1);
  EXPECT_NE(OpenCanvas(), nullptr);
  EXPECT_EQ(DeleteCanvas(), 1);
  EXPECT_EQ(DeleteCanvas(), 0);
  EXPECT_EQ(CanvasEnabled(), 0);
}

TEST_F(Overlay, WhiteboardDrawsOnWhiteAndClearsToWhite) {
  ASSERT_EQ(SetPenAttr(2, kGreen), 1);
  ASSERT_EQ(CreateWhiteboard(), 1);
  OverlayWindow* w = OpenWhiteboard();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitShown(w));
  EXPECT_EQ(WhiteboardEnabled(), 1);
  EXPECT_EQ(w->windowTitle(), "White Board");
  EXPECT_EQ(w->size(), QSize(400, 300));
  EXPECT_EQ(w->DrawingPicture().size(), QSize(kW, kH));
  EXPECT_EQ(w->DrawingPicture().pixel(10, 100) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(w->Palette()->geometry(), QRect(0, 0, 287, 24));

  // The arrow (A): a green shaft and a head at its end.
  Key('a');
  EXPECT_EQ(TheOverlayState().tool, ToolArrow);
  Drag(1, w->mapToGlobal(QPoint(50, 150)), w->mapToGlobal(QPoint(250, 150)));
  const QImage& pic = w->DrawingPicture();
  EXPECT_EQ(pic.pixel(150, 150) & 0xFFFFFF, 0x00FF00u);
  // Head: its ends 5 pen widths (10 pixels) back from the tip and 5 pixels
  // off the shaft; half way along, its strokes pass 2.5 pixels off.
  EXPECT_TRUE(GreenOnWhite(pic.pixel(245, 147)) || GreenOnWhite(pic.pixel(245, 148)));
  EXPECT_TRUE(GreenOnWhite(pic.pixel(245, 153)) || GreenOnWhite(pic.pixel(245, 152)));
  EXPECT_TRUE(GreenOnWhite(pic.pixel(241, 145)) || GreenOnWhite(pic.pixel(241, 146)));
  EXPECT_EQ(pic.pixel(150, 140) & 0xFFFFFF, 0xFFFFFFu);

  Click(3, w->mapToGlobal(QPoint(200, 200)));
  for (QPoint p : {QPoint(150, 150), QPoint(245, 147), QPoint(245, 148)}) EXPECT_EQ(pic.pixel(p) & 0xFFFFFF, 0xFFFFFFu);

  // The close command closes it through the library.
  w->close();
  Pump(40);
  EXPECT_EQ(WhiteboardEnabled(), 0);
  EXPECT_EQ(DeleteWhiteboard(), 0);
}

TEST_F(Overlay, PaletteComesBackOnAMonitorWhoseTopIsNotZero) {
  // A canvas over a monitor below the first: its top edge is client y 0.
  QImage copy(400, 300, QImage::Format_RGB32);
  copy.fill(Qt::gray);
  OverlayWindow c(OverlayWindow::Canvas, QRect(0, 300, 400, 300), copy);
  c.Palette()->hide();
  QMouseEvent away(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 450), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&c, &away);
  EXPECT_TRUE(c.Palette()->isHidden());
  QMouseEvent top(QEvent::MouseMove, QPointF(200, 0), QPointF(200, 300), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&c, &top);
  EXPECT_FALSE(c.Palette()->isHidden());
}

}  // namespace
