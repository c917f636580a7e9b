#include "plat/ui/desktop_windows.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ui {
namespace {

struct Conn {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  Conn() {
    if (!std::getenv("DISPLAY")) return;
    int screen = 0;
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      c = nullptr;
      return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    root = it.data ? it.data->root : 0;
  }
  ~Conn() {
    if (c) xcb_disconnect(c);
  }
  explicit operator bool() const { return c != nullptr && root != 0; }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// The client window the user sees may sit inside a window manager's frame:
// the frame's child carries the process id then.
pid_t PidOf(xcb_connection_t* c, xcb_atom_t pidAtom, xcb_window_t w, int depth) {
  if (pidAtom == XCB_ATOM_NONE) return 0;
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  pid_t pid = 0;
  if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
    pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(r)));
  std::free(r);
  if (pid != 0 || depth > 0) return pid;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  if (tree) {
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && pid == 0; ++i) pid = PidOf(c, pidAtom, kids[i], 1);
    std::free(tree);
  }
  return pid;
}

}  // namespace

std::vector<DesktopWindow> TopLevelWindows() {
  std::vector<DesktopWindow> out;
  Conn x;
  if (!x) return out;
  auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr);
  if (!tree) return out;
  xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    auto* attr = xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, kids[i]), nullptr);
    const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && !attr->override_redirect;
    std::free(attr);
    if (viewable) out.push_back(kids[i]);
  }
  std::free(tree);
  return out;
}

pid_t WindowProcess(DesktopWindow w) {
  Conn x;
  if (!x || w == 0) return 0;
  return PidOf(x.c, Atom(x.c, "_NET_WM_PID"), w, 0);
}

bool BringWindowToTop(DesktopWindow w) {
  Conn x;
  if (!x || w == 0) return false;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_void_cookie_t ck = xcb_configure_window_checked(x.c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_generic_error_t* err = xcb_request_check(x.c, ck);
  const bool ok = err == nullptr;
  std::free(err);
  return ok;
}

bool IsForegroundWindow(const QWidget* w) { return w && qApp && QApplication::activeWindow() == w; }

}  // namespace ui
