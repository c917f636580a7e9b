// Dragging the bar sideways by its status label; its top never moves.
#include <QEvent>
#include <QMouseEvent>

#include <cmath>

#include "appbase/display_modes.h"
#include "plat/ui/app.h"
#include "recorder/frmMainBar.h"

namespace recorder {
namespace {

class StatusDragFilter : public QObject {
 public:
  explicit StatusDragFilter(frmMainBar& bar) : QObject(&bar), bar_(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &bar_.lStatus) return false;
    auto xOf = [](QEvent* ev) {
      return ui::PixelsToTwipsX(static_cast<int>(static_cast<QMouseEvent*>(ev)->position().x()));
    };
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        bar_.lStatus_MouseDown(xOf(e));
        return false;
      case QEvent::MouseMove:
        bar_.lStatus_MouseMove(xOf(e));
        return false;
      case QEvent::MouseButtonRelease:
        bar_.lStatus_MouseUp();
        return false;
      default:
        return false;
    }
  }

 private:
  frmMainBar& bar_;
};

}  // namespace

void InstallStatusDrag(frmMainBar& bar) {
  bar.lStatus.setMouseTracking(false);
  bar.lStatus.installEventFilter(new StatusDragFilter(bar));
}

void frmMainBar::lStatus_MouseDown(int x) {
  Dragging = true;
  DragStartX = LeftTw() + x;
  DragStartLeft = LeftTw();
}

void frmMainBar::lStatus_MouseMove(int x) {
  if (!Dragging) return;
  int32_t newLeft = LeftTw() + x - DragStartX + DragStartLeft;
  const int32_t w = modGlobal::GetMonitorWidth(0, 1);
  if (newLeft < 0)
    newLeft = 0;
  else if (w - WidthTw() < newLeft)
    newLeft = w - WidthTw();
  if (newLeft != LeftTw()) MoveTw(newLeft, TopTw(), WidthTw(), HeightTw());
}

void frmMainBar::lStatus_MouseUp() { Dragging = false; }

}  // namespace recorder
