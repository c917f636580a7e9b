#pragma once
// Loads a shared library by name at run time and binds entry points by name,
// so that callers can tell a missing library from a missing entry.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

enum class BindStatus { Ok, Missing, EntryError };

class BRV_EXPORT DynLib {
 public:
  DynLib() = default;
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;

  // A bare name ("libzqtj.so") is looked for in the program folder first,
  // then on the system's library path.  Missing when it cannot be loaded.
  BindStatus Load(std::string_view name);
  bool IsLoaded() const { return handle_ != nullptr; }
  void Unload();

  // Address of an entry point, or nullptr.
  void* Symbol(const char* entry) const;

  // Binds one entry into fn; EntryError when absent, Missing when not loaded.
  template <class F>
  BindStatus Bind(const char* entry, F*& fn) const {
    if (!handle_) return BindStatus::Missing;
    fn = reinterpret_cast<F*>(Symbol(entry));
    return fn ? BindStatus::Ok : BindStatus::EntryError;
  }

  const std::string& Name() const { return name_; }
  // The loader's text for the last failure (for traces, not for users).
  const std::string& LastError() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string name_;
  std::string error_;
};

}  // namespace plat
