#include "plat/base/install_files.h"

#include <sys/stat.h>

#include <filesystem>

#include "plat/base/paths.h"

namespace plat {
namespace {

// Only plain relative names: outside input never reaches past the folders.
bool IsPlainRelative(std::string_view name) {
  const std::filesystem::path p(NormalizeSeparators(name));
  if (p.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == ".." || part == ".") return false;
  return true;
}

}  // namespace

std::string UserConfigFolder() { return PathJoin(XdgConfigHome(), "Brivanta5"); }

std::string InstallFileToRead(std::string_view name) {
  const std::string own = PathJoin(UserConfigFolder(), NormalizeSeparators(name));
  if (IsPlainRelative(name) && plat::IsFile(own)) return own;
  return PathJoin(ProgramFolder(), NormalizeSeparators(name));
}

std::string InstallFileToWrite(std::string_view name) {
  if (!IsPlainRelative(name)) return "";
  const std::string own = PathJoin(UserConfigFolder(), NormalizeSeparators(name));
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(own), ec);
  if (ec) return "";
  if (plat::IsFile(own)) return own;
  const std::string shipped = PathJoin(ProgramFolder(), NormalizeSeparators(name));
  if (plat::IsFile(shipped)) {
    // The copy is made under a temporary name, so that a reader never
    // takes a half-copied file for the user's own.
    const std::string part = own + ".part";
    std::filesystem::copy_file(shipped, part, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part, own, ec);
    if (ec) {
      std::filesystem::remove(part, ec);
      return "";
    }
    // Installed files are often read-only; the user's copy is for writing.
    std::filesystem::permissions(own, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  }
  return own;
}

}  // namespace plat
