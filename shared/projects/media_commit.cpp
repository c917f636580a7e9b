#include "shared/projects/media_commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"

namespace fs = std::filesystem;

namespace mediaCommit {
namespace {

constexpr char kInfix[] = ".saving-";

bool SyncPath(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string ReplaceMedia(const std::string& newMedia, const std::string& target, const EmbedFiles& files,
                         const BeforeRename& beforeRename) {
  const std::string folder = plat::FolderOf(target);
  std::string temp = target + kInfix + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "no file can be made beside " + target;
  ::close(fd);
  auto fail = [&temp](const std::string& why) {
    ::unlink(temp.c_str());
    return why;
  };
  if (!modGlobal::MoveFileTo(newMedia, temp, true)) return fail("the new media file cannot be moved beside the project");
  // The new file is no one's copy yet: the data goes into it where it lies,
  // and that embed syncs all of it.
  const auto embedInPlace = bindings::CoreLib().SetExtendDataInNewMedia;
  const auto embed = embedInPlace ? embedInPlace : bindings::CoreLib().SetExtendDataInProject;
  if (!embedInPlace && !SyncPath(temp, false)) return fail("the new media file cannot be written to the disk");
  if (!embed || embed(temp.c_str(), files.project.c_str(), files.cursor.c_str(), files.photo.c_str(),
                      files.points.c_str()) != 0)
    return fail("the project data cannot be embedded into the new media file");
  // The records were verified as a whole before; what the embed rewrote
  // (the header and the file's end) is checked again.
  const auto verify = bindings::CoreLib().verifyZqFile;
  if (!verify || verify(temp.c_str()) != 1) return fail("the new project file does not verify");
  if (beforeRename && !beforeRename()) return fail("the project's pages cannot be written");
  // The user's file keeps who may read it.
  plat::KeepModeOf(target, temp);
  if (std::rename(temp.c_str(), target.c_str()) != 0) return fail("the new project file cannot take the old one's place");
  SyncPath(folder, true);
  return "";
}

bool IsCommitLeftover(const std::string& target, const std::string& name) {
  // The embed's own temporary file carries ".save.tmp" behind the name.
  const std::string prefix = plat::FileNameOf(target) + kInfix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  return rest.size() == 6 || (rest.size() == 15 && rest.compare(6, 9, ".save.tmp") == 0);
}

void RemoveLeftovers(const std::string& target) {
  std::error_code ec;
  for (fs::directory_iterator it(plat::FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsCommitLeftover(target, name) && fs::is_regular_file(it->symlink_status(ec)))
      modGlobal::RemoveFile(it->path().string());
  }
}

}  // namespace mediaCommit
