#pragma once
// The bar's hot keys, pen strokes, sound levels and slide titles: the hook
// on the bar window and the procedure that takes over that window.
#include <cstdint>
#include <string>

#include "plat/msg/msg.h"
#include "recording/overlay.h"

namespace modHook {

constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t AudioLevelMessage = 0x0477;

inline bool MessageHookInstalled = false;
inline bool HotKeyBusy = false;

// Installs the hook for the bar window and takes over its procedure; the
// result of InstallMessageHook (1 installed, 0 refused).
int StartMessageHook(plat::WindowId hWnd);
void StopMessageHook(plat::WindowId hWnd);
intptr_t BarWindowProc(plat::WindowId hWnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The title a WM_COPYDATA carries: its bytes as UTF-16LE text, an odd last
// byte left out.
std::string SlideTitleOf(const plat::COPYDATASTRUCT& data);
// A slide title received while recording: a key frame and an index item.
void RecordSlideTitle(const std::string& title);

}  // namespace modHook
