#include "recorder/frmAbstract.h"

#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/ui/dialogs.h"

namespace recorder {
namespace {

constexpr int kEsc = 27;

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

frmAbstract::frmAbstract(const appbase::ProjectSession& session)
    : ui::Form("frmAbstract"),
      lTitle(this, "lTitle", "UniLabel"),
      lAuthor(this, "lAuthor", "UniLabel"),
      lManager(this, "lManager", "UniLabel"),
      lCompany(this, "lCompany", "UniLabel"),
      lCategory(this, "lCategory", "UniLabel"),
      lKeywords(this, "lKeywords", "UniLabel"),
      lComments(this, "lComments", "UniLabel"),
      txtTitle(this, "txtTitle", "UniText"),
      txtAuthor(this, "txtAuthor", "UniText"),
      txtManager(this, "txtManager", "UniText"),
      txtCompany(this, "txtCompany", "UniText"),
      txtCategory(this, "txtCategory", "UniText"),
      txtKeywords(this, "txtKeywords", "UniText"),
      txtComments(this, "txtComments", "UniText"),
      cmdSave(this, "cmdSave", "UniButton"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(420, 300);
  ui::Label* labels[] = {&lTitle, &lAuthor, &lManager, &lCompany, &lCategory, &lKeywords, &lComments};
  ui::TextBox* boxes[] = {&txtTitle, &txtAuthor, &txtManager, &txtCompany, &txtCategory, &txtKeywords, &txtComments};
  for (int i = 0; i < 7; ++i) {
    labels[i]->setGeometry(12, 12 + i * 34, 100, 22);
    boxes[i]->setGeometry(116, 12 + i * 34, 292, 22);
  }
  cmdSave.setGeometry(232, 260, 82, 26);
  cmdCancel.setGeometry(326, 260, 82, 26);
  cmdSave.OnClick = [this] { cmdSave_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
}

void frmAbstract::Form_Load() {
  const CProjectFile& p = session_.Project();
  txtTitle.SetText(p.title);
  txtAuthor.SetText(p.Author);
  txtManager.SetText(p.Manager);
  txtCompany.SetText(p.company);
  txtCategory.SetText(p.Category);
  txtKeywords.SetText(p.Keywords);
  txtComments.SetText(p.Comments);
  modLanguage::LoadFormLang(this);
}

void frmAbstract::cmdSave_Click() {
  if (Trimmed(txtTitle.Text()).empty()) {
    ui::MsgBox(modLanguage::GetLangText("frmAbstract", "msgTitle", ""), ui::vbOKOnly, modLanguage::kProductName);
    txtTitle.setFocus();
    return;
  }
  // A failed save keeps the project as it was, so that nothing half-stored
  // is taken for saved later.
  CProjectFile& p = session_.Project();
  std::string* fields[] = {&p.title, &p.Author, &p.Manager, &p.company, &p.Category, &p.Keywords, &p.Comments};
  std::string before[7];
  for (int i = 0; i < 7; ++i) before[i] = *fields[i];
  p.title = txtTitle.Text();
  p.Author = txtAuthor.Text();
  p.Manager = txtManager.Text();
  p.company = txtCompany.Text();
  p.Category = txtCategory.Text();
  p.Keywords = txtKeywords.Text();
  p.Comments = txtComments.Text();
  if (!modGlobal::SaveProject(session_)) {
    for (int i = 0; i < 7; ++i) *fields[i] = before[i];
    ui::MsgBox(modLanguage::GetLangText("frmAbstract", "msgSaveFailed", "The abstract could not be saved."),
               ui::vbOKOnly, modLanguage::kProductName);
    return;
  }
  Unload();
}

void frmAbstract::Form_KeyDown(int keyCode, bool& handled) {
  if (keyCode != kEsc) return;
  handled = true;
  Unload();
}

}  // namespace recorder
