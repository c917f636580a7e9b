#pragma once
// Points the settings store at a fresh folder for one test; child processes
// started by the test inherit it.
#include <cstdlib>
#include <string>

#include "temp_dir.h"

class ScopedSettingsHome {
 public:
  ScopedSettingsHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) old_ = old, hadOld_ = true;
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~ScopedSettingsHome() {
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};
