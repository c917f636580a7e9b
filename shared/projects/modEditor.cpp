#include "shared/projects/modEditor.h"
#include "shared/projects/project_backups.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/xml/xml_document.h"

namespace fs = std::filesystem;

namespace modEditor {
namespace {

constexpr const char* kFilter = "Quorvel Project (*.qvm)|*.qvm";

std::string LowerTail(const std::string& path, size_t n) {
  std::string tail = path.size() >= n ? path.substr(path.size() - n) : path;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail;
}

void Say(const char* section, const char* key) {
  ui::MsgBox(modLanguage::GetLangText(section, key), ui::vbOKOnly);
}

}  // namespace

bool IsCurrentProject(const std::string& path) {
  if (modGlobal::MediaFile.empty() || path.empty()) return false;
  std::error_code ec;
  if (fs::equivalent(path, modGlobal::MediaFile, ec)) return true;
  // Neither exists: the same text still names the same file.
  return !fs::exists(path, ec) && fs::weakly_canonical(path, ec) == fs::weakly_canonical(modGlobal::MediaFile, ec);
}

std::string SelectImportProject(ui::FileDialogOptions& dialog) {
  if (dialog.initDir.empty()) dialog.initDir = plat::FolderOf(modGlobal::MediaFile);
  dialog.fileName.clear();
  dialog.filter = kFilter;
  dialog.title = modLanguage::GetLangText("frmImport", "dlgTitle");
  const bool chosen = ui::ShowOpen(dialog);
  ui::DoEvents();
  if (!chosen || dialog.fileName.empty()) return "";
  const std::string path = dialog.fileName;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || LowerTail(path, 4) != ".qvm") {
    Say("frmImport", "msgNotProjectFile");
    return "";
  }
  if (IsCurrentProject(path)) {
    Say("frmImport", "msgCurrentProject");
    return "";
  }
  dialog.initDir = plat::FolderOf(path);
  return path;
}

std::string SelectExportProject(ui::FileDialogOptions& dialog, const std::string& startFolder) {
  dialog.initDir = startFolder;
  dialog.fileName.clear();
  dialog.filter = kFilter;
  dialog.title = modLanguage::GetLangText("frmExport", "dlgTitle", "Export As");
  if (!ui::ShowSave(dialog) || dialog.fileName.empty()) return "";
  std::string path = dialog.fileName;
  if (LowerTail(path, 4) != ".qvm") path += ".qvm";
  if (IsCurrentProject(path)) {
    Say("frmExport", "msgCurrentProject");
    return "";
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) {
    Say("frmExport", "msgProjectExist");
    return "";
  }
  return path;
}

void DeleteUnlistedFiles(const std::string& folder, const std::vector<std::string>& keep) {
  if (keep.empty()) return;
  std::error_code ec;
  std::vector<fs::path> drop;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) && !it->is_symlink(ec)) continue;
    if (std::find(keep.begin(), keep.end(), it->path().filename().string()) == keep.end()) drop.push_back(it->path());
  }
  for (const fs::path& p : drop) modGlobal::RemoveFile(p.string());
}

void EnableForms(QWidget* form, bool enabled) {
  if (form) form->setEnabled(enabled);
  if (QWidget* points = modGlobal::FindLoadedForm("frmInteIndex")) points->setEnabled(enabled);
  // One hourglass at a time, however often a seek disables the window.
  static bool busy = false;
  if (!enabled && !busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy = true;
  } else if (enabled && busy) {
    QApplication::restoreOverrideCursor();
    busy = false;
  }
}

void ReadInteTypes(const std::string& path, std::vector<std::string>& names, std::vector<std::string>& keywords) {
  names.assign(1, "(None)");
  keywords.assign(1, "");
  plat::XmlDocument doc;
  if (!doc.Load(path)) return;
  const pugi::xml_node type = doc.DocumentElement().child("type");
  if (!type) return;
  std::vector<std::string> n, k;
  for (pugi::xml_node item = type.child("item"); item; item = item.next_sibling("item")) {
    const pugi::xml_node name = item.child("name"), kw = item.child("keywords");
    if (!name || !kw) return;
    n.push_back(plat::NodeText(name));
    k.push_back(plat::NodeText(kw));
  }
  names.insert(names.end(), n.begin(), n.end());
  keywords.insert(keywords.end(), k.begin(), k.end());
}

std::string TextAfterFirstBlank(std::string_view text) {
  const size_t blank = text.find(' ');
  return std::string(blank == std::string_view::npos ? text : text.substr(blank + 1));
}

}  // namespace modEditor

void ClearFolder(const CGrid& grid) {
  const std::string& folder = modGlobal::ProjectFolder;
  if (folder.empty()) return;
  std::error_code ec;
  // An import not saved is undone: its backups go back in place.
  for (const modInit::BackupFiles& b : {modInit::WorkingFolderBackups(), modInit::BesideMediaBackups()}) {
    if (!fs::exists(b.media, ec)) continue;
    modGlobal::MoveFileTo(b.media, modGlobal::MediaFile, true);
    if (fs::exists(b.project, ec)) modGlobal::MoveFileTo(b.project, plat::PathJoin(folder, "project.zqp"), true);
  }
  std::vector<std::string> folders, thumbs;
  for (int r = 1; r <= grid.Rows(); ++r) {
    const std::string url = grid.GetUrl(r);
    if (url.empty()) {
      thumbs.push_back(grid.GetPos(r) + ".jpg");
      continue;
    }
    // A page row names its folder before the first "/"; a URL without one,
    // or with a name that leaves the working folder, names none.
    const size_t slash = url.find_first_of("/\\");
    if (slash == std::string::npos) continue;
    const std::string name = url.substr(0, slash);
    if (plat::PathInFolder(folder, name).empty()) continue;
    folders.push_back(name);
    thumbs.push_back(name + ".jpg");
  }
  std::vector<fs::path> drop;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find('.') != std::string::npos || name.rfind("html", 0) != 0) continue;
    if (!fs::is_directory(it->symlink_status(ec))) continue;
    if (std::find(folders.begin(), folders.end(), name) == folders.end()) drop.push_back(it->path());
  }
  for (const fs::path& p : drop) modGlobal::RemoveFolder(p.string());
  const std::string thumbnails = plat::PathJoin(folder, "thumbnails");
  if (fs::is_directory(thumbnails, ec)) modEditor::DeleteUnlistedFiles(thumbnails, thumbs);
}

pugi::xml_node AppendXmlElement(pugi::xml_node parent, std::string_view name, std::string_view text,
                                std::string_view attributeName) {
  pugi::xml_node e = parent.append_child(std::string(name).c_str());
  if (!attributeName.empty()) e.append_attribute(std::string(attributeName).c_str()) = "";
  if (!text.empty()) e.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
  return e;
}
