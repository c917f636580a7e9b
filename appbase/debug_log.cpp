#include "appbase/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "appbase/common_text.h"
#include "appbase/globals.h"
#include "appbase/time_text.h"
#include "appbase/language.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/settings/protected_store.h"
#include "plat/ui/dialogs.h"

namespace modDebug {
namespace {

constexpr size_t kKeepChars = 32768;

bool AppendBytes(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return (::close(fd) == 0) && ok;
}

// Where the last n UTF-8 characters of text begin: counted by their lead
// bytes, so that a cut never splits a character.
size_t StartOfLastChars(const std::string& text, size_t n) {
  size_t i = text.size();
  while (i > 0 && n > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) --n;
  }
  return i;
}

// Upload progress lines may carry what the user typed; a stored password
// never reaches the log.
std::string WithoutSecrets(std::string line) {
  for (const char* key : {"password", "yt_password"}) {
    std::string secret;
    if (plat::ProtectedPasswordStore::Read("configure", key, secret) && secret.size() >= 3)
      modGlobal::ReplaceAll(line, secret, "***");
  }
  return line;
}

}  // namespace

void ShowDebugMsg(std::string_view description, std::string_view procName) {
  if (procName.empty()) {
    ui::MsgBox(std::string(description), ui::vbOKOnly, modLanguage::kProductName);
    return;
  }
  ui::MsgBox(std::string(description) + ": " + DebugStep, ui::vbOKOnly, std::string(procName));
}

void AppendErrLog(std::string_view line) {
  // Without a project there is no log: never one at the file-system root.
  if (modGlobal::ProjectFolder.empty()) return;
  const std::string path = plat::PathJoin(modGlobal::ProjectFolder, "err_log.txt");
  if (!ErrLogStarted) {
    ErrLogStarted = true;
    std::string old;
    if (plat::ReadWholeFile(path, old) && old.size() > kKeepChars) {
      const size_t cut = StartOfLastChars(old, kKeepChars);
      if (cut > 0 && !plat::WriteFileAtomic(path, old.substr(cut))) return;
    }
    if (!AppendBytes(path, "\r\n=== Begin (" + modGlobal::GetNowStr() + ") ===\r\n")) return;
  }
  AppendBytes(path, WithoutSecrets(std::string(line)) + "\r\n");
}

}  // namespace modDebug
