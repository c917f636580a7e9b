#pragma once
// The save-as dialog: the project file's path and the default folder of
// new projects, chosen and handed back; the caller moves and stores.
#include <functional>
#include <string>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

namespace recorder {

// The bar's save-as choice: a save-file dialog whose answer becomes a path
// ending in ".qvm"; false when nothing usable was chosen (also the current
// project's own path, after its message).
bool SelectSaveAsPath(const std::string& currentProjectPath, std::string& path);

class frmProjectPath : public ui::Form {
 public:
  // currentProjectPath: the open project file.
  explicit frmProjectPath(std::string currentProjectPath);

  void cmdChangeProjectPath_Click();
  void cmdChangeDefaultProjectPath_Click();
  void cmdSave_Click();
  void cmdCancel_Click();

  // Read by the caller after the dialog closed.
  int32_t DialogResult = 2;
  std::string NewProjectPath;
  std::string NewDefaultProjectFolder;

  // The bar's save-as choice; SelectSaveAsPath unless the bar sets its own.
  std::function<bool(std::string& path)> SelectSaveAs;

  ui::Label *lProjectPath, *lCurProjectPath, *lDefaultProjectFolder, *lCurDefaultProjectFolder;
  ui::CommandButton *cmdChangeProjectPath, *cmdChangeDefaultProjectPath, *cmdSave, *cmdCancel;

 protected:
  void Form_Load() override;

 private:
  std::string current_;
};

}  // namespace recorder
