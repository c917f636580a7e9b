#include "shared/projects/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>

#include "plat/base/paths.h"

namespace modShell {

bool PrevInstance(std::string_view program) {
  static std::map<std::string, int, std::less<>> held;  // program -> locked descriptor, kept open
  if (held.count(program)) return false;
  // The folder of the window sockets as well: made private here too, or the
  // message library would refuse it.
  const std::string folder = plat::AppRuntimeFolder();
  // Without a lock file there is no way to tell; let the program run.
  if (folder.empty()) return false;
  const std::string file = plat::PathJoin(folder, std::string(program) + ".instance");
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  held.emplace(std::string(program), fd);
  return false;
}

}  // namespace modShell
