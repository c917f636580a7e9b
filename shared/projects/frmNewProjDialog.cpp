#include "shared/projects/frmNewProjDialog.h"

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/main_bar.h"
#include "appbase/recent_projects.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "plat/ui/stock_icons.h"
#include "shared/projects/folder_places.h"
#include "shared/projects/project_switch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "frmNewProjDialog";
constexpr int kKindRole = Qt::UserRole;
constexpr int kOldTextRole = Qt::UserRole + 1;
constexpr char kSpecialChars[] = "/\\:*?\"<>|";

std::string Lang(const char* key, const char* def = "") { return modLanguage::GetLangText(kSection, key, def); }

}  // namespace

BrowserList::BrowserList(ui::Form* form, const std::string& name) : QListWidget(form) {
  setObjectName(QString::fromStdString(name));
  form->AddControl(this, name, "ListView");
}

void BrowserList::keyPressEvent(QKeyEvent* e) {
  if (state() != QAbstractItemView::EditingState && OnKeyDown && OnKeyDown(e->key(), e->modifiers())) {
    e->accept();
    return;
  }
  QListWidget::keyPressEvent(e);
}

frmNewProjDialog::frmNewProjDialog()
    : Form("frmNewProjDialog"),
      lPath(this, "lPath", "UniLabel"),
      cmbPath(this, "cmbPath"),
      ToolImgList(this, "ToolImgList"),
      toolbarTop(this, "toolbarTop"),
      toolbarLeft(this, "toolbarLeft"),
      ListView1(this, "ListView1"),
      lProjName(this, "lProjName", "UniLabel"),
      txtProjName(this, "txtProjName"),
      lProjExt(this, "lProjExt", "UniLabel"),
      cmdOK(this, "cmdOK"),
      cmdCancel(this, "cmdCancel"),
      tmrInit(this, "tmrInit", 50, false),
      tmrLVSort(this, "tmrLVSort", 1, false) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  SetCaption("New Project");
  MoveTw(0, 0, 8565, 6030);
  setFixedSize(size());
  ui::MoveTw(&lPath, 90, 330, 1500, 210);
  lPath.SetCaption("Save in:");
  ui::MoveTw(&cmbPath, 1680, 285, 5055, 315);
  cmbPath.setEditable(true);
  cmbPath.setInsertPolicy(QComboBox::NoInsert);
  ui::MoveTw(&toolbarTop, 6840, 255, 1695, 330);
  // Picture buttons, named by their tool tips: four captions do not fit.
  toolbarTop.setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolbarTop.setIconSize(QSize(16, 16));
  toolbarTop.AddButton("Back", "")->setIcon(ui::StockIcon({"go-previous", "back"}));
  toolbarTop.AddButton("Up", "")->setIcon(ui::StockIcon({"go-up", "up"}));
  toolbarTop.AddButton("New", "")->setIcon(ui::StockIcon({"folder-new", "folder-new"}));
  QAction* view = toolbarTop.AddButton("View", "");
  view->setIcon(ui::StockIcon({"view-list", "view"}));
  auto* viewMenu = new QMenu(this);
  QAction* icon = viewMenu->addAction("Icon");
  icon->setObjectName("Icon");
  QAction* list = viewMenu->addAction("List");
  list->setObjectName("List");
  view->setMenu(viewMenu);
  QObject::connect(icon, &QAction::triggered, [this] { SetViewMode(0); });
  QObject::connect(list, &QAction::triggered, [this] { SetViewMode(2); });
  toolbarTop.OnButtonClick = [this](const std::string& key) {
    if (key == "Back") GoBack();
    else if (key == "Up") GoUp();
    else if (key == "New") New_Click();
    else if (key == "View") SetViewMode(viewMode_ != 0 ? 0 : 2);
  };
  ui::MoveTw(&toolbarLeft, 120, 840, 1425, 825);
  toolbarLeft.setOrientation(Qt::Vertical);
  toolbarLeft.AddButton("Desktop", "Desktop");
  toolbarLeft.AddButton("MyDocument", "My Documents");
  toolbarLeft.AddButton("MyComputer", "My Computer");
  toolbarLeft.OnButtonClick = [this](const std::string& key) { GoPlace(key); };
  ui::MoveTw(&ListView1, 1680, 720, 6735, 4215);
  ListView1.setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1.setSelectionMode(QAbstractItemView::SingleSelection);
  ui::MoveTw(&lProjName, 45, 5100, 1545, 210);
  lProjName.SetCaption("Project name:");
  ui::MoveTw(&txtProjName, 1680, 5055, 6300, 315);
  ui::MoveTw(&lProjExt, 8040, 5100, 400, 210);
  ui::MoveTw(&cmdOK, 6120, 5520, 1095, 375);
  cmdOK.SetCaption("OK");
  ui::MoveTw(&cmdCancel, 7320, 5520, 1095, 375);
  cmdCancel.SetCaption("Cancel");

  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { Unload(); };
  QObject::connect(&txtProjName, &QLineEdit::returnPressed, [this] {
    cmdOK.setFocus();
    cmdOK_Click();
  });
  QObject::connect(cmbPath.lineEdit(), &QLineEdit::returnPressed, [this] {
    cmbPath.setEditText(QString::fromStdString(plat::Trim(cmbPath.currentText().toStdString())));
    if (!cmbPath.currentText().isEmpty()) GotoComboPath();
  });
  QObject::connect(&cmbPath, QOverload<int>::of(&QComboBox::activated), [this](int) { GotoComboPath(); });
  QObject::connect(&ListView1, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { OpenSelected(); });
  QObject::connect(&ListView1, &QListWidget::itemClicked, [this](QListWidgetItem* item) {
    history_.SetCurrSelItem(ListView1.row(item) + 1, item->text().toStdString());
  });
  QObject::connect(&ListView1, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
    if (editing_ || item != ListView1.currentItem()) return;
    AfterLabelEdit(item->text().toStdString());
  });
  ListView1.OnKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
    const bool altOnly = mods == Qt::AltModifier;
    if (altOnly) {
      if (key == Qt::Key_Left) GoBack();
      else if (key == Qt::Key_Right) GoForward();
      else if (key == Qt::Key_Up) GoUp();
      else return false;
      return true;
    }
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: OpenSelected(); return true;
      case Qt::Key_Backspace: GoBack(); return true;
      case Qt::Key_F2: StartRename(); return true;
      case Qt::Key_F5: RefreshList(); return true;
      case Qt::Key_Delete: DeleteSelected(mods == Qt::ShiftModifier); return true;
      default: return false;
    }
  };
  tmrInit.OnTimer = [this] { tmrInit_Timer(); };
  tmrLVSort.OnTimer = [this] { tmrLVSort_Timer(); };
}

void frmNewProjDialog::Form_Load() {
  if (Lang("ToolbarDesktop") != "Desktop") {
    const int shift = 2 * toolbarLeft.x();
    for (QWidget* w : std::initializer_list<QWidget*>{&lPath, &cmbPath, &toolbarTop, &ListView1, &lProjName,
                                                      &txtProjName, &lProjExt, &cmdOK, &cmdCancel})
      w->move(w->x() - shift, w->y());
    setFixedSize(width() - shift, height());
  }
  modLanguage::LoadFormLang(this);
  if (!ExpCaption.empty()) SetCaption(ExpCaption);
  toolbarLeft.move((ListView1.x() - toolbarLeft.width()) / 2, toolbarLeft.y());
  myComputerText_ = Lang("ToolbarMyComputer", "My Computer");
  localDiskText_ = Lang("localDisk", "Local Disk");
  untitledText_ = Lang("UntitledProj", "Untitled Project");
  const std::string view = plat::SettingsStore::Read("configure", "listview_view", "2");
  SetViewMode(view == "0" ? 0 : 2);
  lProjExt.SetCaption(".qvm");
  txtProjName.SetText(untitledText_);
  for (const char* key : {"Back", "Up", "New", "View"})
    if (QAction* b = toolbarTop.Button(key))
      b->setToolTip(QString::fromStdString(Lang((std::string("ToolTip") + key).c_str())));
  toolbarTop.Button("Back")->setEnabled(false);
  tmrInit.SetEnabled(true);
}

void frmNewProjDialog::Form_Unload(bool& cancel) {
  (void)cancel;
  ReturnObj = nullptr;
  plat::SettingsStore::Write("configure", "listview_view", viewMode_ == 0 ? "0" : "2");
}

void frmNewProjDialog::SetViewMode(int mode) {
  viewMode_ = mode;
  ListView1.setViewMode(mode == 0 ? QListView::IconMode : QListView::ListMode);
}

void frmNewProjDialog::tmrInit_Timer() {
  tmrInit.SetEnabled(false);
  std::string start;
  for (size_t i = 0; i < modEncoder::RecentPaths.size(); ++i) {
    const std::string up = plat::FolderOf(plat::FolderOf(modEncoder::RecentPaths[i]));
    if (i == 0) start = up;
    if (up.empty() || cmbPath.findText(QString::fromStdString(up)) >= 0) continue;
    cmbPath.AddItem(up);
  }
  if (start.empty()) start = editor::DesktopFolder();
  if (!ExpInitPath.empty()) start = ExpInitPath;
  ListFolder(start);
  PushPath(start);
  txtProjName.setFocus();
}

void frmNewProjDialog::Message(const std::string& text) {
  ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName);
}

std::string frmNewProjDialog::PathNotExist(const std::string& path) {
  std::string msg = Lang("msgPathNotExist", "Folder does not exist! (\"%s\")");
  modGlobal::ReplaceAll(msg, "%s", path);
  return msg;
}

std::string frmNewProjDialog::Join(const std::string& folder, const std::string& name) const {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void frmNewProjDialog::AddListItem(const std::string& text, int kind) {
  auto* item = new QListWidgetItem(QString::fromStdString(text));
  item->setData(kKindRole, kind);
  item->setData(kOldTextRole, QString::fromStdString(text));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  editing_ = true;
  ListView1.addItem(item);
  editing_ = false;
}

bool frmNewProjDialog::ListFolder(const std::string& path) {
  auto entries = editor::ListSubfolders(path);
  if (!entries) {
    Message("Failed to access \"" + path + "\".");
    return false;
  }
  ListView1.setSortingEnabled(false);
  ListView1.clear();
  for (const editor::FolderEntry& e : *entries) AddListItem(e.name, e.link ? kLink : kFolder);
  ListView1.setSortingEnabled(true);
  ListView1.sortItems(Qt::AscendingOrder);
  ListView1.setFocus();
  return true;
}

bool frmNewProjDialog::ListDrives() {
  auto disks = editor::LocalDisks();
  if (!disks) {
    Message("Failed to access my computer!");
    return false;
  }
  ListView1.setSortingEnabled(false);
  ListView1.clear();
  for (const std::string& d : *disks) AddListItem(localDiskText_ + " (" + d + ")", kDisk);
  ListView1.setSortingEnabled(true);
  ListView1.sortItems(Qt::AscendingOrder);
  ListView1.setFocus();
  return true;
}

bool frmNewProjDialog::IsDriveRoot(const std::string& path) const {
  std::error_code ec;
  const std::string abs = fs::absolute(path, ec).lexically_normal().string();
  if (abs == "/") return true;
  auto disks = editor::LocalDisks();
  if (!disks) return false;
  for (const std::string& d : *disks)
    if (plat::StripTrailingSeparator(abs) == d) return true;
  return false;
}

void frmNewProjDialog::ShowPath(const std::string& path) {
  currentShown_ = path;
  cmbPath.setEditText(QString::fromStdString(path));
}

void frmNewProjDialog::PushPath(const std::string& path, int selIdx, const std::string& selName) {
  history_.SetCurrPath(path);
  if (selIdx > 0) history_.SetCurrSelItem(selIdx, selName);
  ShowPath(path);
}

void frmNewProjDialog::SelectIndex(int index1) {
  ListView1.setCurrentRow(index1 - 1);
  if (QListWidgetItem* item = ListView1.item(index1 - 1)) item->setSelected(true);
}

void frmNewProjDialog::RestoreSelection(bool compareText) {
  const int idx = history_.GetCurrSelIdx();
  if (idx < 1 || idx > ListView1.count()) return;
  if (compareText && ListView1.item(idx - 1)->text().toStdString() != history_.GetCurrSelName()) return;
  SelectIndex(idx);
}

std::vector<std::string> frmNewProjDialog::Entries() const {
  std::vector<std::string> out;
  for (int i = 0; i < ListView1.count(); ++i) out.push_back(ListView1.item(i)->text().toStdString());
  return out;
}

std::string frmNewProjDialog::SelectedText() const {
  const auto items = ListView1.selectedItems();
  return items.empty() ? "" : items.front()->text().toStdString();
}

void frmNewProjDialog::OpenSelected() {
  const auto items = ListView1.selectedItems();
  if (items.empty()) return;
  QListWidgetItem* item = items.front();
  const std::string text = item->text().toStdString();
  const std::string current = history_.GetCurrPath();
  std::string target;
  switch (item->data(kKindRole).toInt()) {
    case kLink: {
      std::error_code ec;
      target = fs::canonical(Join(current, text), ec).string();
      break;
    }
    case kDisk: {
      target = text;
      const std::string prefix = localDiskText_ + " (";
      if (target.rfind(prefix, 0) == 0) target = target.substr(prefix.size());
      if (!target.empty() && target.back() == ')') target.pop_back();
      break;
    }
    default: target = IsDriveRoot(current) ? current + (current.back() == '/' ? "" : "/") + text : Join(current, text);
  }
  if (!plat::IsFolder(target)) {
    Message(PathNotExist(target));
    return;
  }
  if (!ListFolder(target)) return;
  PushPath(target);
  ListView1.clearSelection();
  toolbarTop.Button("Back")->setEnabled(true);
}

void frmNewProjDialog::GoBack() {
  if (!history_.HasPrev()) return;
  const std::string prev = history_.GetPrevPath();
  if (prev != myComputerText_) {
    if (!plat::IsFolder(prev)) {
      Message(PathNotExist(prev));
      return;
    }
    if (!ListFolder(prev)) return;
  } else if (!ListDrives()) {
    return;
  }
  history_.GotoPrev();
  ShowPath(history_.GetCurrPath());
  RestoreSelection(true);
  if (!history_.HasPrev()) toolbarTop.Button("Back")->setEnabled(false);
}

void frmNewProjDialog::GoForward() {
  if (!history_.HasNext()) return;
  const std::string next = history_.GetNextPath();
  if (next != myComputerText_) {
    if (!plat::IsFolder(next)) {
      Message(PathNotExist(next));
      return;
    }
    if (!ListFolder(next)) return;
  } else if (!ListDrives()) {
    return;
  }
  history_.GotoNext();
  ShowPath(history_.GetCurrPath());
  RestoreSelection(false);
  toolbarTop.Button("Back")->setEnabled(true);
}

void frmNewProjDialog::GoUp() {
  const std::string current = history_.GetCurrPath();
  if (current == myComputerText_) return;
  std::string target;
  if (IsDriveRoot(current)) {
    if (!ListDrives()) return;
    const std::string drive = plat::StripTrailingSeparator(current).empty() ? "/" : plat::StripTrailingSeparator(current);
    for (int i = 0; i < ListView1.count(); ++i) {
      if (ListView1.item(i)->text().toStdString().find("(" + drive + ")") != std::string::npos) {
        SelectIndex(i + 1);
        break;
      }
    }
    target = myComputerText_;
  } else {
    target = plat::FolderOf(plat::StripTrailingSeparator(current));
    if (target.empty()) return;
    const std::string left = plat::FileNameOf(plat::StripTrailingSeparator(current));
    if (!plat::IsFolder(target)) {
      Message(PathNotExist(target));
      while (!target.empty() && target != "/" && !plat::IsFolder(target)) target = plat::FolderOf(target);
      if (!plat::IsFolder(target)) return;
    }
    if (!ListFolder(target)) return;
    for (int i = 0; i < ListView1.count(); ++i) {
      if (ListView1.item(i)->text().toStdString() == left) {
        SelectIndex(i + 1);
        break;
      }
    }
  }
  const std::string sel = SelectedText();
  PushPath(target, sel.empty() ? 0 : ListView1.currentRow() + 1, sel);
  toolbarTop.Button("Back")->setEnabled(true);
}

void frmNewProjDialog::GoPlace(const std::string& key) {
  std::string path;
  if (key == "Desktop") path = editor::DesktopFolder();
  else if (key == "MyDocument") path = plat::DocumentsFolder();
  if (key == "MyComputer") {
    if (!ListDrives()) return;
    path = myComputerText_;
  } else if (!ListFolder(path)) {
    return;
  }
  PushPath(path);
  toolbarTop.Button("Back")->setEnabled(true);
}

void frmNewProjDialog::GotoComboPath() {
  const std::string text = cmbPath.currentText().toStdString();
  if (!plat::IsFolder(text)) {
    Message(PathNotExist(text));
    return;
  }
  std::error_code ec;
  const std::string abs = plat::StripTrailingSeparator(fs::absolute(text, ec).lexically_normal().string());
  const std::string path = abs.empty() ? "/" : abs;
  if (!ListFolder(path)) return;
  PushPath(path);
  toolbarTop.Button("Back")->setEnabled(true);
}

void frmNewProjDialog::RefreshList() {
  const std::string current = history_.GetCurrPath();
  const bool ok = current == myComputerText_ ? ListDrives() : ListFolder(current);
  if (!ok) return;
  RestoreSelection(true);
  if (cmbPath.currentText().toStdString() != current) ShowPath(current);
}

void frmNewProjDialog::New_Click() {
  const std::string current = history_.GetCurrPath();
  if (current == myComputerText_ || !plat::IsFolder(current)) {
    ui::MsgBox("A folder cannot be made here.", ui::vbOKOnly, "New_Click");
    return;
  }
  const std::string base = Lang("NewFolder", "New Folder");
  std::string name = base;
  for (int n = 2; fs::exists(Join(current, name)); ++n) name = base + " (" + std::to_string(n) + ")";
  std::error_code ec;
  if (!fs::create_directory(Join(current, name), ec) || ec) {
    ui::MsgBox(ec ? ec.message() : "The folder could not be made.", ui::vbOKOnly, "New_Click");
    return;
  }
  ListView1.setSortingEnabled(false);
  AddListItem(name, kFolder);
  SelectIndex(ListView1.count());
  ListView1.setFocus();
  PendingRename = true;
  tmrLVSort.SetEnabled(true);
}

void frmNewProjDialog::tmrLVSort_Timer() {
  tmrLVSort.SetEnabled(false);
  ListView1.setSortingEnabled(true);
  ListView1.sortItems(Qt::AscendingOrder);
  if (!PendingRename) return;
  PendingRename = false;
  const std::string sel = SelectedText();
  if (!sel.empty()) history_.SetCurrSelItem(ListView1.currentRow() + 1, sel);
  StartRename();
}

void frmNewProjDialog::StartRename() {
  QListWidgetItem* item = ListView1.currentItem();
  if (!item || !item->isSelected()) return;
  ListView1.editItem(item);
}

void frmNewProjDialog::AfterLabelEdit(const std::string& newTextRaw) {
  QListWidgetItem* item = ListView1.currentItem();
  if (!item) return;
  const std::string oldText = item->data(kOldTextRole).toString().toStdString();
  const std::string newText = plat::Trim(newTextRaw);
  auto keepOld = [&] {
    editing_ = true;
    item->setText(QString::fromStdString(oldText));
    editing_ = false;
  };
  if (newText.empty() || newText == oldText) {
    keepOld();
    return;
  }
  const std::string current = history_.GetCurrPath();
  std::error_code ec;
  // A name that is already taken is refused, never replaced.
  if (newText.find('/') != std::string::npos || fs::exists(fs::symlink_status(Join(current, newText), ec)))
    ec = std::make_error_code(std::errc::file_exists);
  else
    fs::rename(Join(current, oldText), Join(current, newText), ec);
  if (ec) {
    ui::MsgBox(ec.message(), ui::vbOKOnly, "AfterLabelEdit");
    keepOld();
    return;
  }
  editing_ = true;
  item->setText(QString::fromStdString(newText));
  item->setData(kOldTextRole, QString::fromStdString(newText));
  editing_ = false;
  history_.SetCurrSelItem(ListView1.row(item) + 1, newText);
  tmrLVSort.SetEnabled(true);
}

void frmNewProjDialog::DeleteSelected(bool shift) {
  QListWidgetItem* item = ListView1.currentItem();
  if (!item || !item->isSelected() || item->data(kKindRole).toInt() == kDisk) return;
  const std::string path = Join(history_.GetCurrPath(), item->text().toStdString());
  const std::string question = shift ? "Delete \"" + path + "\" for good?" : "Move \"" + path + "\" to the trash?";
  if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion, modLanguage::kProductName) != ui::vbYes) return;
  bool done = false;
  if (shift) {
    std::error_code ec;
    // A link is removed itself, never what it leads to.
    if (fs::is_symlink(fs::symlink_status(path, ec))) done = fs::remove(path, ec);
    else done = fs::remove_all(path, ec) > 0 && !ec;
  } else {
    done = editor::MoveToTrash(path);
  }
  if (done) delete ListView1.takeItem(ListView1.row(item));
}

void frmNewProjDialog::cmdOK_Click() {
  const std::string current = history_.GetCurrPath();
  const std::string name = txtProjName.Text();
  if (current == myComputerText_) {
    Message(Lang("msgChooseAnotherPath", "You can't create a project here. Please choose another location."));
    return;
  }
  if (name.empty()) {
    Message(Lang("msgNoProjName", "Please enter the project file name!"));
    txtProjName.setFocus();
    return;
  }
  if (name.find_first_of(kSpecialChars) != std::string::npos) {
    Message(Lang("msgSpecialChar", "A file name cannot contain any of the following characters:") +
            "\n\t\\ / : * ? \" < > |");
    txtProjName.setFocus();
    return;
  }
  if (!plat::IsFolder(current)) {
    Message(Lang("msgNoFolder"));
    return;
  }
  std::string path = Join(current, name);
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".qvm") != 0) path += ".qvm";
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) {
    Message(Lang("msgExist") + "\n(\"" + path + "\")");
    txtProjName.setFocus();
    return;
  }
  if (ReturnObj) {
    ReturnObj->SetText(path);
    Unload();
    return;
  }
  openProj(path);
}

void frmNewProjDialog::openProj(const std::string& path) {
  cmdOK.setEnabled(false);
  const bool app = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (app) QApplication::setOverrideCursor(Qt::WaitCursor);
  const modInit::SwitchResult r = modInit::SwitchToProject(path, true, true);
  if (app) QApplication::restoreOverrideCursor();
  if (r.opened) {
    modEncoder::AddRecentProject(modGlobal::MediaFile);
    Unload();
    MainBar().show();
    return;
  }
  cmdOK.setEnabled(true);
  if (!r.error.empty()) ui::MsgBox(r.error, ui::vbOKOnly, "frmNewProjDialog.openProj()");
}
