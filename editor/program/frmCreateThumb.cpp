#include "editor/program/frmCreateThumb.h"

#include <QScreen>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "editor/program/tool_rules.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"

namespace {
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmCreateThumb", key, def); }
}  // namespace

frmCreateThumb::frmCreateThumb(const appbase::ProjectSession& session, QWidget* owner, int32_t duration,
                               int32_t stallMs, const bindings::CoreLibrary& core)
    : Form("frmCreateThumb", owner),
      lThumb(this, "lThumb"),
      ProgressBar(this, "ProgressBar"),
      Timer1(this, "Timer1", 100, false),
      Timer2(this, "Timer2", 100, false),
      session_(session),
      m_core(core),
      m_nDuration(duration),
      m_nStallMs(stallMs) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  ProgressBar.SetRange(0, 100);
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer2.OnTimer = [this] { Timer2_Timer(); };
}

void frmCreateThumb::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmCreateThumb", "Creating thumbnails ..."));
  lThumb.SetCaption(Lang("lThumb", "Creating thumbnails ..."));
  const int lh = QFontMetrics(font()).height() + 4;
  lThumb.setGeometry(12, 10, 276, lh);
  ProgressBar.setGeometry(12, 14 + lh, 276, 18);
  setFixedSize(300, 14 + lh + 18 + 12);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  ProgressBar.SetValue(0);
  Timer1.SetEnabled(true);
}

void frmCreateThumb::Timer1_Timer() {
  Timer1.SetEnabled(false);
  const std::string list = plat::PathJoin(session_.Folder(), "thumblist.txt");
  if (!m_core.ThumbCreate2 || !m_core.ThumbTime ||
      m_core.ThumbCreate2(session_.MediaFile().c_str(), list.c_str(), "thumbnails", 120, 90) == 0) {
    Unload();
    return;
  }
  m_nMovedAt = plat::GetTickCount64();
  Timer2.SetEnabled(true);
}

void frmCreateThumb::Timer2_Timer() {
  const int32_t t = m_core.ThumbTime ? m_core.ThumbTime() : 0;
  if (t == -1) {
    Timer2.SetEnabled(false);
    ProgressBar.SetValue(100);
    m_bCompleted = true;
    Unload();
    return;
  }
  const uint64_t now = plat::GetTickCount64();
  if (t != m_nLastTime) {
    m_nLastTime = t;
    m_nMovedAt = now;
  } else if (now - m_nMovedAt > static_cast<uint64_t>(m_nStallMs)) {
    // The library has stopped moving: it is stopped and the window goes.
    Timer2.SetEnabled(false);
    if (m_core.ThumbStop) m_core.ThumbStop();
    Unload();
    return;
  }
  if (const auto pct = toolRules::ThumbPercent(t, m_nDuration)) {
    lThumb.SetCaption(Lang("lThumb", "Creating thumbnails ...") + " " + std::to_string(*pct) + "%");
    ProgressBar.SetValue(*pct);
  }
}
