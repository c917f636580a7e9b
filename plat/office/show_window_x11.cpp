#include "plat/office/show_window_x11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace office {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
                                   &std::free);
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
  if (!r) return {};
  xcb_window_t* kids = xcb_query_tree_children(r.get());
  return std::vector<xcb_window_t>(kids, kids + xcb_query_tree_children_length(r.get()));
}

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
      &std::free);
  if (!r || r->type == XCB_ATOM_NONE) return "";
  return std::string(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
}

bool HasAtom(xcb_connection_t* c, xcb_window_t w, xcb_atom_t list, xcb_atom_t wanted) {
  const std::string v = Property(c, w, list);
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    xcb_atom_t a;
    std::memcpy(&a, v.data() + i, 4);
    if (a == wanted) return true;
  }
  return false;
}

bool IsViewable(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_window_attributes_reply_t> r(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
  return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// LibreOffice's windows carry the instance name "libreoffice"; the show's
// is the one in full-screen state.
bool IsShowWindow(xcb_connection_t* c, xcb_window_t w, xcb_atom_t state, xcb_atom_t fullscreen) {
  const std::string cls = Property(c, w, XCB_ATOM_WM_CLASS);
  if (cls.compare(0, 12, std::string("libreoffice\0", 12)) != 0) return false;
  return IsViewable(c, w) && HasAtom(c, w, state, fullscreen);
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

uint32_t FindShowWindow() {
  Display d;
  if (!d.ok()) return 0;
  const xcb_atom_t state = Atom(d.c, "_NET_WM_STATE");
  const xcb_atom_t fullscreen = Atom(d.c, "_NET_WM_STATE_FULLSCREEN");
  // Top-level clients sit below the root or one level down in a frame.
  for (xcb_window_t top : Children(d.c, d.root)) {
    if (IsShowWindow(d.c, top, state, fullscreen)) return top;
    for (xcb_window_t inner : Children(d.c, top))
      if (IsShowWindow(d.c, inner, state, fullscreen)) return inner;
  }
  return 0;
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
