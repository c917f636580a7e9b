#include "recorder/auto_hide.h"

#include <QCursor>
#include <QGuiApplication>

#include "plat/ui/app.h"
#include "recorder/frmEditTitle.h"
#include "recorder/frmMainBar.h"
#include "recording/recorder_state.h"

namespace recorder {
namespace {

constexpr int kStepPx = 5;
constexpr int kStripPx = 3;
constexpr int kClickSlackPx = 30;
constexpr int kAwayTicks = 4;  // the fifth check away slides out

frmToolbarIndicator* g_indicator = nullptr;

}  // namespace

QPoint CurrentCursorPosition() { return CursorPosition ? CursorPosition() : QCursor::pos(); }

// The bar -----------------------------------------------------------------

void frmMainBar::HideMainBar() {
  // Where the bar is shown now is the top edge it comes back to.
  if (!tmrCheckCursor.Enabled() && !tmrFadeIn.Enabled() && !tmrFadeOut.Enabled()) HomeTopPx = frameGeometry().y();
  OutsideTicks = 0;
  HoverTicks = 0;
  move(frameGeometry().x(), HomeTopPx - height() - ui::TwipsToPixelsY(50));
  tmrCheckCursor.SetEnabled(true);
}

void frmMainBar::FadeIn() {
  tmrFadeOut.SetEnabled(false);
  tmrFadeIn.SetEnabled(true);
}

bool frmMainBar::IsCursorOnBar(int x, int y) const {
  const QRect g = frameGeometry();
  return g.x() <= x && x <= g.x() + width() && g.y() <= y && y <= g.y() + height();
}

void frmMainBar::tmrCheckCursor_Timer() {
  if (!modGlobal::HideBarWhileRecording) return;
  const QPoint c = CurrentCursorPosition();
  if (c.y() == HomeTopPx) {
    // Resting on the top edge never counts as away.
    tmrFadeOut.SetEnabled(false);
    tmrFadeIn.SetEnabled(true);
    return;
  }
  if (IsCursorOnBar(c.x(), c.y())) {
    OutsideTicks = 0;
    return;
  }
  if (++OutsideTicks > kAwayTicks) {
    tmrFadeIn.SetEnabled(false);
    tmrFadeOut.SetEnabled(true);
  }
}

void frmMainBar::tmrFadeIn_Timer() {
  const int top = frameGeometry().y();
  if (top >= HomeTopPx) {
    move(frameGeometry().x(), HomeTopPx);
    tmrFadeIn.SetEnabled(false);
    return;
  }
  if (modGlobal::IndicatorWhileRecording && HasToolbarIndicator()) {
    frmToolbarIndicator& strip = ToolbarIndicator();
    strip.Place(strip.frameGeometry().x(), strip.frameGeometry().y(), strip.width(), 0);
  }
  move(frameGeometry().x(), std::min(HomeTopPx, top + kStepPx));
}

void frmMainBar::tmrFadeOut_Timer() {
  const int top = frameGeometry().y();
  if (top < HomeTopPx - height()) {
    tmrFadeOut.SetEnabled(false);
    if (modGlobal::IndicatorWhileRecording && HasToolbarIndicator())
      ToolbarIndicator().Place(frameGeometry().x(), HomeTopPx, width(), kStripPx);
    return;
  }
  move(frameGeometry().x(), top - kStepPx);
}

// The strip ---------------------------------------------------------------

frmToolbarIndicator::frmToolbarIndicator() : ui::Form("frmToolbarIndicator") {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 0, 0));
  setPalette(pal);
  g_indicator = this;
}

frmToolbarIndicator::~frmToolbarIndicator() {
  if (g_indicator == this) g_indicator = nullptr;
}

void frmToolbarIndicator::Place(int left, int top, int width, int height) {
  // A window cannot be 0 px high; a collapsed strip keeps its place with no
  // visible height left.
  setMinimumSize(0, 0);
  setGeometry(left, top, std::max(1, width), std::max(1, height));
  setWindowOpacity(height > 0 ? 1.0 : 0.0);
  collapsed_ = height <= 0;
}

void frmToolbarIndicator::Form_Load() {
  MsTracer = std::make_unique<CTracer>();
  MsTracer->OnSystemMouseLeftDown = [this] { MsTracer_OnSystemMouseLeftDown(); };
  if (QGuiApplication::platformName() != "offscreen") MsTracer->StartMouseTracing(hWnd());
}

void frmToolbarIndicator::Form_Unload(bool&) {
  if (MsTracer) MsTracer->StopMouseTracing();
}

void frmToolbarIndicator::MsTracer_OnSystemMouseLeftDown() {
  if (!isVisible()) return;
  const QPoint c = CurrentCursorPosition();
  const QRect g = frameGeometry();
  const int h = collapsed_ ? 0 : height();
  // The strip is hard to hit: clicks up to 30 px below it count too.
  if (g.x() <= c.x() && c.x() <= g.x() + width() && g.y() <= c.y() && c.y() <= g.y() + h + kClickSlackPx)
    if (OnRecall) OnRecall();
}

frmToolbarIndicator& ToolbarIndicator() {
  if (!g_indicator) new frmToolbarIndicator();
  return *g_indicator;
}

bool HasToolbarIndicator() { return g_indicator != nullptr; }

void RegisterBarForms() {
  recorderForms::frmEditTitle = ShowEditTitle;
  recorderForms::ShowToolbarIndicator = [](int left, int width) {
    frmMainBar* bar = TheBar();
    frmToolbarIndicator& strip = ToolbarIndicator();
    strip.OnRecall = [] {
      if (frmMainBar* b = TheBar()) b->FadeIn();
    };
    strip.Place(left, bar ? bar->HomeTopPx : 0, width, kStripPx);
    strip.Show(false);
  };
}

}  // namespace recorder
