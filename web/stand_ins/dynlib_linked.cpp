// The page's module has no loader of shared libraries: the components the
// format library loads by name are linked in, and "loading" one binds its
// entries from this table.
#include <turbojpeg.h>

#include <cstring>
#include <string>

#include "ext/zqtj/zqtj.h"
#include "plat/base/dynlib.h"

namespace plat {
namespace {

struct Entry {
  const char* name;
  void* address;
};

// libzqtj.so is the TurboJPEG API under its own names.
const Entry kZqtj[] = {
    {"tjInitCompress", reinterpret_cast<void*>(&tjInitCompress)},
    {"tjCompress2", reinterpret_cast<void*>(&tjCompress2)},
    {"tjDestroy", reinterpret_cast<void*>(&tjDestroy)},
    {"tjInitDecompress", reinterpret_cast<void*>(&tjInitDecompress)},
    {"tjDecompressHeader2", reinterpret_cast<void*>(&tjDecompressHeader2)},
    {"tjDecompress2", reinterpret_cast<void*>(&tjDecompress2)},
};

}  // namespace

DynLib::~DynLib() { Unload(); }
DynLib::DynLib(DynLib&& other) noexcept { *this = std::move(other); }
DynLib& DynLib::operator=(DynLib&& other) noexcept {
  handle_ = other.handle_;
  name_ = std::move(other.name_);
  other.handle_ = nullptr;
  return *this;
}

BindStatus DynLib::Load(std::string_view name) {
  Unload();
  name_ = std::string(name);
  if (name == kZqtjLibraryName) {
    handle_ = const_cast<Entry*>(kZqtj);
    return BindStatus::Ok;
  }
  error_ = "not linked into the page's module";
  return BindStatus::Missing;
}

void DynLib::Unload() { handle_ = nullptr; }

void* DynLib::Symbol(const char* entry) const {
  if (handle_ != kZqtj) return nullptr;
  for (const Entry& e : kZqtj)
    if (std::strcmp(e.name, entry) == 0) return e.address;
  return nullptr;
}

}  // namespace plat
