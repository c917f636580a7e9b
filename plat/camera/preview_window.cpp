#include "plat/camera/preview_window.h"

#include <turbojpeg.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/camera/camera.h"

namespace plat::camera {

namespace {

std::mutex g_registryLock;
std::map<uint32_t, PreviewWindow*> g_registry;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// B, G, R of a YUV sample (BT.601, studio range).
void FromYuv(int y, int u, int v, uint8_t* out) {
  const int c = y - 16, d = u - 128, e = v - 128;
  out[0] = Clamp((298 * c + 516 * d + 128) >> 8);
  out[1] = Clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
  out[2] = Clamp((298 * c + 409 * e + 128) >> 8);
}

// The picture as top-down B, G, R; false for a layout or size it cannot be.
bool ToBgr(uint32_t fourcc, int32_t w, int32_t h, const uint8_t* data, uint32_t bytes, std::vector<uint8_t>& out) {
  if (w <= 0 || h <= 0) return false;
  out.resize(size_t(w) * h * 3);
  if (fourcc == kMjpg) {
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    const bool ok = tjDecompress2(tj, data, bytes, out.data(), w, w * 3, h, TJPF_BGR, 0) == 0;
    tjDestroy(tj);
    return ok;
  }
  if (bytes < PictureBytes(fourcc, w, h) || PictureBytes(fourcc, w, h) == 0) return false;
  // Pixel pairs share their chroma: a packed row has an even width.
  if ((fourcc == kYuyv || fourcc == kUyvy || fourcc == kYvyu) && (w & 1)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* o = &out[(size_t(y) * w + x) * 3];
      switch (fourcc) {
        case kRgb24: std::memcpy(o, data + (size_t(h - 1 - y) * w + x) * 3, 3); break;
        case kI420:
        case kYv12: {
          const uint8_t* first = data + size_t(w) * h;
          const uint8_t* second = first + size_t(w / 2) * (h / 2);
          const size_t c = size_t(y / 2) * (w / 2) + x / 2;
          const int u = fourcc == kI420 ? first[c] : second[c];
          const int v = fourcc == kI420 ? second[c] : first[c];
          FromYuv(data[size_t(y) * w + x], u, v, o);
          break;
        }
        default: {  // packed 4:2:2
          const uint8_t* p = data + (size_t(y) * w + (x & ~1)) * 2;
          int Y, U, V;
          if (fourcc == kUyvy) Y = p[1 + (x & 1) * 2], U = p[0], V = p[2];
          else if (fourcc == kYvyu) Y = p[(x & 1) * 2], V = p[1], U = p[3];
          else Y = p[(x & 1) * 2], U = p[1], V = p[3];
          FromYuv(Y, U, V, o);
        }
      }
    }
  return true;
}

}  // namespace

struct PreviewWindow::Impl {
  xcb_connection_t* conn = nullptr;
  xcb_gcontext_t gc = 0;
  uint8_t depth = 0;
  int width = 0, height = 0;
  std::mutex drawLock;
  std::vector<uint8_t> bgr, pixels;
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
  // Pictures are put as 32-bit pixels: only a depth-24 or -32 root takes them.
  bool fourBytes = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) fourBytes = f.data->bits_per_pixel == 32;
  if (!screen || !fourBytes) {
    xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<PreviewWindow> w(new PreviewWindow);
  w->impl_ = std::make_unique<Impl>();
  Impl& m = *w->impl_;
  m.conn = c;
  m.depth = screen->root_depth;
  m.width = width;
  m.height = height;
  w->window_ = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w->window_, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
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
  m.gc = xcb_generate_id(c);
  xcb_create_gc(c, m.gc, w->window_, 0, nullptr);
  xcb_map_window(c, w->window_);
  xcb_flush(c);
  std::lock_guard lock(g_registryLock);
  g_registry[w->window_] = w.get();
  return w;
}

PreviewWindow* PreviewWindow::Find(uint32_t id) {
  std::lock_guard lock(g_registryLock);
  auto it = g_registry.find(id);
  return it == g_registry.end() ? nullptr : it->second;
}

PreviewWindow::~PreviewWindow() {
  {
    std::lock_guard lock(g_registryLock);
    g_registry.erase(window_);
  }
  std::lock_guard lock(impl_->drawLock);
  xcb_free_gc(impl_->conn, impl_->gc);
  xcb_destroy_window(impl_->conn, window_);
  xcb_flush(impl_->conn);
  xcb_disconnect(impl_->conn);
}

bool PreviewWindow::Show(uint32_t fourcc, int32_t width, int32_t height, const uint8_t* data, uint32_t bytes) {
  Impl& m = *impl_;
  std::lock_guard lock(m.drawLock);
  if (!data || !ToBgr(fourcc, width, height, data, bytes, m.bgr)) return false;
  m.pixels.resize(size_t(m.width) * m.height * 4);
  for (int y = 0; y < m.height; ++y) {
    const int sy = y * height / m.height;
    for (int x = 0; x < m.width; ++x) {
      const uint8_t* s = &m.bgr[(size_t(sy) * width + x * width / m.width) * 3];
      uint8_t* o = &m.pixels[(size_t(y) * m.width + x) * 4];
      o[0] = s[0];
      o[1] = s[1];
      o[2] = s[2];
      o[3] = 0;
    }
  }
  xcb_put_image(m.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, m.gc, static_cast<uint16_t>(m.width),
                static_cast<uint16_t>(m.height), 0, 0, 0, m.depth, static_cast<uint32_t>(m.pixels.size()),
                m.pixels.data());
  xcb_flush(m.conn);
  return !xcb_connection_has_error(m.conn);
}

}  // namespace plat::camera
