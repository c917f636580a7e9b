#include "appbase/frmExecCmd.h"

#include <sys/stat.h>

#include "appbase/child_programs.h"
#include "appbase/language.h"
#include "plat/ui/desktop_windows.h"
#include "plat/ui/dialogs.h"

namespace {

constexpr const char* kTitle = "frmExecCmd.tmrExec_Timer";

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

frmExecCmd::frmExecCmd()
    : Form("frmExecCmd"), tmrExec(this, "tmrExec", 100, false), tmrCheckExec(this, "tmrCheckExec", 100, false) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  tmrExec.OnTimer = [this] { tmrExec_Timer(); };
  tmrCheckExec.OnTimer = [this] { tmrCheckExec_Timer(); };
}

void frmExecCmd::InitCmd(const std::string& ExecFile, const std::string& Param, bool bShellExec) {
  execFile_ = ExecFile;
  param_ = Param;
  shellExec_ = bShellExec;
  args_.clear();
  haveArgs_ = false;
  modExec::ExecWindow = 0;
}

void frmExecCmd::InitCmdArgs(const std::string& ExecFile, std::vector<std::string> Args) {
  InitCmd(ExecFile, "", false);
  args_ = std::move(Args);
  haveArgs_ = true;
}

void frmExecCmd::Form_Load() {
  started_ = false;
  exitCode_ = 0;
  MoveTw(0, -1000, 1, 1);  // outside the screen
  tmrExec.SetEnabled(true);
}

void frmExecCmd::tmrExec_Timer() {
  tmrExec.SetEnabled(false);
  if (execFile_.empty()) {
    ui::MsgBox(modLanguage::GetLangText("frmExecCmd", "msgCmdEmpty", "Execution failed because command is empty!"),
               ui::vbOKOnly, kTitle);
    Unload();
    return;
  }
  const std::string failed = modLanguage::GetLangText("frmExecCmd", "msgExecFailed", "Execution failed because");
  if (!Exists(execFile_)) {
    ui::MsgBox(failed + " " + Quoted(execFile_) + " " +
                   modLanguage::GetLangText("frmExecCmd", "msgNotExist", "does not exist!"),
               ui::vbOKOnly, kTitle);
    Unload();
    return;
  }
  if (shellExec_) {
    started_ = modExec::ShellExecWait(execFile_, param_, true) != 0;
    Unload();
    return;
  }
  std::vector<std::string> argv{execFile_};
  if (haveArgs_)
    argv.insert(argv.end(), args_.begin(), args_.end());
  else
    for (std::string& a : plat::SplitCommandLine(param_)) argv.push_back(std::move(a));
  if (!process_.Start(argv, plat::StartOptions{true, {}})) {
    // A program that is there but cannot be run is a failure to report,
    // not a program that ended.
    ui::MsgBox(failed + " " + Quoted(execFile_) + " " +
                   modLanguage::GetLangText("frmExecCmd", "msgCannotStart", "could not be started!"),
               ui::vbOKOnly, kTitle);
    Unload();
    return;
  }
  started_ = true;
  tmrCheckExec.SetEnabled(true);
}

void frmExecCmd::tmrCheckExec_Timer() {
  // The user switched to this program: show them the started one instead.
  if (ui::IsForegroundWindow(this)) {
    if (modExec::ExecWindow != 0) {
      ui::BringWindowToTop(modExec::ExecWindow);
    } else {
      for (ui::DesktopWindow w : ui::TopLevelWindows()) modExec::EnumWindowsProc(w, process_.Pid());
    }
  }
  const uint32_t code = process_.ExitCode();
  if (code == plat::kStillActive) return;
  tmrCheckExec.SetEnabled(false);
  exitCode_ = code;
  Unload();
}
