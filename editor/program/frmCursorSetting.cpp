#include "editor/program/frmCursorSetting.h"

#include "appbase/language.h"

namespace {
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmCursorSetting", key, def); }
}  // namespace

frmCursorSetting::frmCursorSetting(QWidget* owner)
    : Form("frmCursorSetting", owner),
      chkDefaultCursor(this, "chkDefaultCursor"),
      btnChangeCursorPic(this, "btnChangeCursorPic"),
      btnResetCursorPic(this, "btnResetCursorPic") {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  chkDefaultCursor.OnClick = [this] {
    // The copy of the main window's value at load is no click.
    if (Loading) return;
    UpdateButtons();
    if (host.picPenIcon_Click) host.picPenIcon_Click();
  };
  btnChangeCursorPic.OnClick = [this] {
    if (host.btnChangeCursorPic_Click) host.btnChangeCursorPic_Click();
  };
  btnResetCursorPic.OnClick = [this] {
    if (host.ResetCursorPic) host.ResetCursorPic();
  };
}

void frmCursorSetting::UpdateButtons() {
  const bool on = chkDefaultCursor.Value() == 1;
  btnChangeCursorPic.setEnabled(on);
  btnResetCursorPic.setEnabled(on);
}

void frmCursorSetting::Form_Load() {
  Loading = true;
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmCursorSetting", "Cursor Setting"));
  chkDefaultCursor.SetCaption(Lang("chkDefaultCursor", "Use Default Cursor"));
  btnChangeCursorPic.SetCaption(Lang("btnChangeCursorPic", "Change Cursor Picture"));
  btnResetCursorPic.SetCaption(Lang("btnResetCursorPic", "Reset Cursor Picture"));
  // Design 3390 x 1995 twips: three rows, 16 px in from the edges.
  int w = 194;
  for (QWidget* c : std::initializer_list<QWidget*>{&chkDefaultCursor, &btnChangeCursorPic, &btnResetCursorPic})
    w = std::max(w, c->sizeHint().width() + 4);
  const int hc = std::max(chkDefaultCursor.sizeHint().height(), 25);
  const int hb = std::max(btnChangeCursorPic.sizeHint().height(), 24);
  chkDefaultCursor.setGeometry(16, 16, w, hc);
  btnChangeCursorPic.setGeometry(16, 16 + hc + 15, w, hb);
  btnResetCursorPic.setGeometry(16, 16 + hc + 15 + hb + 8, w, hb);
  setFixedSize(w + 32, 16 + hc + 15 + 2 * hb + 8 + 16);
  chkDefaultCursor.SetValue(host.EditorValue ? host.EditorValue() : 0);
  UpdateButtons();
  Loading = false;
}
