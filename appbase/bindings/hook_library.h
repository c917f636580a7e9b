#pragma once
// The hook library's (libzqhook.so) exports: the bar's message hook and the
// hot keys: the one table every program shares (see library_table.h).
#include <cstdint>

namespace bindings {

inline constexpr const char* kHookLibrary = "libzqhook.so";

struct HookLibrary {
  int16_t (*InstallMessageHook)(uint32_t window, int32_t mode) = nullptr;
  int16_t (*UnInstallMessageHook)() = nullptr;
  int16_t (*EnableHotKey)(int32_t enable) = nullptr;
};

const HookLibrary& HookLib();
void OverrideHookLib(const HookLibrary* table);

}  // namespace bindings
