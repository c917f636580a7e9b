#include "recording/area/frmRecRgn.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <string>

#include "appbase/capture_monitor.h"
#include "appbase/display_modes.h"
#include "appbase/language.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/controls.h"
#include "plat/ui/dialogs.h"
#include "recording/area/area_state.h"
#include "recording/area/frmAreaSetting.h"

namespace {

constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR

QRect ToQRect(const area::Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

int32_t StoredValue(const char* key) {
  return area::ParseBoxValue(plat::SettingsStore::Read("configure", key, "0")).value_or(0);
}

// One red element of the ring; pointer events go to the frame.
class Handle : public QWidget {
 public:
  Handle(frmRecRgn* frame, int index, bool exitButton) : QWidget(frame), frame_(frame), index_(index), exit_(exitButton) {
    ui::SetBackColor(this, kRed);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 0, 0));
    p.setPen(QPen(Qt::white, 2));
    if (exit_) {  // a white cross
      p.drawLine(6, 5, width() - 7, height() - 6);
      p.drawLine(width() - 7, 5, 6, height() - 6);
    } else if (index_ == area::kMoveButton) {  // a white four-way arrow
      const int c = width() / 2;
      p.drawLine(c, 3, c, height() - 4);
      p.drawLine(3, c, width() - 4, c);
      p.drawLine(c, 3, c - 3, 6), p.drawLine(c, 3, c + 3, 6);
      p.drawLine(c, height() - 4, c - 3, height() - 7), p.drawLine(c, height() - 4, c + 3, height() - 7);
      p.drawLine(3, c, 6, c - 3), p.drawLine(3, c, 6, c + 3);
      p.drawLine(width() - 4, c, width() - 7, c - 3), p.drawLine(width() - 4, c, width() - 7, c + 3);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!exit_) frame_->HandleDown(index_, e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!exit_) frame_->HandleMove(index_, e->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (exit_) {
      if (rect().contains(e->position().toPoint())) frame_->ExitClick();
    } else {
      frame_->HandleUp();
    }
  }
  void focusInEvent(QFocusEvent* e) override {
    frame_->CheckScreenChange();
    QWidget::focusInEvent(e);
  }

 private:
  frmRecRgn* frame_;
  int index_;
  bool exit_;
};

const Qt::CursorShape kCursors[area::kHandleCount] = {
    Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
    Qt::SizeHorCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeAllCursor};

}  // namespace

frmRecRgn::frmRecRgn() : Form("frmRecRgn") {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  ui::SetBackColor(this, kRed);
  setAutoFillBackground(true);
  for (int i = 0; i < area::kHandleCount; ++i) {
    picOutline[i] = new Handle(this, i, false);
    picOutline[i]->setObjectName(QString("picOutline%1").arg(i));
    picOutline[i]->setCursor(kCursors[i]);
  }
  picExit = new Handle(this, -1, true);
  picExit->setObjectName("picExit");
  picExit->setCursor(Qt::ForbiddenCursor);
}

frmRecRgn::~frmRecRgn() = default;

area::Rect frmRecRgn::Monitor() const {
  const auto info = modGlobal::GetMonitorInfo(modGlobal::CaptureMonitor);
  if (!info) return area::Rect{0, 0, MonitorW(), MonitorH()};  // origin 0, 0
  return area::Rect{info->rect.left, info->rect.top, info->rect.right, info->rect.bottom};
}
int32_t frmRecRgn::MonitorW() const { return modGlobal::GetMonitorWidth(modGlobal::CaptureMonitor, 0); }
int32_t frmRecRgn::MonitorH() const { return modGlobal::GetMonitorHeight(modGlobal::CaptureMonitor, 0); }

int32_t frmRecRgn::RecLeft() const { return Monitor().left + frame_.left + 3; }
int32_t frmRecRgn::RecTop() const { return Monitor().top + frame_.top + 3; }
int32_t frmRecRgn::RecRight() const { return Monitor().left + frame_.left + frame_.width - 4; }
int32_t frmRecRgn::RecBottom() const { return Monitor().top + frame_.top + frame_.height - 4; }

void frmRecRgn::Form_Load() {
  modGlobal::RegionFrameLoaded = true;
  dragging_ = locked_ = false;
  const area::Rect mon = Monitor();
  frame_ = area::InitialFrame(StoredValue("recLeft"), StoredValue("recTop"), StoredValue("recWidth"),
                              StoredValue("recHeight"), mon);
  for (int i = 0; i < area::kHandleCount; ++i) savedCursors_[i] = picOutline[i]->cursor().shape();
  knownW_ = knownH_ = 0;
  knownMonitor_ = 0;
  ResetScreenPos();
  ArrangeFrame();
  Changed();
}

void frmRecRgn::Form_Unload(bool&) {
  plat::SettingsStore::Write("configure", "recLeft", std::to_string(RecLeft()));
  plat::SettingsStore::Write("configure", "recTop", std::to_string(RecTop()));
  plat::SettingsStore::Write("configure", "recWidth", std::to_string(RecWidth()));
  plat::SettingsStore::Write("configure", "recHeight", std::to_string(RecHeight()));
  modGlobal::RegionFrameLoaded = false;
}

void frmRecRgn::ResetScreenPos() {
  const area::Rect mon = Monitor();
  setGeometry(mon.left, mon.top, mon.right - mon.left + 3, mon.bottom - mon.top + 3);
}

void frmRecRgn::ArrangeFrame() {
  const area::Layout lay = area::ArrangeFrame(frame_);
  for (int i = 0; i <= area::kHandleCount; ++i) {
    QWidget* w = i < area::kHandleCount ? picOutline[i] : picExit;
    w->setGeometry(ToQRect(lay.elements[i]));
  }
  picOutline[area::kMoveButton]->setVisible(!locked_);
  picExit->setVisible(!locked_);
  QRegion ring = QRegion(ToQRect(lay.outer)).subtracted(QRegion(ToQRect(lay.inner)));
  if (!locked_) {
    ring += QRegion(ToQRect(lay.elements[area::kMoveButton]));
    ring += QRegion(ToQRect(lay.elements[area::kHandleCount]));
  }
  setMask(ring);
  update();
}

void frmRecRgn::Changed() {
  modGlobal::RecRegion = {RecLeft(), RecTop(), RecRight(), RecBottom(), RecWidth(), RecHeight()};
  if (modGlobal::AreaDialogOpen) AreaSettingForm().UpdateAreaInfo();
}

void frmRecRgn::EnterRecMode() {
  for (QWidget* h : picOutline) h->setCursor(Qt::ArrowCursor);
  locked_ = true;
  dragging_ = false;
  ArrangeFrame();
}

void frmRecRgn::LeaveRecMode() {
  for (int i = 0; i < area::kHandleCount; ++i) picOutline[i]->setCursor(savedCursors_[i]);
  locked_ = false;
  ArrangeFrame();
}

bool frmRecRgn::SetWndRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const auto f = area::FitFrameToWindow({left, top, right, bottom}, MonitorW(), MonitorH());
  if (!f) return false;
  frame_ = *f;
  if (isVisible()) raise();
  ArrangeFrame();
  Changed();
  return true;
}

bool frmRecRgn::SetRecCoord(int32_t x, int32_t y) {
  const area::Moved m = area::MoveFrame(frame_, x, y, Monitor());
  if (m.frame == frame_ && !m.clamped) return true;
  if (m.clamped)
    ui::MsgBox(modLanguage::GetLangText("frmAreaSetting", "msgRangechanged",
                                        "The entered value is out of scope of screen area."),
               ui::vbOKOnly, modLanguage::kProductName);
  frame_ = m.frame;
  ArrangeFrame();
  Changed();
  return true;
}

bool frmRecRgn::SetRecSize(int32_t width, int32_t height, bool force) {
  if (!force && int64_t{width} + 6 == frame_.width && int64_t{height} + 6 == frame_.height) return true;
  frame_ = area::ResizeFrame(frame_, width, height, MonitorW(), MonitorH());
  ArrangeFrame();
  Changed();
  return true;
}

void frmRecRgn::HandleDown(int index, QPoint screen) {
  CheckScreenChange();
  if (locked_) return;
  (void)index;
  dragging_ = true;
  dragPoint_ = screen;
  dragStart_ = frame_;
}

void frmRecRgn::HandleMove(int index, QPoint screen) {
  if (!dragging_) return;
  const area::Box n = area::DragFrame(index, dragStart_, frame_, screen.x() - dragPoint_.x(),
                                      screen.y() - dragPoint_.y(), MonitorW(), MonitorH());
  if (n == frame_) return;
  frame_ = n;
  ArrangeFrame();
  repaint();
  Changed();
}

void frmRecRgn::HandleUp() { dragging_ = false; }

void frmRecRgn::ExitClick() {
  if (modGlobal::AreaDialogOpen) {
    AreaSettingForm().optFullScreen.SetValue(true);
  } else {
    modGlobal::CaptureMode = 0;
    Hide();
  }
}

void frmRecRgn::focusInEvent(QFocusEvent* e) {
  CheckScreenChange();
  Form::focusInEvent(e);
}

void frmRecRgn::CheckScreenChange() {
  const int32_t w = MonitorW(), h = MonitorH();
  if (knownW_ == 0 && knownH_ == 0) {
    knownW_ = w, knownH_ = h, knownMonitor_ = modGlobal::CaptureMonitor;
    return;
  }
  if (w == knownW_ && h == knownH_ && knownMonitor_ == modGlobal::CaptureMonitor) return;
  knownW_ = w, knownH_ = h, knownMonitor_ = modGlobal::CaptureMonitor;
  ResetScreenPos();
  SetRecSize(RecWidth(), RecHeight(), true);
}

frmRecRgn& RecRgnForm() {
  static frmRecRgn* f = new frmRecRgn;  // lives as long as the program
  return *f;
}
