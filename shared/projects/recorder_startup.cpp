#include "shared/projects/recorder_startup.h"

#include <filesystem>

#include "appbase/bindings/hook_library.h"
#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_helpers.h"
#include "plat/base/dynlib.h"
#include "plat/base/paths.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/editor_globals.h"
#include "shared/projects/frmNewProject.h"
#include "shared/projects/recent_documents.h"
#include "shared/projects/single_instance.h"

namespace modStartup {
namespace {

constexpr const char* kToken = "tokens\\Brivanta";
constexpr const char* kTitle = "Quorvel";
constexpr int32_t kChecked = 9999;
constexpr int32_t kHookModeNormal = 1;

bool g_announced = false;  // this process wrote "initializing"

bool ProbeHookLibrary(plat::WindowId window) {
  const bindings::HookLibrary& hook = bindings::HookLib();
  auto* install = hook.InstallMessageHook;
  auto* uninstall = hook.UnInstallMessageHook;
  if (!install || !uninstall) return false;
  if (install(window, kHookModeNormal) != 1) return false;
  uninstall();
  return true;
}

void End(frmNewProject& form) { form.Unload(); }

}  // namespace

void WriteHeartbeat() {
  plat::SettingsStore::Write(kToken, "touchtime", std::to_string(modGlobal::GetTickCount31()));
}

void ResetInitializingToken() {
  // Another program's start screen must not reset a recorder that is still
  // at its own.
  if (!g_announced) return;
  g_announced = false;
  if (plat::SettingsStore::Read(kToken, "project", "") != "initializing") return;
  plat::SettingsStore::Write(kToken, "project", "");
  plat::SettingsStore::Write(kToken, "touchtime", "0");
}

bool GetCommandLineProject(frmNewProject& form) {
  if (modGlobal::CmdLineChecked == kChecked) return false;
  modGlobal::CmdLineChecked = kChecked;
  std::string arg = modGlobal::GetCommandArg(1);
  if (arg == "-d") arg = modGlobal::GetCommandArg(2);
  // A name from a shell is a file of its current folder; the dialogs may
  // change the working directory later.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(arg, ec);
  if (!arg.empty() && !ec) arg = full.lexically_normal().string();
  const size_t dot = arg.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : arg.substr(dot + 1);
  if (ext == "qvm") {
    modGlobal::MediaFile = arg;
    modGlobal::MediaFolder = plat::FolderOf(arg);
    return true;
  }
  if (ext == "zqp") {
    const std::string upgraded = form.UpgradeOldProject(arg);
    if (upgraded.empty()) return false;
    modGlobal::MediaFile = upgraded;
    modGlobal::MediaFolder = plat::FolderOf(upgraded);
    return true;
  }
  return false;
}

bool RecorderStartup(frmNewProject& form) {
  const std::string first = modGlobal::GetCommandArg(1);
  const std::string second = modGlobal::GetCommandArg(2);
  if (first == "-regpath" && !second.empty()) {
    modShell::AddToRecentDocuments(second, kTitle);
    End(form);
    return false;
  }
  if (modShell::PrevInstance(kTitle)) {
    ui::MsgBox(modLanguage::GetLangText("frmNewProject", "msgStartErr",
                                        std::string("Can not start another ") + kTitle +
                                            " since there is another instance running."),
               ui::vbOKOnly, kTitle);
    End(form);
    return false;
  }
  if (plat::SettingsStore::Read("tokens\\PowerPoint", "recording", "0") == "1" &&
      modGlobal::IsAppRunning("PowerPoint")) {
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "reEntryWin"), ui::vbOKOnly, kTitle);
    End(form);
    return false;
  }
  const bool hooked = TryMessageHook ? TryMessageHook(form.hWnd()) : ProbeHookLibrary(form.hWnd());
  if (!hooked) {
    ui::MsgBox(modLanguage::GetLangText("frmCommon", "reEntryWin"), ui::vbOKOnly, kTitle);
    End(form);
    return false;
  }
  if (GetCommandLineProject(form)) {
    form.openProj(modGlobal::MediaFile, true);
    return false;
  }
  plat::SettingsStore::Write(kToken, "project", "initializing");
  WriteHeartbeat();
  g_announced = true;
  form.tmrTouch.SetEnabled(true);
  return true;
}

}  // namespace modStartup
