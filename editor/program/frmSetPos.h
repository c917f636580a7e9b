#pragma once
// The set-time dialog: a position inside the current index
// item typed as h:mm:ss.t, counted from the item's start, and a jump of the
// player there.  Modeless; the main window opens it from its position text
// and closes it when another item is loaded.
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <array>
#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace setPosRules {
// The value in decimal, "0" in front when below 10 and maxLength is 2.
std::string PadTimeField(int value, int maxLength);
// start + the four fields in ms, rounded to the nearest ms, then raised to
// the next multiple of 64 (RoundUp64).  Empty or
// non-number fields count as 0.
int32_t FieldsToPos(double start, const std::array<std::string, 4>& fields);
// The fields (h, m, s, tenths) of an offset of pos - start ms.
std::array<int, 4> OffsetFields(int32_t pos, double start);
}  // namespace setPosRules

class frmSetPos : public ui::Form {
 public:
  explicit frmSetPos(QWidget* owner);

  // What the dialog reads and calls of the main window.
  struct Host {
    std::function<std::string()> CurrentStart;  // CGrid.GetPos of the current row
    std::function<std::string()> CurrentEnd;    // CGrid.GetEnd of the current row
    std::function<int32_t()> PlayerPos;
    std::function<bool()> Playing;
    std::function<bool()> Seeking;  // bSeeking
    std::function<void()> cmdPlay_Click;
    std::function<void(int32_t)> zqSeekTo;
  } host;

  std::array<QLineEdit*, 4> txtTime{};
  QScrollBar VScroll;
  ui::CommandButton cmdSet;
  ui::PictureBox picBack;
  ui::Label Label1, Label2, Label3;  // ":", ":", "."

  void cmdSet_Click();
  void ResetTxtTime();
  static constexpr std::array<int, 4> kMaxLength{1, 2, 2, 1};

 protected:
  void Form_Load() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A seek disables the main window and this dialog with it; the field
  // that had the keyboard gets it back when the seek has ended.
  void changeEvent(QEvent* event) override;

 private:
  int IndexOf(QObject* o) const;
  void txtTime_Change(int i);
  // True when swallowed.
  bool txtTime_KeyDown(int i, int key);
  void txtTime_Enter(int i);
  void PadOrRefill(int i);
  void SelectAll(int i);
  void VScroll_Change();
  void SetField(int i, const std::string& text, int caret = -1);
  bool Acceptable(int i, const std::string& text) const;

  std::array<int, 4> FieldMax{9, 59, 59, 9};
  int FocusIndex = -1;
  std::string SavedText;
  int SavedSelStart = 0;
  bool bUpdating = false;
  bool bResetting = false;
  QTimer tmrSetFocus;
  int m_nLastFocus = 2;       // the field that had the keyboard last
  bool m_bOwnSeek = false;    // the seek under way is this dialog's
};
