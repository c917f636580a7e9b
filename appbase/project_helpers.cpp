#include "appbase/project_helpers.h"

#include <sys/stat.h>
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_index.h"
#include "appbase/xml_utils.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "plat/proc/process.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"

namespace modGlobal {
namespace {

}  // namespace

uint32_t GetTickCount31() { return plat::GetTickCount31(); }

int32_t TickDiff(int32_t a, int32_t b) {
  int64_t d = int64_t{b} - a;
  if (b < a) d += 0x7FFFFFFF;
  return static_cast<int32_t>(d);
}

bool IsAppRunning(std::string_view programWord) {
  std::string text = plat::SettingsStore::Read("tokens\\" + std::string(programWord), "touchtime", "0");
  std::optional<double> v = ParseNumber(text);
  // A heartbeat that is no 31-bit tick count is no sign of life.
  if (!v || *v < 0 || *v > 0x7FFFFFFF || *v != static_cast<double>(static_cast<int64_t>(*v))) return false;
  return TickDiff(static_cast<int32_t>(*v), static_cast<int32_t>(GetTickCount31())) < 60000;
}

bool MakeTempFolder(std::string& name) {
  std::string temp = plat::TempFolder();
  if (!plat::IsFolder(temp)) RecreateFolder(temp);
  // A name of its own, so that two programs never share one folder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string unique = plat::MakeOwnedFolder(temp, name + ".");
    if (!unique.empty()) {
      name = unique;
      return true;
    }
  }
  name = plat::PathJoin(temp, name);
  std::string msg = modLanguage::GetLangText("frmCommon", "msgPermissionDeny", "Cannot create the folder \"%s\".");
  ReplaceAll(msg, "%s", name);
  ui::MsgBox(msg, ui::vbOKOnly, modLanguage::kProductName);
  return false;
}

bool ReplaceFolder(std::string_view source, std::string_view target) {
  if (!RemoveFolder(target)) return false;
  return std::rename(std::string(source).c_str(), std::string(target).c_str()) == 0;
}

std::string GetMyDocumentsPath() { return plat::DocumentsFolder(); }

std::string GetDefaultProjectPath() {
  std::string p = plat::SettingsStore::Read("configure", "defaultProjectPath", "");
  if (!p.empty() && plat::IsFolder(p)) return p;
  return plat::PathJoin(GetMyDocumentsPath(), "Quorvel");
}

bool CheckMediaSizeLimit(int64_t addBytes) {
  struct stat st {};
  if (MediaFile.empty() || ::stat(MediaFile.c_str(), &st) != 0) return true;
  auto isEmpty = bindings::CoreLib().IsEmptyProject;
  if (isEmpty && isEmpty(MediaFile.c_str()) != 0) return true;
  if (static_cast<int64_t>(st.st_size) + addBytes <= kMaxMediaSize) return true;
  char size[32];
  std::snprintf(size, sizeof size, "%.2f", static_cast<double>(st.st_size) / 1073741824.0);
  std::string s = size;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  std::string msg = modLanguage::GetLangText(
      "frmMainBar", "msgMaxZqSize", "The project file is %s GB and cannot grow any further. Please start a new project.");
  ReplaceAll(msg, "%s", s);
  ui::MsgBox(msg, ui::vbOKOnly, modLanguage::kProductName);
  return false;
}

namespace {

enum class OldMediaForm { kUnreadable, kOlderLayout, kCurrentLayout };

OldMediaForm OldMediaFormOf(const std::string& media) {
  std::FILE* f = std::fopen(media.c_str(), "rb");
  if (!f) return OldMediaForm::kUnreadable;
  char magic[4] = {};
  const bool whole = std::fread(magic, 1, sizeof magic, f) == sizeof magic;
  std::fclose(f);
  const std::string_view m(magic, sizeof magic);
  if (whole && (m == "QV5M" || m == "QV6M" || m == "QV7M")) return OldMediaForm::kOlderLayout;
  return OldMediaForm::kCurrentLayout;
}

}  // namespace

bool UnlockOldProjectMedia(std::string_view folder) {
  std::string version = modZqpXml::GetXmlRootAttr(plat::PathJoin(folder, "project.zqp"));
  if (version.empty() || (version[0] != '6' && version[0] != '7')) return true;
  std::string media = plat::PathJoin(folder, "media.zq");
  // Media still in an older edition's own layout has no lock word: the
  // current-edition lock rule would misread it as locked.
  const OldMediaForm form = OldMediaFormOf(media);
  if (form == OldMediaForm::kOlderLayout) return true;
  auto state = bindings::CoreLib().GetECTState;
  int32_t locked = form == OldMediaForm::kUnreadable || !state ? -1 : state(media.c_str());
  if (locked == -1) {
    ui::MsgBox("Failed to get encryption state! (open file error)", ui::vbOKOnly, modLanguage::kProductName);
    return false;
  }
  if (locked != 1) return true;
  plat::Process unlock;
  plat::StartOptions opts;
  opts.workDir = plat::ProgramFolder();
  if (unlock.Start({plat::PathJoin(plat::ProgramFolder(), "zqECT"), std::string(folder)}, opts)) {
    while (unlock.ExitCode() == plat::kStillActive) {
      plat::Sleep(100);
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
  }
  return state(media.c_str()) != 1;
}

QWidget* FindLoadedForm(std::string_view name) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (plat::EqualsNoCase(w->objectName().toStdString(), name)) return w;
  return nullptr;
}

bool IsFormLoaded(std::string_view name) { return FindLoadedForm(name) != nullptr; }

}  // namespace modGlobal
