#pragma once
// The one service behind message boxes, common file and folder dialogs,
// pop-up menus and modal forms, so that tests can answer them by script.
#include <functional>
#include <string>

#include "plat/base/export.h"

class QMenu;

namespace ui {

class Form;

// Button sets and icons of MsgBox.
enum : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton2 = 256,
};
// Results of MsgBox.
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct FileDialogOptions {
  std::string title;
  // "Description|*.ext;*.ext2|All files|*.*"
  std::string filter;
  int filterIndex = 1;  // 1-based, written back
  std::string initDir;
  std::string fileName;  // proposed name in, chosen path out
  std::string defaultExt;
  bool overwritePrompt = true;
};

enum class DialogKind { MessageBox, OpenFile, SaveFile, Folder, ModalForm, PopupMenu, InputBox };

struct DialogRequest {
  DialogKind kind = DialogKind::MessageBox;
  std::string title;
  std::string text;  // message, or the folder dialog's prompt
  int buttons = 0;
  const FileDialogOptions* file = nullptr;
  Form* form = nullptr;   // ModalForm: the form now showing (act on it)
  QMenu* menu = nullptr;  // PopupMenu
};

struct DialogAnswer {
  int result = 0;    // MessageBox: vbOK...; ignored otherwise
  // chosen file or folder, the name of the menu item, or the input box's
  // text; empty = cancelled
  std::string path;
};

using DialogScript = std::function<DialogAnswer(const DialogRequest&)>;

// With a script set, no dialog is shown: the script answers.  For a modal
// form the script is called once the form shows and acts on it (presses a
// button).  An empty script restores the real dialogs.
BRV_EXPORT void SetDialogScript(DialogScript script);
BRV_EXPORT bool HasDialogScript();

// The program's title, the caption of a message box that names none ("" until
// a program sets it).
BRV_EXPORT void SetProgramTitle(const std::string& title);
BRV_EXPORT const std::string& ProgramTitle();

BRV_EXPORT int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = "");
// The text typed into a one-line input box; "" when cancelled.
BRV_EXPORT std::string InputBox(const std::string& prompt, const std::string& title);
BRV_EXPORT bool ShowOpen(FileDialogOptions& opts);
BRV_EXPORT bool ShowSave(FileDialogOptions& opts);
BRV_EXPORT bool BrowseForFolder(const std::string& prompt, std::string& folder);
// Shows the menu at the mouse pointer and runs the chosen item; false when
// nothing was chosen.
BRV_EXPORT bool PopupMenu(QMenu* menu);

// Called by Form when it starts a modal loop.
void NotifyModalForm(Form* form);

}  // namespace ui
