#include "plat/ui/dialogs.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "plat/ui/app.h"
#include "plat/ui/dialog_keys.h"
#include "plat/ui/form.h"

namespace ui {
namespace {

DialogScript g_script;
std::string g_programTitle;

// "Text|*.txt|All|*.*" -> Qt's "Text (*.txt);;All (*.*)"
QString QtFilter(const std::string& filter, int index, QString* selected) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
  return out.join(";;");
}

int FilterIndexOf(const QString& filters, const QString& chosen) {
  int i = static_cast<int>(filters.split(";;").indexOf(chosen));
  return i < 0 ? 1 : i + 1;
}

bool RunFileDialog(FileDialogOptions& opts, bool save) {
  if (g_script) {
    DialogRequest r;
    r.kind = save ? DialogKind::SaveFile : DialogKind::OpenFile;
    r.title = opts.title;
    r.file = &opts;
    DialogAnswer a = g_script(r);
    if (a.path.empty()) return false;
    opts.fileName = a.path;
    return true;
  }
  EnsureApplication();
  QString selected;
  QString filters = QtFilter(opts.filter, opts.filterIndex, &selected);
  QString start = QString::fromStdString(opts.initDir);
  if (!opts.fileName.empty()) start = start.isEmpty() ? QString::fromStdString(opts.fileName)
                                                      : start + "/" + QString::fromStdString(opts.fileName);
  QFileDialog::Options o;
  if (!opts.overwritePrompt) o |= QFileDialog::DontConfirmOverwrite;
  QString path = save ? QFileDialog::getSaveFileName(DialogOwner(), QString::fromStdString(opts.title), start, filters,
                                                     &selected, o)
                      : QFileDialog::getOpenFileName(DialogOwner(), QString::fromStdString(opts.title), start, filters,
                                                     &selected, o);
  if (path.isEmpty()) return false;
  if (save && !opts.defaultExt.empty() && QFileInfo(path).suffix().isEmpty())
    path += "." + QString::fromStdString(opts.defaultExt);
  opts.fileName = path.toStdString();
  opts.filterIndex = FilterIndexOf(filters, selected);
  return true;
}

}  // namespace

void SetDialogScript(DialogScript script) { g_script = std::move(script); }
bool HasDialogScript() { return static_cast<bool>(g_script); }

void SetProgramTitle(const std::string& title) { g_programTitle = title; }
const std::string& ProgramTitle() { return g_programTitle; }

int MsgBox(const std::string& givenPrompt, int buttons, const std::string& givenTitle) {
  const std::string& title = givenTitle.empty() ? g_programTitle : givenTitle;
  // Texts keep the Windows line break; a box shows, and reads out, a plain one.
  std::string prompt = givenPrompt;
  for (size_t at = prompt.find("\r\n"); at != std::string::npos; at = prompt.find("\r\n", at)) prompt.erase(at, 1);
  if (g_script) {
    DialogRequest r;
    r.kind = DialogKind::MessageBox;
    r.title = title;
    r.text = prompt;
    r.buttons = buttons;
    return g_script(r).result;
  }
  EnsureApplication();
  using B = QMessageBox::StandardButton;
  static const QMessageBox::StandardButtons kSets[] = {
      B::Ok,
      B::Ok | B::Cancel,
      B::Abort | B::Retry | B::Ignore,
      B::Yes | B::No | B::Cancel,
      B::Yes | B::No,
      B::Retry | B::Cancel,
  };
  const int set = buttons & 7;
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(prompt),
                  set < 6 ? kSets[set] : kSets[0]);
  switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  SetOwnerWindow(&box);
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case B::Ok: return vbOK;
    case B::Cancel: return vbCancel;
    case B::Abort: return vbAbort;
    case B::Retry: return vbRetry;
    case B::Ignore: return vbIgnore;
    case B::Yes: return vbYes;
    case B::No: return vbNo;
    default: return (set == vbOKOnly) ? vbOK : vbCancel;  // closed by the title bar
  }
}

std::string InputBox(const std::string& prompt, const std::string& title) {
  if (g_script) {
    DialogRequest r;
    r.kind = DialogKind::InputBox;
    r.title = title;
    r.text = prompt;
    return g_script(r).path;
  }
  EnsureApplication();
  bool ok = false;
  const QString text = QInputDialog::getText(DialogOwner(), QString::fromStdString(title),
                                             QString::fromStdString(prompt), QLineEdit::Normal, QString(), &ok);
  return ok ? text.toStdString() : std::string();
}

bool ShowOpen(FileDialogOptions& opts) { return RunFileDialog(opts, false); }
bool ShowSave(FileDialogOptions& opts) { return RunFileDialog(opts, true); }

bool BrowseForFolder(const std::string& prompt, std::string& folder) {
  if (g_script) {
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.text = prompt;
    DialogAnswer a = g_script(r);
    if (a.path.empty()) return false;
    folder = a.path;
    return true;
  }
  EnsureApplication();
  QString path =
      QFileDialog::getExistingDirectory(DialogOwner(), QString::fromStdString(prompt), QString::fromStdString(folder));
  if (path.isEmpty()) return false;
  folder = path.toStdString();
  return true;
}

bool PopupMenu(QMenu* menu) {
  if (!menu) return false;
  if (g_script) {
    DialogRequest r;
    r.kind = DialogKind::PopupMenu;
    r.menu = menu;
    DialogAnswer a = g_script(r);
    if (a.path.empty()) return false;
    for (QAction* act : menu->findChildren<QAction*>()) {
      if (act->objectName().toStdString() == a.path && act->isEnabled()) {
        act->trigger();
        return true;
      }
    }
    return false;
  }
  QAction* chosen = menu->exec(QCursor::pos());
  return chosen != nullptr;
}

void NotifyModalForm(Form* form) {
  if (!g_script) return;
  QPointer<Form> guard(form);
  QTimer::singleShot(0, form, [guard] {
    if (!guard || !g_script) return;
    DialogRequest r;
    r.kind = DialogKind::ModalForm;
    r.form = guard.data();
    r.title = guard->Caption();
    g_script(r);
  });
}

}  // namespace ui
