#pragma once
// Internal X helpers of the hooks: the keyboard map, XInput2 set-up, window
// classes and titles.
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::hooks::x {

// An xcb connection to a display with its root window.
struct Connection {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;

  ~Connection();
  bool Open(const char* display);  // null or "" = $DISPLAY
};

// Keycode <-> keysym of the first group and level.
class KeyMap {
 public:
  bool Load(xcb_connection_t* c);
  uint32_t KeysymOf(uint8_t keycode) const;
  std::vector<uint8_t> KeycodesOf(uint32_t keysym) const;

 private:
  uint8_t min_ = 0;
  int perCode_ = 0;
  std::vector<uint32_t> syms_;
};

// The modifier masks of Num Lock and Scroll Lock (0 when not mapped).
void LockMasks(xcb_connection_t* c, const KeyMap& keys, uint16_t* numLock, uint16_t* scrollLock);

// XInput 2.2 or later: its major opcode, 0 when the server lacks it.
uint8_t XInput2Opcode(xcb_connection_t* c);
// Selects the raw events (XI mask bits) on the root for all master devices.
bool SelectRawEvents(xcb_connection_t* c, xcb_window_t root, uint32_t mask);

// The slide show's window: the presentation program's top-level window in
// full-screen state (Impress's), or one of the class "screenClass"; 0 when
// no show is up.
xcb_window_t FindSlideShowWindow(xcb_connection_t* c, xcb_window_t root);
// True when w is ancestor or one of its descendants.
bool IsWithin(xcb_connection_t* c, xcb_window_t w, xcb_window_t ancestor);
// The window the pointer is on (child of the root) and the pointer's root position.
bool QueryPointer(xcb_connection_t* c, xcb_window_t root, int32_t* x, int32_t* y, xcb_window_t* child);
// The client window at (x, y) of the root: the deepest window there that
// carries WM_STATE, else the deepest window; 0 for the bare root.
xcb_window_t ClientWindowAt(xcb_connection_t* c, xcb_window_t root, int32_t x, int32_t y);
// _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1 turned into UTF-8); "" when none.
std::string WindowTitle(xcb_connection_t* c, xcb_window_t w);
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

}  // namespace plat::hooks::x
