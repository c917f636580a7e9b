#pragma once
// An invisible watcher that starts a program and unloads itself when the
// program ends.
#include <string>
#include <vector>

#include "plat/proc/process.h"
#include "plat/ui/form.h"
#include "plat/ui/timer_control.h"

class frmExecCmd : public ui::Form {
 public:
  frmExecCmd();

  // Stores what to start; the caller then shows the form.
  void InitCmd(const std::string& ExecFile, const std::string& Param, bool bShellExec);
  // The same with the arguments already separated: a path with blanks or
  // quotes stays one argument whatever it holds.
  void InitCmdArgs(const std::string& ExecFile, std::vector<std::string> Args);

  ui::Timer tmrExec;
  ui::Timer tmrCheckExec;

  // How the last run went: started at all, and the program's exit code.
  bool Started() const { return started_; }
  uint32_t ExitCode() const { return exitCode_; }

 protected:
  void Form_Load() override;

 private:
  void tmrExec_Timer();
  void tmrCheckExec_Timer();

  std::string execFile_;
  std::string param_;
  std::vector<std::string> args_;
  bool haveArgs_ = false;
  bool shellExec_ = false;
  plat::Process process_;
  bool started_ = false;
  uint32_t exitCode_ = 0;
};
