#include "export/frmPublish.h"

#include <QTimer>

#include "appbase/common_text.h"
#include "appbase/language.h"
#include "export/modPublish.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace {

std::string T(const char* key, const std::string& def) { return modLanguage::GetLangText("frmPublish", key, def); }

}  // namespace

frmPublish::frmPublish(const appbase::ProjectSession& session)
    : Form("frmPublish"),
      lStatus(this, "lStatus", "Label"),
      cmdExit(this, "cmdExit", "CommandButton"),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetCaption("Publish");
  cmdExit.SetCaption("Close");
  lStatus.SetUseMnemonic(false);
  lStatus.setWordWrap(true);
  setFixedSize(480, 110);
  lStatus.setGeometry(12, 10, 456, 52);
  cmdExit.setGeometry(372, 72, 96, 28);
  cmdExit.OnClick = [this] { Unload(); };
}

void frmPublish::Form_Load() {
  done_ = false;
  cmdExit.setEnabled(false);
  modLanguage::LoadFormLang(this);
  std::string caption = T("frmPublish", "Publish %s");
  const size_t at = caption.find("%s");
  if (at != std::string::npos) caption.replace(at, 2, modPublish::PublishKind);
  SetCaption(caption);
  QTimer::singleShot(100, this, [this] { Pack(); });
}

void frmPublish::Pack() {
  if (!IsLoaded()) return;
  lStatus.SetCaption(T("msgZipping", "Packing the project ..."));
  ui::DoEvents();
  auto pump = [] { ui::DoEvents(); };
  const modPublish::Outcome r = modPublish::PublishKind == "Zip" ? modPublish::PublishZip(session_, pump)
                                                                 : modPublish::PublishScorm(session_, pump);
  if (r.ok()) {
    std::string text = T("msgZipped", "The package is ready: %s");
    modGlobal::ReplaceAll(text, "%s", r.archive);
    lStatus.SetCaption(text);
  } else {
    lStatus.SetCaption("");
    ui::MsgBox(r.errorTitle == "Zip Files" ? r.error + ", " + r.archive : r.error, ui::vbOKOnly, r.errorTitle);
  }
  done_ = true;
  cmdExit.setEnabled(true);
}

void frmPublish::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode == 27) {
    if (cmdExit.isEnabled()) Unload();
    handled = true;
  }
}

void frmPublish::Form_QueryUnload(bool& cancel, ui::UnloadMode) {
  // Packing runs to its end.
  if (!cmdExit.isEnabled()) cancel = true;
}

void frmPublish::Form_Unload(bool& cancel) {
  (void)cancel;
  modPublish::RemoveStaging();
}
