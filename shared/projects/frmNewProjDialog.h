#pragma once
// The project browser: the user picks a folder and types a name for a new
// single-file project.  Lists folders only (subfolders, links to folders,
// and the local disks in the "My Computer" view).  OK hands the path to
// ReturnObj, or creates and opens the project when ReturnObj is not set.
#include <QListWidget>

#include <functional>
#include <string>

#include "appbase/path_history.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/ui/image_list.h"
#include "plat/ui/timer_control.h"
#include "plat/ui/toolbar.h"

// The folder list with the key and edit hooks the dialog needs.
class BrowserList : public QListWidget {
 public:
  BrowserList(ui::Form* form, const std::string& name);
  // True when the key was handled.
  std::function<bool(int keyCode, Qt::KeyboardModifiers mods)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class frmNewProjDialog : public ui::Form {
 public:
  enum Kind { kFolder = 1, kLink = 2, kDisk = 3 };

  frmNewProjDialog();

  std::string ExpCaption;
  std::string ExpInitPath;
  ui::TextBox* ReturnObj = nullptr;

  ui::Label lPath;
  ui::ComboBox cmbPath;
  ui::ImageList ToolImgList;
  ui::Toolbar toolbarTop;
  ui::Toolbar toolbarLeft;
  BrowserList ListView1;
  ui::Label lProjName;
  ui::TextBox txtProjName;
  ui::Label lProjExt;
  ui::CommandButton cmdOK;
  ui::CommandButton cmdCancel;
  ui::Timer tmrInit;
  ui::Timer tmrLVSort;

  // The procedures behind the keys, toolbar buttons and list events.
  bool ListFolder(const std::string& path);
  bool ListDrives();
  void OpenSelected();
  void GoBack();
  void GoForward();
  void GoUp();
  void RefreshList();
  void GotoComboPath();
  void New_Click();
  void DeleteSelected(bool shift);
  void GoPlace(const std::string& key);
  void cmdOK_Click();
  // The end of label editing of the selected entry with newText.
  void AfterLabelEdit(const std::string& newText);
  void StartRename();

  const std::string& CurrentPath() const { return currentShown_; }
  const CPathHistory& History() const { return history_; }
  const std::string& MyComputerText() const { return myComputerText_; }
  // Entry texts in list order, and the selected entry's text ("" none).
  std::vector<std::string> Entries() const;
  std::string SelectedText() const;
  int ViewMode() const { return viewMode_; }
  void SetViewMode(int mode);

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void tmrInit_Timer();
  void tmrLVSort_Timer();
  void AddListItem(const std::string& text, int kind);
  bool IsDriveRoot(const std::string& path) const;
  void PushPath(const std::string& path, int selIdx = 0, const std::string& selName = "");
  void ShowPath(const std::string& path);
  void RestoreSelection(bool compareText);
  void SelectIndex(int index1);
  void openProj(const std::string& path);
  void Message(const std::string& text);
  std::string PathNotExist(const std::string& path);
  std::string Join(const std::string& folder, const std::string& name) const;

  CPathHistory history_;
  std::string myComputerText_, localDiskText_, untitledText_;
  std::string currentShown_;
  bool PendingRename = false;
  bool editing_ = false;
  int viewMode_ = 2;
};
