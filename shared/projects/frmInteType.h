#pragma once
// The index point types dialog: named keyword texts that the collected
// points dialog puts into its filter with one choice, kept in the user's
// "inteIndex_type.xml" (the program folder's copy is the default).
#include <string>
#include <vector>

#include "plat/ui/controls.h"
#include "plat/ui/form.h"

// The file's bytes for the types; entry 0 ("(None)") is never written.
std::string InteTypeXml(const std::vector<std::string>& names, const std::vector<std::string>& keywords);

class frmInteType : public ui::Form {
 public:
  explicit frmInteType(QWidget* owner = nullptr);

  // False after a message titled "WriteInteType" when the file could not be
  // written.
  bool WriteInteType(const std::string& dstFile);
  // Where the types are read from and written to.
  static std::string TypesFileToRead();
  static std::string TypesFileToWrite();

  ui::Label lType;
  ui::ComboBox cmbType;
  ui::CommandButton cmdAdd;
  ui::CommandButton cmdRemove;
  ui::Label lKeywords;
  ui::TextBox txtKeywords;
  ui::Label lTip;
  ui::CommandButton cmdOK;
  ui::CommandButton cmdCancel;

  const std::vector<std::string>& TypeNames() const { return typeNames; }
  const std::vector<std::string>& TypeKeywords() const { return typeKeywords; }

 protected:
  void Form_Load() override;

 private:
  void cmbType_Click();
  void txtKeywords_Change();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdOK_Click();
  void FillAndChoose();

  std::vector<std::string> typeNames;
  std::vector<std::string> typeKeywords;
};
