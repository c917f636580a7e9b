#include "editor/program/frmTrimSetting.h"

#include "appbase/language.h"

namespace {
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmTrimSetting", key, def); }
}  // namespace

frmTrimSetting::frmTrimSetting(QWidget* owner)
    : Form("frmTrimSetting", owner),
      cmdTrimBegin(this, "cmdTrimBegin"),
      cmdTrimEnd(this, "cmdTrimEnd"),
      cmdRemoveSegment(this, "cmdRemoveSegment"),
      cmdClose(this, "cmdClose") {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  cmdTrimBegin.OnClick = [this] { After(AddTrimBegin); };
  cmdTrimEnd.OnClick = [this] { After(AddTrimEnd); };
  cmdRemoveSegment.OnClick = [this] { After(RemoveTrimSegment); };
  cmdClose.OnClick = [this] { Unload(); };
}

void frmTrimSetting::After(const std::function<void()>& step) {
  if (step) step();
  cmdRemoveSegment.setEnabled(CanRemoveSegment && CanRemoveSegment());
}

void frmTrimSetting::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmTrimSetting", "Trim"));
  cmdTrimBegin.SetCaption(Lang("cmdTrimBegin", "Mark Begin"));
  cmdTrimEnd.SetCaption(Lang("cmdTrimEnd", "Mark End"));
  cmdRemoveSegment.SetCaption(Lang("cmdRemoveSegment", "Remove Piece"));
  cmdClose.SetCaption(Lang("cmdClose", "Close"));
  cmdRemoveSegment.setEnabled(false);
  int x = 8;
  for (ui::CommandButton* b : {&cmdTrimBegin, &cmdTrimEnd, &cmdRemoveSegment, &cmdClose}) {
    const int w = std::max(b->sizeHint().width(), 90);
    b->setGeometry(x, 8, w, b->sizeHint().height());
    x += w + 6;
  }
  setFixedSize(x + 2, cmdClose.sizeHint().height() + 16);
}

void frmTrimSetting::Form_Unload(bool& cancel) {
  (void)cancel;
  if (OnTrimSettingClose) OnTrimSettingClose();
}
