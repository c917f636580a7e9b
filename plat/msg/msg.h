#pragma once
// Window ids, per-thread message queues, post/send, timers and subclassing.
//
// A window belongs to the thread that created it; its procedure runs only on
// that thread.  PostMessage and SendMessage may be called from any thread.
// A thread handles its messages either with a GetMessage/DispatchMessage loop
// or, on a GUI thread, through plat/ui's event-loop integration, which waits
// on ThreadWakeFd() and calls PumpMessages().
//
// Windows that are published (PublishWindow) are reachable from other
// processes of the same user: FindWindow sees them, and PostMessage,
// SendMessage and WM_COPYDATA (bytes only) go over a Unix socket.
#include <cstdint>
#include <functional>
#include <string>

#include "plat/base/export.h"

namespace plat {

using WindowId = uint32_t;

// Message numbers the suite relies on (values as the system's own).
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_HOTKEY = 0x0312;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// lParam of WM_COPYDATA points at one of these; lpData is valid only during
// the call.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

struct Msg {
  WindowId hwnd = 0;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;  // GetTickCount when posted
};

using WndProc = std::function<intptr_t(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam)>;

// Creates a window owned by the calling thread.  The procedure receives
// WM_CREATE before this returns.  Returns 0 on failure.
BRV_EXPORT WindowId CreateWindow(const std::string& className, const std::string& title, WndProc proc);
// Sends WM_DESTROY to the procedure (on the owner thread), then forgets the
// window: later posts to it fail.  Only the owner thread may destroy.
BRV_EXPORT bool DestroyWindow(WindowId hwnd);
BRV_EXPORT bool IsWindow(WindowId hwnd);

// Subclassing: installs a new procedure and returns the previous one, which
// the new one calls through CallWindowProc for what it does not handle.
BRV_EXPORT WndProc SetWindowProc(WindowId hwnd, WndProc proc);
BRV_EXPORT intptr_t CallWindowProc(const WndProc& prev, WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Default handling: WM_CLOSE destroys the window, everything else returns 0.
BRV_EXPORT intptr_t DefWindowProc(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

BRV_EXPORT bool SetWindowText(WindowId hwnd, const std::string& title);
BRV_EXPORT std::string GetWindowText(WindowId hwnd);
BRV_EXPORT std::string GetClassName(WindowId hwnd);

// A value the owner keeps with the window (GWL_USERDATA).
BRV_EXPORT bool SetWindowUserData(WindowId hwnd, intptr_t value);
BRV_EXPORT intptr_t GetWindowUserData(WindowId hwnd);

// Queues the message for the window's thread; false when the window does
// not exist, its thread has ended or the peer process is gone.  WM_COPYDATA
// cannot be posted (its data would not outlive the call).
BRV_EXPORT bool PostMessage(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Runs the procedure on the window's thread and returns its result; 0 when
// the window does not exist.  While waiting, the caller still handles
// messages sent to its own windows, so two threads may send to each other.
BRV_EXPORT intptr_t SendMessage(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// As SendMessage, but reports failure (missing window, vanished peer,
// timeout) separately from the handler's result.  timeoutMs 0xFFFFFFFF
// waits as long as the handler runs.
BRV_EXPORT bool SendMessageTimeout(WindowId hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                        intptr_t* result);

// Window timers: WM_TIMER with wParam = id arrives at the interval; a timer
// whose message is still waiting is not queued twice.  Setting an existing
// id restarts it.  Returns the id, 0 on failure.
BRV_EXPORT uint32_t SetTimer(WindowId hwnd, uint32_t id, uint32_t intervalMs);
BRV_EXPORT bool KillTimer(WindowId hwnd, uint32_t id);

// Finds a window by class and/or title (an empty string matches any; both
// empty finds nothing).  Windows of this process come first, then published
// windows of other processes of the same user.
BRV_EXPORT WindowId FindWindow(const std::string& className, const std::string& title);

// Makes the window reachable from other processes of the same user.
BRV_EXPORT bool PublishWindow(WindowId hwnd);

// Message loop for the calling thread.
// GetMessage waits for a posted message (sent messages and timers are handled
// or produced while waiting); false once WM_QUIT arrives.  timeoutMs bounds
// the wait; on timeout it returns false with out->message == WM_NULL.
BRV_EXPORT bool GetMessage(Msg* out, uint32_t timeoutMs = 0xFFFFFFFFu);
// Takes the next posted message without waiting; handles pending sent
// messages first.  False when none is waiting.
BRV_EXPORT bool PeekMessage(Msg* out, bool remove = true);
BRV_EXPORT intptr_t DispatchMessage(const Msg& m);
BRV_EXPORT void PostQuitMessage(int exitCode);
// Handles every message waiting for the calling thread (sent and posted);
// returns how many were handled.  A WM_QUIT found here is kept for the next
// GetMessage and stops the pump.
BRV_EXPORT int PumpMessages();
// A descriptor that becomes readable whenever the calling thread's queue
// has something to handle (an eventfd; PumpMessages drains it).
BRV_EXPORT int ThreadWakeFd();

}  // namespace plat
