#pragma once
// The segment volume dialog: the volume in percent typed or stepped (the
// arrows and the scroll bar by 25), 0 to 9999; OK writes it to the value
// it was opened with, closing without OK leaves that value as it was.
#include <QScrollBar>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmWaveSegVol : public ui::Form {
 public:
  explicit frmWaveSegVol(int32_t& segVolPercent);
  ~frmWaveSegVol() override;
  void cmdOK_Click();

  ui::TextBox txtVolPct;
  ui::Label lPct;
  QScrollBar VScroll;
  ui::CommandButton cmdOK;
  ui::Timer tmrInit;

 protected:
  void Form_Load() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void TextChanged();
  void ScrollChanged();
  void FillFromScroll();

  int32_t& segVolPercent_;
  QString prevText_;
  int prevSelStart_ = 0;
  bool bUpdating_ = false;
};
