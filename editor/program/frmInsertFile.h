#pragma once
// The attachment page dialog: the title, the note and the files of an
// attachment page ("file.xml" and the "files" folder of one page folder).
// Files come from the Browse button or are dropped from the file manager;
// OK copies them into the page's "files" folder and writes "file.xml".
// Nothing is ever written outside the page folder.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <string>
#include <vector>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"
#include "plat/xml/xml_document.h"

namespace basOpenFile {
// Element 0 the folder (with a trailing "/"), then the chosen names; empty
// when nothing was chosen.  With a dialog script the answer's path holds
// the chosen paths, one per line.
std::vector<std::string> OpeFileDialog(QWidget* owner, const std::string& title, bool multiSelect);
}  // namespace basOpenFile

// The headings of a "file.xml" from the dialog's texts; false when an
// element is missing.
bool SetFileListHeadings(plat::XmlDocument& doc);

class frmInsertFile : public ui::Form {
 public:
  explicit frmInsertFile(QWidget* owner);

  // Shared with the main window: the page folder (cleared when the dialog
  // ends without rows), the title in and out, and the result.
  std::string FolderPath;
  std::string Title;
  bool ResultOK = false;

  // Adds one file row; false (after its message) when it cannot be added.
  bool Add2Grid(const std::string& path);
  // Several paths as dropped: none is added when one is a folder.
  void DropPaths(const std::vector<std::string>& paths);
  void cmdBrowse_Click();
  void cmdEdit_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void DeleteSelectedRow();

  enum Column { kID = 0, kFileName, kDiscription, kFileSize, kFilePath, kColumns };

  ui::Label lTitle, lNote, lTip;
  QLineEdit txtTitle;
  QPlainTextEdit txtNote;
  QTableWidget Grid;
  class DropLabel;
  DropLabel* DropArea;
  ui::CommandButton cmdBrowse, cmdEdit, cmdOK, cmdCancel;

 protected:
  void Form_Load() override;
  void Form_Unload(bool& cancel) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupGrid();
  void LoadList();
  void Renumber();
  void SetEditEnabled();
  std::string Cell(int row, int col) const;
  void SetCell(int row, int col, const std::string& text, bool editable = false);
  void AppendListed(pugi::xml_node list, int row, const std::string& name);
};
