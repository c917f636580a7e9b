// The main window's cursor option and cursor picture: the cursor
// dialog opened from lCursorSetting, the picture
// chooser and the picture's copy that the next save takes into the project.
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "editor/program/frmCursorSetting.h"
#include "editor/program/frmEditor.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

void frmEditor::picPenIcon_Click() {
  // Setting the value from code runs the box's own click handler.
  chkDefaultCursor.SetValue(chkDefaultCursor.Value() == 1 ? 0 : 1);
}

void frmEditor::lCursorSetting_Click() {
  frmCursorSetting dialog(this);
  dialog.host.EditorValue = [this] { return chkDefaultCursor.Value(); };
  dialog.host.picPenIcon_Click = [this] { picPenIcon_Click(); };
  dialog.host.btnChangeCursorPic_Click = [this] { btnChangeCursorPic_Click(); };
  dialog.host.ResetCursorPic = [this] { SetCursorPicture(DefaultCursorPicture()); };
  dialog.Load();
  dialog.Show(true);
}

std::string frmEditor::DefaultCursorPicture() {
  return plat::PathJoin(plat::PathJoin(plat::PathJoin(plat::PathJoin(plat::ProgramFolder(), "template"), "default"),
                                       "icons"),
                        "cursor.gif");
}

void frmEditor::btnChangeCursorPic_Click() {
  if (!m_bInitDone) return;
  ui::FileDialogOptions d;
  d.fileName.clear();
  d.filter = "Quorvel Cursor (*.gif)|*.gif";
  d.title = "Select a cursor file";
  const bool chosen = ui::ShowOpen(d);
  SetCursorPicture(chosen ? d.fileName : std::string());
}

void frmEditor::SetCursorPicture(const std::string& path) {
  // A cancelled choice or a missing picture changes nothing.
  if (path.empty() || !plat::IsFile(path)) return;
  const std::string copy = plat::PathJoin(session_.Folder(), "tmpCursorPic.gif");
  if (!modGlobal::CopyFileTo(path, copy)) return;
  m_strCursorPic = path;
  if (zqplayer) {
    zqplayer->LoadCursorFile(copy);
    zqplayer->put_RealCursor(0);
  }
  SetToolbar();
}
