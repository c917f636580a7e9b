#include "recording/area/window_rect.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace area {

namespace {

// One connection for the display in $DISPLAY, opened again when that changes.
struct Conn {
  xcb_connection_t* c = nullptr;
  std::string display;
  xcb_connection_t* Get() {
    const char* d = std::getenv("DISPLAY");
    const std::string now = d ? d : "";
    if (c && (now != display || xcb_connection_has_error(c))) {
      xcb_disconnect(c);
      c = nullptr;
    }
    if (!c && !now.empty()) {
      c = xcb_connect(now.c_str(), nullptr);
      if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        c = nullptr;
      }
      display = now;
    }
    return c;
  }
  ~Conn() {
    if (c) xcb_disconnect(c);
  }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}

}  // namespace

bool GetWindowRect(uint32_t window, Rect& rect) {
  if (window == 0) return false;
  static Conn conn;  // UI thread only
  xcb_connection_t* c = conn.Get();
  if (!c) return false;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!g) return false;
  const xcb_window_t root = g->root;
  const int32_t w = g->width + 2 * g->border_width, h = g->height + 2 * g->border_width;
  std::free(g);
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  if (!t) return false;
  Rect r{t->dst_x, t->dst_y, t->dst_x + w, t->dst_y + h};
  std::free(t);
  // Frame extents: left, right, top, bottom.
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (extents != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (p && p->format == 32 && xcb_get_property_value_length(p) >= 16) {
      const uint32_t* e = static_cast<const uint32_t*>(xcb_get_property_value(p));
      // Extents are outside input: a frame larger than a screen is ignored.
      if (e[0] < 4096 && e[1] < 4096 && e[2] < 4096 && e[3] < 4096) {
        r.left -= static_cast<int32_t>(e[0]);
        r.right += static_cast<int32_t>(e[1]);
        r.top -= static_cast<int32_t>(e[2]);
        r.bottom += static_cast<int32_t>(e[3]);
      }
    }
    std::free(p);
  }
  rect = r;
  return true;
}

}  // namespace area
