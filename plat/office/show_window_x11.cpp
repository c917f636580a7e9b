#include "plat/office/show_window_x11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plat/hooks/global_hook.h"

namespace office {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
                                   &std::free);
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

struct Display {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  Display() {
    int screen = 0;
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) root = it.data->root;
  }
  ~Display() {
    if (c) xcb_disconnect(c);
  }
  bool ok() const { return c && !xcb_connection_has_error(c) && root; }
};

}  // namespace

uint32_t FindShowWindow() { return plat::hooks::FindSlideShowWindow(); }

bool KeepAboveShow(uint32_t window, uint32_t show) {
  if (!window || !show) return false;
  Display d;
  if (!d.ok()) return false;
  xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &show);
  xcb_flush(d.c);
  return ActivateX11Window(window);
}

bool ActivateX11Window(uint32_t window) {
  if (!window) return false;
  Display d;
  if (!d.ok()) return false;
  const xcb_atom_t active = Atom(d.c, "_NET_ACTIVE_WINDOW");
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = active;
  ev.data.data32[0] = 2;  // from a pager: the window manager obeys at once
  ev.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(d.c, 0, d.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_set_input_focus(d.c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  xcb_flush(d.c);
  Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr), &std::free);
  return r != nullptr;
}

}  // namespace office
