#include "shared/projects/frmInteType.h"

#include <pugixml.hpp>

#include <sstream>

#include "appbase/language.h"
#include "plat/base/file_io.h"
#include "plat/base/install_files.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/modEditor.h"

namespace {

constexpr const char* kTypesFile = "inteIndex_type.xml";

// The name of a tag for the layout rule: its text without any "/".
std::string TagName(const std::string& text, size_t open, size_t close) {
  std::string name;
  for (size_t i = open + 1; i < close; ++i)
    if (text[i] != '/') name += text[i];
  return name;
}

// A line break between adjacent tags, except inside an empty element.
std::string LayOut(const std::string& xml) {
  std::string out;
  size_t lastOpen = std::string::npos;
  for (size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    out += c;
    if (c == '<') lastOpen = i;
    if (c != '>' || i + 1 >= xml.size() || xml[i + 1] != '<') continue;
    const size_t nextClose = xml.find('>', i + 1);
    bool together = false;
    if (lastOpen != std::string::npos && nextClose != std::string::npos) {
      const bool secondIsEnd = i + 2 < xml.size() && xml[i + 2] == '/';
      together = secondIsEnd && TagName(xml, lastOpen, i) == TagName(xml, i + 1, nextClose);
    }
    if (!together) out += "\r\n";
  }
  return out;
}

}  // namespace

std::string InteTypeXml(const std::vector<std::string>& names, const std::vector<std::string>& keywords) {
  pugi::xml_document doc;
  pugi::xml_node type = doc.append_child("inteindex").append_child("type");
  for (size_t i = 1; i < names.size(); ++i) {
    pugi::xml_node item = type.append_child("item");
    AppendXmlElement(item, "name", names[i], "");
    AppendXmlElement(item, "keywords", i < keywords.size() ? keywords[i] : "", "");
  }
  std::ostringstream raw;
  doc.save(raw, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
           pugi::encoding_utf8);
  return LayOut("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + raw.str()) + "\r\n";
}

frmInteType::frmInteType(QWidget* owner)
    : Form("frmInteType", owner),
      lType(this, "lType"),
      cmbType(this, "cmbType"),
      cmdAdd(this, "cmdAdd"),
      cmdRemove(this, "cmdRemove"),
      lKeywords(this, "lKeywords"),
      txtKeywords(this, "txtKeywords"),
      lTip(this, "lTip"),
      cmdOK(this, "cmdOK"),
      cmdCancel(this, "cmdCancel") {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
  SetCaption("Index Point Types");
  lType.SetCaption("Type:");
  cmdAdd.SetCaption("Add...");
  cmdRemove.SetCaption("Remove");
  lKeywords.SetCaption("Keywords:");
  lTip.SetCaption("Separate alternatives with commas, and words that must all occur with blanks.");
  cmdOK.SetCaption("OK");
  cmdCancel.SetCaption("Cancel");
  // About 370 by 230 pixels (twips are 15 to a pixel here).
  MoveTw(0, 0, 5550, 3450);
  setFixedSize(size());
  ui::MoveTw(&lType, 150, 180, 900, 285);
  ui::MoveTw(&cmbType, 1050, 150, 2400, 330);
  ui::MoveTw(&cmdAdd, 3540, 135, 900, 360);
  ui::MoveTw(&cmdRemove, 4500, 135, 900, 360);
  ui::MoveTw(&lKeywords, 150, 660, 5250, 285);
  ui::MoveTw(&txtKeywords, 150, 960, 5250, 900);
  lTip.setWordWrap(true);
  ui::MoveTw(&lTip, 150, 1950, 5250, 600);
  ui::MoveTw(&cmdOK, 3000, 2760, 1140, 390);
  ui::MoveTw(&cmdCancel, 4260, 2760, 1140, 390);
  txtKeywords.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  cmbType.OnClick = [this] { cmbType_Click(); };
  txtKeywords.OnChange = [this] { txtKeywords_Change(); };
  cmdAdd.OnClick = [this] { cmdAdd_Click(); };
  cmdRemove.OnClick = [this] { cmdRemove_Click(); };
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { Unload(); };
  if (owner) {
    const QRect o = owner->frameGeometry();
    move(o.center() - rect().center());
  }
}

std::string frmInteType::TypesFileToRead() { return plat::InstallFileToRead(kTypesFile); }
std::string frmInteType::TypesFileToWrite() { return plat::InstallFileToWrite(kTypesFile); }

void frmInteType::Form_Load() {
  modLanguage::LoadFormLang(this);
  modEditor::ReadInteTypes(TypesFileToRead(), typeNames, typeKeywords);
  FillAndChoose();
}

void frmInteType::FillAndChoose() {
  const auto keep = cmbType.OnClick;
  cmbType.OnClick = nullptr;
  cmbType.Clear();
  for (const std::string& n : typeNames) cmbType.AddItem(n);
  cmbType.SetListIndex(typeNames.size() > 1 ? 1 : 0);
  cmbType.OnClick = keep;
  cmbType_Click();
}

void frmInteType::cmbType_Click() {
  const int i = cmbType.ListIndex();
  const bool user = i > 0 && i < static_cast<int>(typeKeywords.size());
  txtKeywords.SetText(user ? typeKeywords[static_cast<size_t>(i)] : "");
  lKeywords.setEnabled(user);
  txtKeywords.setEnabled(user);
  cmdRemove.setEnabled(user);
}

void frmInteType::txtKeywords_Change() {
  const int i = cmbType.ListIndex();
  if (i > 0 && i < static_cast<int>(typeKeywords.size())) typeKeywords[static_cast<size_t>(i)] = txtKeywords.Text();
}

void frmInteType::cmdAdd_Click() {
  const std::string name = ui::InputBox(modLanguage::GetLangText("frmInteType", "msgEnterType"), Caption());
  if (name.empty()) return;
  typeNames.push_back(name);
  typeKeywords.emplace_back();
  cmbType.AddItem(name);
  cmbType.SetListIndex(cmbType.ListCount() - 1);
  cmbType_Click();
}

void frmInteType::cmdRemove_Click() {
  const int i = cmbType.ListIndex();
  if (i <= 0 || i >= static_cast<int>(typeNames.size())) return;
  typeNames.erase(typeNames.begin() + i);
  typeKeywords.erase(typeKeywords.begin() + i);
  FillAndChoose();
}

void frmInteType::cmdOK_Click() {
  // A failed write keeps the dialog open with the changes.
  const std::string target = TypesFileToWrite();
  if (target.empty()) {
    ui::MsgBox("The index point types cannot be stored in your configuration folder.", ui::vbOKOnly, "WriteInteType");
    return;
  }
  if (WriteInteType(target)) Unload();
}

bool frmInteType::WriteInteType(const std::string& dstFile) {
  if (plat::WriteFileAtomic(dstFile, InteTypeXml(typeNames, typeKeywords))) return true;
  ui::MsgBox("The file \"" + dstFile + "\" could not be written.", ui::vbOKOnly, "WriteInteType");
  return false;
}
