#pragma once
// The hook and hot-key library: system-wide hot keys and a slide show's
// clicks and Esc, posted as HookMessage values to one window of the whole
// user session.
#include <cstdint>

#include "plat/base/export.h"
#include "plat/msg/msg.h"

// The messages posted to the hook's target window; wParam is always 1.
enum HookMessage : uint32_t {
  EscapeKeyMessage = 0x8001,    // lParam: tick count at the release
  PenLeftDownMessage = 0x8002,  // lParam: pointer x in screen pixels
  PenLeftUpMessage = 0x8003,
  PenRightUpMessage = 0x8004,
  HotKeyF8Message = 0x8008,     // lParam: 10
  HotKeyF9Message = 0x8009,
  HotKeyF10Message = 0x800A,
  HotKeyF11Message = 0x800B,
  HotKeyF12Message = 0x800C,
};

enum HookMode : int32_t {
  HookModePresentation = 0,  // slide-show clicks and Esc too; F8 is a hot key, F9 is not
  HookModeNormal = 1,        // F9 is a hot key, F8 is not
};

extern "C" {

// 1 when the hooks were installed; 0 while any process of the session holds
// them (a holder that has died holds nothing) or when the display refuses.
BRV_EXPORT int16_t InstallMessageHook(plat::WindowId hwndTarget, int32_t mode);
// Releases this process's hooks; another process's hooks stay.  Always 1.
BRV_EXPORT int16_t UnInstallMessageHook();
// Switches F8 to F12 on (nonzero) or off in every process at once, hook
// installed or not; stays in force across uninstall and install.  Always 1.
BRV_EXPORT int16_t EnableHotKey(int32_t enable);

}  // extern "C"
