#pragma once
// The topics dialog of the import: lists the index of the project named by
// the job's ExtractSrcMedia, lets the user choose topics and leaves only the
// chosen ones in its ExtractIndex.  Modal; its temporary folder goes when it closes.
#include <QTableWidget>

#include <string>

#include "editor/extract/modExtract.h"
#include "plat/ui/controls.h"
#include "plat/ui/form.h"

// Set by frmImport: the user accepted the chosen topics.
namespace modEditorState {
inline bool bImportAccepted = false;
}

class frmImport : public ui::Form {
 public:
  // The topics are read into job, which outlives the dialog.
  explicit frmImport(modExtract::ExtractJob& job, QWidget* owner = nullptr);

  ui::Label lTips;
  QTableWidget List;
  ui::Label lInfo;
  ui::CommandButton cmdImport;
  ui::CommandButton cmdExit;

  void UpdateImportInfo();

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;

 private:
  void cmdImport_Click();

  modExtract::ExtractJob& job_;
  std::string m_strInfoTemplate;
  std::string m_strTmpFolder;
};
