#include "plat/camera/preview_window.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace plat::camera {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

}  // namespace

struct PreviewWindow::Impl {
  xcb_connection_t* conn = nullptr;
};

std::unique_ptr<PreviewWindow> PreviewWindow::Create(const std::string& title, int x, int y, int width, int height,
                                                     const char* display) {
  if (width <= 0 || height <= 0) return nullptr;
  int screenNum = 0;
  xcb_connection_t* c = xcb_connect(display, &screenNum);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  if (!screen) {
    xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<PreviewWindow> w(new PreviewWindow);
  w->impl_ = std::make_unique<Impl>();
  Impl& m = *w->impl_;
  m.conn = c;
  w->window_ = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w->window_, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, values);
  const auto put = [&](xcb_atom_t prop, xcb_atom_t type, uint8_t format, uint32_t n, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w->window_, prop, type, format, n, data);
  };
  put(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(title.size()), title.data());
  put(Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8, static_cast<uint32_t>(title.size()), title.data());
  const std::string wmClass = title + '\0' + title + '\0';
  put(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(wmClass.size()), wmClass.data());
  // A tool window kept above the others, as a preview is.
  const xcb_atom_t utility = Atom(c, "_NET_WM_WINDOW_TYPE_UTILITY");
  put(Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &utility);
  const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
  put(Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
  xcb_map_window(c, w->window_);
  // A round trip: the window exists for every other connection once we return.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return w;
}

PreviewWindow::~PreviewWindow() {
  xcb_destroy_window(impl_->conn, window_);
  xcb_flush(impl_->conn);
  xcb_disconnect(impl_->conn);
}

}  // namespace plat::camera
