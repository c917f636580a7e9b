#include "recorder/frmEditTitle.h"

#include <QScreen>

#include "appbase/language.h"
#include "appbase/project_file.h"
#include "plat/settings/settings_store.h"
#include "recording/recorder_state.h"

namespace recorder {
namespace {

constexpr int kEnter = 13;

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

frmEditTitle::frmEditTitle(const appbase::ProjectSession& session)
    : ui::Form("frmEditTitle"),
      lNote(this, "lNote", "UniLabel"),
      txtTitle(this, "txtTitle", "UniText"),
      chkPrompt(this, "chkPrompt", "UniCheck"),
      cmdOK(this, "cmdOK", "UniButton"),
      Timer1(this, "Timer1", 100, true),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  MoveTw(0, 0, 4440, 1440);
  ui::MoveTw(&lNote, 120, 120, 3975, 255);
  ui::MoveTw(&txtTitle, 120, 480, 4215, 315);
  ui::MoveTw(&chkPrompt, 120, 840, 3015, 375);
  ui::MoveTw(&cmdOK, 3360, 960, 975, 375);
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  Timer1.OnTimer = [this] {
    Timer1.SetEnabled(false);
    txtTitle.setFocus();
  };
}

std::string frmEditTitle::LastTitle() const {
  const CProjectFile& p = session_.Project();
  return p.IndexItem.empty() ? std::string() : p.IndexItem.back().title;
}

void frmEditTitle::Form_Load() {
  // Centred on the screen the bar is on.
  if (const QScreen* s = screen()) {
    const QRect r = s->geometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
  txtTitle.SetText(LastTitle());
  Timer1.SetEnabled(true);
  modLanguage::LoadFormLang(this);
}

void frmEditTitle::Form_Unload(bool&) {
  // Every way of closing keeps the typed title; there is no cancel.
  modGlobal::EditedTitle = Trimmed(txtTitle.Text());
  if (modGlobal::EditedTitle.empty()) modGlobal::EditedTitle = LastTitle();
  plat::SettingsStore::Write("configure", "chkEditTitle", std::to_string(1 - chkPrompt.Value()));
}

void frmEditTitle::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != kEnter) return;
  handled = true;
  cmdOK_Click();
}

void ShowEditTitle(const appbase::ProjectSession& session) {
  modGlobal::EditedTitle.clear();
  if (session.Project().IndexItem.empty()) return;
  frmEditTitle window(session);
  window.Show(true);
}

}  // namespace recorder
