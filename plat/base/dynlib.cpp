#include "dynlib.h"

#include <dlfcn.h>

#include <utility>

#include "paths.h"

namespace plat {

DynLib::~DynLib() { Unload(); }

DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    name_ = std::move(other.name_);
    error_ = std::move(other.error_);
  }
  return *this;
}

namespace {

// Under the fuzzers a library's coverage counters must outlive its use: the
// fuzzer reads them after every input, so an unloaded one stays mapped.  The
// sanitizer builds keep them too, so that their reports name the code.
#ifdef BRV_FUZZ_BUILD
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif

}  // namespace

BindStatus DynLib::Load(std::string_view name) {
  Unload();
  name_ = std::string(name);
  error_.clear();
  std::string path = NormalizeSeparators(name);
  if (path.find('/') == std::string::npos) {
    std::string beside = PathJoin(ProgramFolder(), path);
    handle_ = dlopen(beside.c_str(), kOpenFlags);
  }
  if (!handle_) handle_ = dlopen(path.c_str(), kOpenFlags);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "cannot load";
    return BindStatus::Missing;
  }
  return BindStatus::Ok;
}

void DynLib::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* DynLib::Symbol(const char* entry) const {
  if (!handle_ || !entry) return nullptr;
  return dlsym(handle_, entry);
}

}  // namespace plat
