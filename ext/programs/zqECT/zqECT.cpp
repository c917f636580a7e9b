// zqECT <media file | project folder>: asks for the password of a locked
// media file and removes its lock.  With "--stdin" the password is read
// from the first line of standard input instead of a dialog.
// Exit codes: 0 unlocked (or not locked), 1 left locked, 2 not readable.
#include <sys/stat.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "core/format/media_exports.h"
#include "core/format/media_format.h"

namespace {

std::string MediaPathOf(const std::string& arg) {
  struct stat st {};
  if (::stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return arg + "/media.zq";
  return arg;
}

std::optional<std::string> AskPassword(bool fromStdin, bool again) {
  if (fromStdin) {
    std::string line;
    if (again || !std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  bool ok = false;
  const QString label = again ? QStringLiteral("Wrong password. Password of this recording:")
                              : QStringLiteral("This recording is locked. Password:");
  const QString pw = QInputDialog::getText(nullptr, QStringLiteral("Unlock"), label, QLineEdit::Password, {}, &ok);
  if (!ok) return std::nullopt;
  return pw.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  bool fromStdin = false;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdin") == 0) fromStdin = true;
    else if (target.empty()) target = argv[i];
  }
  if (target.empty()) {
    std::cerr << "usage: zqECT [--stdin] <media file | project folder>\n";
    return 2;
  }
  const std::string media = MediaPathOf(target);
  int32_t state = GetECTState(media.c_str());
  if (state == -1) return 2;
  if (state == 0) return 0;

  std::optional<QApplication> app;
  if (!fromStdin) app.emplace(argc, argv);
  const std::string token = zq::LockCallerToken();
  for (bool again = false;; again = true) {
    std::optional<std::string> pw = AskPassword(fromStdin, again);
    if (!pw) return 1;
    const int32_t r = UnECT(media.c_str(), pw->c_str(), token.c_str());
    if (r == 1) return 0;
    if (r == -1) return 2;
  }
}
