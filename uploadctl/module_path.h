#pragma once
// The path of the shared library this code is linked into.
#include <dlfcn.h>

#include <string>

namespace uploadctl {

inline std::string ThisModulePath(const void* anySymbol) {
  Dl_info info{};
  if (dladdr(anySymbol, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace uploadctl
