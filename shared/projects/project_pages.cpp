#include "shared/projects/project_pages.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "appbase/file_ops.h"
#include "plat/base/paths.h"

namespace fs = std::filesystem;

namespace modPages {
namespace {

bool IsRealFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRealFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The page folders of a pages folder (plain names only).
std::vector<std::string> FoldersIn(const std::string& pages) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(pages, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != "thumbnails" && IsPlainFolderName(name) && fs::is_directory(it->symlink_status(ec)))
      out.push_back(name);
  }
  return out;
}

// One page folder and its thumbnail from one project folder to another.
bool CopyPage(const std::string& from, const std::string& to, const std::string& name) {
  if (!IsRealFolder(plat::PathJoin(from, name))) return true;  // a page already missing stays missing
  if (!CopyFolderPlain(plat::PathJoin(from, name), plat::PathJoin(to, name))) return false;
  const std::string thumb = plat::PathJoin(plat::PathJoin(from, "thumbnails"), name + ".jpg");
  if (!IsRealFile(thumb)) return true;
  std::error_code ec;
  fs::create_directories(plat::PathJoin(to, "thumbnails"), ec);
  return modGlobal::CopyFileTo(thumb, plat::PathJoin(plat::PathJoin(to, "thumbnails"), name + ".jpg"));
}

}  // namespace

std::string PagesFolderOf(std::string_view mediaFile) { return std::string(mediaFile) + ".pages"; }

bool IsPlainFolderName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-';
    if (!plain) return false;
  }
  return true;
}

std::string PageFolderOfUrl(std::string_view url) {
  const size_t slash = url.find_first_of("/\\");
  if (slash == std::string_view::npos) return "";
  const std::string_view name = url.substr(0, slash);
  return IsPlainFolderName(name) ? std::string(name) : std::string();
}

std::vector<std::string> PageFoldersOf(const std::vector<std::string>& urls) {
  std::vector<std::string> out;
  for (const std::string& url : urls) {
    const std::string name = PageFolderOfUrl(url);
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

bool CopyFolderPlain(const std::string& source, const std::string& target) {
  if (!IsRealFolder(source)) return false;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return false;
  bool ok = true;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    const std::string to = (fs::path(target) / it->path().filename()).string();
    if (fs::is_directory(st)) ok = CopyFolderPlain(it->path().string(), to) && ok;
    else if (fs::is_regular_file(st)) ok = modGlobal::CopyFileTo(it->path().string(), to) && ok;
  }
  return ok && !ec;
}

void CopyPagesIn(const std::string& mediaFile, const std::string& workingFolder) {
  const std::string pages = PagesFolderOf(mediaFile);
  if (!IsRealFolder(pages)) return;
  for (const std::string& name : FoldersIn(pages)) CopyPage(pages, workingFolder, name);
}

bool WritePages(const std::string& sourceFolder, const std::string& mediaFile, const std::vector<std::string>& names,
                bool keepOld) {
  const std::string pages = PagesFolderOf(mediaFile);
  std::vector<std::string> old = IsRealFolder(pages) ? FoldersIn(pages) : std::vector<std::string>();
  if (names.empty() && (old.empty() || !keepOld)) return true;
  std::string fresh = pages + ".new-XXXXXX";
  if (!::mkdtemp(fresh.data())) return false;
  bool ok = true;
  for (const std::string& name : names) ok = ok && CopyPage(sourceFolder, fresh, name);
  if (keepOld)
    for (const std::string& name : old)
      if (std::find(names.begin(), names.end(), name) == names.end()) ok = ok && CopyPage(pages, fresh, name);
  if (ok) {
    ::sync();
    // The new folder takes the old one's place in one step; the old one
    // then goes.
    if (IsRealFolder(pages)) {
      ok = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, pages.c_str(), RENAME_EXCHANGE) == 0;
    } else {
      ok = ::rename(fresh.c_str(), pages.c_str()) == 0;
    }
  }
  SyncFolder(plat::FolderOf(pages));
  modGlobal::RemoveFolder(fresh);
  return ok;
}

void PrunePages(const std::string& mediaFile, const std::vector<std::string>& names) {
  const std::string pages = PagesFolderOf(mediaFile);
  if (!IsRealFolder(pages)) return;
  for (const std::string& name : FoldersIn(pages)) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    modGlobal::RemoveFolder(plat::PathJoin(pages, name));
    modGlobal::RemoveFile(plat::PathJoin(plat::PathJoin(pages, "thumbnails"), name + ".jpg"));
  }
  std::error_code ec;
  fs::remove(plat::PathJoin(pages, "thumbnails"), ec);  // only when empty
  fs::remove(pages, ec);
}

}  // namespace modPages
