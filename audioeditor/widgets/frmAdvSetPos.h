#pragma once
// The position dialog: a time inside the current slide typed as h:mm:ss.t
// or stepped field by field (the arrows and the scroll bar), and Set seeks
// the player there (raised to the 64 ms grid).  Modeless; the main window
// closes it when the slide or its length changes.
#include <QLabel>
#include <QScrollBar>
#include <array>
#include <functional>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

// What the dialog asks of the main window.
struct SetPosHost {
  std::function<int32_t()> slideStart, slideEnd, playerPos;
  std::function<bool()> isPage, seeking, playing;
  std::function<void()> pause;
  std::function<void(int32_t)> seekTo;
};

class frmAdvSetPos : public ui::Form {
 public:
  explicit frmAdvSetPos(SetPosHost host);
  ~frmAdvSetPos() override;
  void cmdSet_Click();
  void ResetTxtTime();
  // The fields read as an absolute time, raised to the 64 ms grid.
  int32_t Target() const;

  std::array<ui::TextBox*, 4> txtTime{};
  ui::CommandButton cmdSet;
  QScrollBar VScroll;
  ui::Timer tmrSetFocus;

 protected:
  void Form_Load() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int IndexOf(QObject* o) const;
  static QString Formatted(int index, int value);
  void FieldChanged(int index);
  void ScrollChanged();
  void Reformat(int index);

  SetPosHost host_;
  QWidget panel_;
  std::array<int, 4> fieldMax{9, 59, 59, 9};
  int focusIndex = -1;
  QString prevText;
  int prevSelStart = 0;
  bool bUpdating = false;
  bool bResetting = false;
};
