#include "recording/options/frmProjectPath.h"

#include <filesystem>

#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace recorder {
namespace {

bool EndsWithQvm(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".qvm";
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(a, ea);
  const auto cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

bool SelectSaveAsPath(const std::string& currentProjectPath, std::string& path) {
  ui::FileDialogOptions opts;
  opts.title = modLanguage::GetLangText("frmMainBar", "msgSaveAsTitle");
  opts.filter = modLanguage::GetLangText("frmMainBar", "msgSaveAsFilter");
  opts.overwritePrompt = false;  // the dialog asks itself
  const bool chosen = ui::ShowSave(opts);
  // The dialog may have changed the current folder.
  std::error_code ec;
  std::filesystem::current_path(plat::ProgramFolder(), ec);
  if (!chosen || opts.fileName.empty()) return false;
  const std::string named = EndsWithQvm(opts.fileName) ? opts.fileName : opts.fileName + ".qvm";
  // The open project's own file, also when typed without its extension or
  // through another path to it, is never the target of a save.
  if (SameFile(named, currentProjectPath)) {
    ui::MsgBox(modLanguage::GetLangText("frmMainBar", "msgSaveAsCurrentProject"));
    return false;
  }
  path = named;
  return true;
}

frmProjectPath::frmProjectPath(std::string currentProjectPath)
    : ui::Form("frmProjectPath"), current_(std::move(currentProjectPath)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::Tool);
  resize(421, 238);
  auto label = [this](const char* name, int y, int w) {
    auto* l = new ui::Label(this, name, "UniLabel");
    l->setGeometry(16, y, w, 16);
    return l;
  };
  auto button = [this](const char* name, int x, int y) {
    auto* b = new ui::CommandButton(this, name, "UniButton");
    b->setGeometry(x, y, 65, 25);
    return b;
  };
  lProjectPath = label("lProjectPath", 16, 390);
  lCurProjectPath = label("lCurProjectPath", 40, 390);
  cmdChangeProjectPath = button("cmdChangeProjectPath", 16, 64);
  lDefaultProjectFolder = label("lDefaultProjectFolder", 104, 390);
  lCurDefaultProjectFolder = label("lCurDefaultProjectFolder", 128, 390);
  // Paths, shown as they are: an "&" in them is no access key.
  lCurProjectPath->SetUseMnemonic(false);
  lCurDefaultProjectFolder->SetUseMnemonic(false);
  cmdChangeDefaultProjectPath = button("cmdChangeDefaultProjectPath", 16, 152);
  cmdSave = button("cmdSave", 272, 200);
  cmdCancel = button("cmdCancel", 344, 200);
  SelectSaveAs = [this](std::string& path) { return SelectSaveAsPath(current_, path); };
  cmdChangeProjectPath->OnClick = [this] { cmdChangeProjectPath_Click(); };
  cmdChangeDefaultProjectPath->OnClick = [this] { cmdChangeDefaultProjectPath_Click(); };
  cmdSave->OnClick = [this] { cmdSave_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
}

void frmProjectPath::Form_Load() {
  modLanguage::LoadFormLang(this);
  const std::string browse = modLanguage::GetLangText("frmProjectPath", "cmdBrowser", "Browse");
  cmdChangeProjectPath->SetCaption(browse);
  cmdChangeDefaultProjectPath->SetCaption(browse);
  lCurProjectPath->SetCaption(current_);
  lCurDefaultProjectFolder->SetCaption(modGlobal::GetDefaultProjectPath());
  DialogResult = 2;
  NewProjectPath.clear();
  NewDefaultProjectFolder.clear();
}

void frmProjectPath::cmdChangeProjectPath_Click() {
  std::string path;
  if (!SelectSaveAs(path)) return;
  std::error_code ec;
  if (std::filesystem::exists(path, ec) &&
      ui::MsgBox(modLanguage::GetLangText("frmMainBar", "msgSaveAsOverwrite"), ui::vbOKCancel) == ui::vbCancel)
    return;
  lCurProjectPath->SetCaption(path);
}

void frmProjectPath::cmdChangeDefaultProjectPath_Click() {
  std::string folder;
  if (ui::BrowseForFolder(modLanguage::GetLangText("frmProjectPath", "lBrowser"), folder) && !folder.empty())
    lCurDefaultProjectFolder->SetCaption(folder);
}

void frmProjectPath::cmdSave_Click() {
  DialogResult = 1;
  if (lCurProjectPath->Caption() != current_) NewProjectPath = lCurProjectPath->Caption();
  if (lCurDefaultProjectFolder->Caption() != modGlobal::GetDefaultProjectPath())
    NewDefaultProjectFolder = lCurDefaultProjectFolder->Caption();
  Unload();
}

void frmProjectPath::cmdCancel_Click() {
  DialogResult = 2;
  Unload();
}

}  // namespace recorder
