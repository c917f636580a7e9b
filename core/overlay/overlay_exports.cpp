#include "core/overlay/overlay_exports.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/grab_thread.h"
#include "core/overlay/overlay_state.h"
#include "core/overlay/overlay_window.h"
#include "plat/base/ticks.h"

namespace overlay {
namespace {

struct Overlays {
  QPointer<OverlayWindow> canvas, whiteboard;
};

Overlays& Open() {
  static Overlays o;
  return o;
}

QRect OverlayRect() {
  CaptureMonitorRect r{};
  if (GetCaptureMonitorRect(&r) && r.right > r.left && r.bottom > r.top)
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 640, 480);
}

// The screen under the rectangle as it is now; black where it cannot be read.
QImage ScreenCopy(const QRect& r) {
  QImage img(r.size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  auto screen = OpenRecordingScreen();
  if (!screen || !screen->Capture(r.x(), r.y(), r.width(), r.height())) return img;
  const int bpp = screen->BitsPerPixel();
  for (int y = 0; y < r.height(); ++y) {
    const uint8_t* row = screen->Row(y);
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < r.width(); ++x) {
      if (bpp == 16) {
        uint16_t v = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        out[x] = qRgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
      } else {
        const uint8_t* p = row + x * (bpp / 8);
        out[x] = qRgb(p[2], p[1], p[0]);
      }
    }
  }
  return img;
}

int32_t Close(QPointer<OverlayWindow>& w) {
  if (!w) return 0;
  OverlayWindow* old = w.data();
  w = nullptr;
  old->hide();
  old->deleteLater();
  return 1;
}

// The overlays live on the caller's GUI thread; without one nothing opens
// (the create exports still answer 1).
bool HaveGui(const char* where) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  TraceMessage("%s: no GUI application", where);
  return false;
}

void Show(OverlayWindow* w) {
  w->show();
  w->raise();
  w->activateWindow();
  w->setFocus();
}

}  // namespace

OverlayWindow* OpenCanvas() { return Open().canvas.data(); }
OverlayWindow* OpenWhiteboard() { return Open().whiteboard.data(); }

}  // namespace overlay

using overlay::Open;

extern "C" {

int32_t CreateCanvas() {
  return zqcore::NoThrow("CreateCanvas", 1, [] {
    if (!overlay::HaveGui("CreateCanvas")) return 1;
    if (overlay::Close(Open().canvas)) {
      // The windows under the old canvas paint themselves again before the copy.
      QApplication::processEvents();
      plat::Sleep(50);
      QApplication::processEvents();
    }
    const QRect r = overlay::OverlayRect();
    Open().canvas = new overlay::OverlayWindow(overlay::OverlayWindow::Canvas, r, overlay::ScreenCopy(r));
    overlay::Show(Open().canvas);
    return 1;
  });
}

int32_t DeleteCanvas() {
  return zqcore::NoThrow("DeleteCanvas", 0, [] { return overlay::Close(Open().canvas); });
}

int32_t CanvasEnabled() { return Open().canvas ? 1 : 0; }

int32_t CreateWhiteboard() {
  return zqcore::NoThrow("CreateWhiteboard", 1, [] {
    if (!overlay::HaveGui("CreateWhiteboard")) return 1;
    overlay::Close(Open().whiteboard);
    const QRect r = overlay::OverlayRect();
    Open().whiteboard = new overlay::OverlayWindow(overlay::OverlayWindow::Whiteboard, r, QImage());
    overlay::Show(Open().whiteboard);
    return 1;
  });
}

int32_t DeleteWhiteboard() {
  return zqcore::NoThrow("DeleteWhiteboard", 0, [] { return overlay::Close(Open().whiteboard); });
}

int32_t WhiteboardEnabled() { return Open().whiteboard ? 1 : 0; }

int32_t SetPenAttr(int32_t width, uint32_t colour) {
  return zqcore::NoThrow("SetPenAttr", 1, [&] {
    TraceMessage("SetPenAttr: width=%d color=%d", width, static_cast<int>(colour));
    overlay::OverlayState& s = overlay::TheOverlayState();
    s.penWidth = width;
    s.colour = colour;
    for (overlay::OverlayWindow* w : {Open().canvas.data(), Open().whiteboard.data()})
      if (w) w->RefreshPalette();
    return 1;
  });
}

}  // extern "C"
