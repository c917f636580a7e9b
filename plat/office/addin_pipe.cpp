#include "plat/office/addin_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "plat/base/paths.h"

namespace office {
namespace {

constexpr const char* kPrefix = "brivanta_quorvel_";
constexpr const char* kRecordName = "addin-pipe";
constexpr unsigned kLookMs = 250;

bool ValidName(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0 || name.size() > 100) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

bool OwnerAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

std::string PipeSocketPath(const std::string& pipeName) {
  // LibreOffice's runtime keeps every pipe in /tmp, named by user id.
  return "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName;
}

bool PipeIsOurs(const std::string& pipeName) {
  struct stat st {};
  if (::lstat(PipeSocketPath(pipeName).c_str(), &st) != 0) return false;
  return S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

std::string NewAddinPipeName() {
  unsigned char bits[16];
  size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t n = ::getrandom(bits + got, sizeof bits - got, 0);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (errno != EINTR)
      return "";
  }
  std::string name = kPrefix;
  char hex[3];
  for (unsigned char b : bits) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    name += hex;
  }
  return name;
}

AddinPipeRecord::AddinPipeRecord() {
  const std::string folder = plat::AppRuntimeFolder();
  if (folder.empty()) return;
  lockFd_ = ::open(plat::PathJoin(folder, std::string(kRecordName) + ".lock").c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return;
  while (::flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
  }
  path_ = plat::PathJoin(folder, kRecordName);
}

AddinPipeRecord::~AddinPipeRecord() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::optional<RecordedPipe> AddinPipeRecord::Read() const {
  if (path_.empty()) return std::nullopt;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char buf[256] = {};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  const std::string text(buf, static_cast<size_t>(n));
  const size_t eol = text.find('\n');
  if (eol == std::string::npos) return std::nullopt;
  RecordedPipe pipe;
  pipe.name = text.substr(0, eol);
  if (!ValidName(pipe.name)) return std::nullopt;
  try {
    pipe.owner = static_cast<pid_t>(std::stol(text.substr(eol + 1)));
  } catch (const std::exception&) {
    pipe.owner = 0;
  }
  return pipe;
}

bool AddinPipeRecord::Write(const RecordedPipe& pipe) {
  if (path_.empty() || !ValidName(pipe.name)) return false;
  const std::string temp = path_ + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = pipe.name + "\n" + std::to_string(pipe.owner) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

void AddinPipeRecord::Remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

PipeChoice ChooseAddinPipe(AddinPipeRecord& record, const std::function<bool(const std::string&)>& tryJoin,
                           unsigned waitMs) {
  if (!record.Usable()) return {};
  if (auto recorded = record.Read()) {
    // The socket comes when the Impress that its add-in starts is ready;
    // an Impress that outlived its add-in is joined at the first look.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      if (PipeIsOurs(recorded->name) && tryJoin(recorded->name)) return {recorded->name, true};
      if (recorded->owner == ::getpid() || !OwnerAlive(recorded->owner) || std::chrono::steady_clock::now() >= until)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
    }
    // Nobody answers there: a dead Impress's socket is cleared (one of
    // another user's is left alone, it cannot be ours).
    if (PipeIsOurs(recorded->name)) ::unlink(PipeSocketPath(recorded->name).c_str());
    record.Remove();
  }
  PipeChoice fresh;
  fresh.name = NewAddinPipeName();
  if (fresh.name.empty() || !record.Write({fresh.name, ::getpid()})) return {};
  return fresh;
}

void ForgetAddinPipe(const std::string& pipeName) {
  AddinPipeRecord record;
  const auto recorded = record.Read();
  if (!recorded || recorded->name != pipeName || recorded->owner != ::getpid()) return;
  record.Remove();
  if (PipeIsOurs(pipeName)) ::unlink(PipeSocketPath(pipeName).c_str());
}

}  // namespace office
