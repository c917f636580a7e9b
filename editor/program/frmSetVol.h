#pragma once
// The volume dialog: the whole recording's volume in percent (0 to 9999),
// typed or moved with the scroll bar, and handed to the player through the
// main window's seek.  Modeless; the save sets it back to 100.
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

class frmSetVol : public ui::Form {
 public:
  explicit frmSetVol(QWidget* owner);

  // What the dialog reads and calls of the main window.
  struct Host {
    std::function<bool()> Playing;
    std::function<bool()> Seeking;  // bSeeking
    std::function<int32_t()> PlayerPos;
    std::function<void()> cmdPlay_Click;
    std::function<void(int32_t)> zqSeekTo;
  } host;

  ui::CommandButton cmdSet;
  ui::PictureBox picBack;
  ui::Label lPct;
  // Inside picBack: declared after it, so that it goes first.
  QLineEdit txtVolPct;
  QScrollBar VScroll;

  void cmdSet_Click();
  // The field shows the current volume again (after a save).
  void ShowVolume();

 protected:
  void Form_Load() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void txtVolPct_Change();
  void VScroll_Change();
  void SaveField();
  void SelectAllAndFocus();

  std::string SavedText;
  int SavedSelStart = 0;
  bool bUpdating = false;
  bool bSetting = false;
  QTimer tmrInit;
};
