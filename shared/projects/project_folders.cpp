#include "shared/projects/project_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"
#include "plat/ui/dialogs.h"

namespace fs = std::filesystem;

namespace modGlobal {

bool MakeFolder(std::string_view path) {
  if (RecreateFolder(path) == 0) return true;
  const int result = RecreateFolder(path);
  if (result == 0) return true;
  std::string msg;
  if (result == 1) {
    msg = modLanguage::GetLangText("frmCommon", "msgParentFolderNotExist");
    ReplaceAll(msg, "%s", path);
  } else if (result == 2) {
    msg = modLanguage::GetLangText("frmCommon", "msgDeleteFolder");
  } else {
    msg = modLanguage::GetLangText("frmCommon", "msgCreateFolder");
    ReplaceAll(msg, "%s", plat::FolderOf(path));
  }
  ui::MsgBox(msg, ui::vbOKOnly, modLanguage::kProductName);
  return false;
}

bool IsFolderWritable(std::string_view path) {
  std::string probe = plat::PathJoin(path, ".zqwrite.XXXXXX");
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  const bool written = ::write(fd, "1", 1) == 1;
  ::close(fd);
  ::unlink(probe.c_str());
  return written;
}

bool ClearReadOnlyAttributes(std::string_view path) {
  std::error_code ec;
  const fs::path root(path);
  if (!fs::is_directory(root, ec)) return false;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  return true;
}

std::string NewWorkingFolder() { return plat::MakeOwnedFolder(plat::TempFolder(), "_zqproj_"); }

}  // namespace modGlobal
