#include "appbase/file_ops.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/config.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/leftovers.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "plat/proc/process.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace modGlobal {
namespace {

bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Copies source to a fresh temporary file in folder; "" on any failure.
std::string CopyToTemp(const std::string& source, const std::string& folder, std::string& error) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return "";
  }
  std::string tmp = plat::PathJoin(folder.empty() ? "." : folder, ".brvcopy.XXXXXX");
  int out = ::mkstemp(tmp.data());
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return "";
  }
  struct stat st {};
  if (::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 0777);
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  if (ok && ::fsync(out) != 0) ok = false;
  if (!ok) error = std::strerror(errno ? errno : EIO);
  ::close(in);
  if (::close(out) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return "";
  }
  return tmp;
}

void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

// The nearest folder of path that exists (for questions about its file system).
std::string ExistingFolder(std::string p) {
  p = plat::StripTrailingSeparator(p);
  while (!p.empty() && !plat::IsFolder(p)) {
    std::string up = plat::FolderOf(p);
    if (up == p) break;
    p = up;
  }
  return p.empty() ? std::string(".") : p;
}

}  // namespace

bool MoveFileTo(std::string_view sourceView, std::string_view targetView, bool bQuiet) {
  std::string source = plat::NormalizeSeparators(sourceView), target = plat::NormalizeSeparators(targetView);
  if (!Exists(source)) {
    if (!bQuiet) Message("Move File Error: The source file " + source + " does not exist");
    return false;
  }
  std::string error;
  if (std::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno == EXDEV) {
    std::string tmp = CopyToTemp(source, plat::FolderOf(target), error);
    if (!tmp.empty()) {
      if (std::rename(tmp.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return true;
      }
      error = std::strerror(errno);
      ::unlink(tmp.c_str());
    }
  } else {
    error = std::strerror(errno);
  }
  if (!bQuiet) Message("Move File Error: " + error);
  return false;
}

bool ReplaceFileWith(std::string_view source, std::string_view target, bool bQuiet) {
  plat::KeepModeOf(plat::NormalizeSeparators(target), plat::NormalizeSeparators(source));
  return MoveFileTo(source, target, bQuiet);
}

bool CopyFileTo(std::string_view sourceView, std::string_view targetView) {
  std::string source = plat::NormalizeSeparators(sourceView), target = plat::NormalizeSeparators(targetView);
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string error;
  std::string tmp = CopyToTemp(source, plat::FolderOf(target), error);
  if (tmp.empty()) return false;
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool RemoveFile(std::string_view pathView) {
  std::string path = plat::NormalizeSeparators(pathView);
  if (!Exists(path)) return true;
  if (plat::IsFolder(path)) return false;
  return ::unlink(path.c_str()) == 0 || !Exists(path);
}

bool RemoveFolder(std::string_view pathView) {
  std::string path = plat::StripTrailingSeparator(pathView);
  if (path.empty() || path == "/") return false;
  if (!Exists(path)) return true;
  std::error_code ec;
  fs::remove_all(path, ec);
  if (Exists(path)) return false;
  plat::DisownFolder(path);
  return true;
}

int RecreateFolder(std::string_view pathView) {
  std::string path = plat::StripTrailingSeparator(pathView);
  std::string parent = plat::FolderOf(path);
  if (!parent.empty() && !plat::IsFolder(parent)) return 1;
  if (Exists(path) && !RemoveFolder(path)) return 2;
  if (::mkdir(path.c_str(), 0755) != 0) return 3;
  return 0;
}

int64_t GetFileSizeKB(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(st.st_size) / 1024.0));
}

std::optional<int32_t> GetFileLength(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  if (st.st_size >= (int64_t{1} << 31)) return std::nullopt;
  return static_cast<int32_t>(st.st_size);
}

int64_t GetFreeSpaceMB(std::string_view path) {
  if (plat::IsNetworkPath(path)) return 101;
  struct statvfs vfs {};
  if (::statvfs(ExistingFolder(std::string(path)).c_str(), &vfs) != 0) return 0;
  double bytes = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
  return static_cast<int64_t>(std::nearbyint(bytes / 1048576.0));
}

bool CheckDiskSpace(std::string_view path, double requiredBytes, bool bRetry) {
  double required = requiredBytes / 1048576.0;
  while (static_cast<double>(GetFreeSpaceMB(path)) < required) {
    std::string msg = modLanguage::GetLangText(
        "frmCommon", "msgSpaceNotEnough",
        "There is not enough space on drive \"%s1\"! The free space must bigger than \"%s2\" MB for this action.");
    ReplaceAll(msg, "%s1", plat::IsNetworkPath(path) ? std::string(path) : ExistingFolder(std::string(path)));
    ReplaceAll(msg, "%s2", std::to_string(static_cast<int64_t>(std::nearbyint(required))));
    if (!bRetry) {
      Message(msg);
      return false;
    }
    if (ui::MsgBox(msg, ui::vbRetryCancel, modLanguage::kProductName) != ui::vbRetry) return false;
  }
  return true;
}

bool ShellAndWait(std::string_view commandLine) {
  std::vector<std::string> argv = plat::SplitCommandLine(std::string(commandLine));
  if (argv.empty()) return false;
  plat::Process proc;
  plat::StartOptions opts;
  opts.hidden = true;
  if (!proc.Start(argv, opts)) return false;
  do {
    plat::Sleep(250);
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  } while (proc.ExitCode() == plat::kStillActive);
  return true;
}

void InitGlobals() {
  WinVersion = GetWinVersion();
  std::string temp = plat::TempFolder();
  if (!plat::IsFolder(temp)) RecreateFolder(temp);
  // A fresh account may not have its data folder yet: make it rather than
  // share a predictable folder in the temp folder with other users.
  std::error_code ec;
  fs::create_directories(plat::AppDataFolder(), ec);
  AppDataFolder = plat::IsFolder(plat::AppDataFolder()) ? plat::AppDataFolder() : plat::PathJoin(temp, "Brivanta");
  if (!plat::IsFolder(AppDataFolder)) ::mkdir(AppDataFolder.c_str(), 0700);
  if (AppIdentity != "zqeditor") modConfig::LoadConfig();
  RemoveKilledLeftovers();
}

}  // namespace modGlobal
