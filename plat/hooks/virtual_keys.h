#pragma once
// X keysyms as the virtual-key codes the hook receivers compare (27 Esc,
// 65 A ... 90 Z, 112 F1 ... 135 F24).
#include "plat/base/export.h"
#include <cstdint>

namespace plat::hooks {

constexpr int kVkEscape = 0x1B;
constexpr int kVkF1 = 0x70;

// 0 for a keysym without a virtual key.
BRV_EXPORT int VirtualKeyOfKeysym(uint32_t keysym);
// The keysym of F1 ... F24 (n = 1 .. 24).
constexpr uint32_t KeysymOfF(int n) { return 0xffbdu + static_cast<uint32_t>(n); }

}  // namespace plat::hooks
