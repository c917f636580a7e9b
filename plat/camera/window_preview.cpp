#include "plat/camera/window_preview.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/base/job_thread.h"
#include "plat/camera/picture_bgr.h"

namespace plat::camera {

namespace {

// How often the thread looks at the owner's window while no picture comes.
constexpr auto kEventPoll = std::chrono::milliseconds(100);
constexpr int kCreationWaits = 10;
constexpr auto kCreationWait = std::chrono::milliseconds(20);

struct Picture {
  uint32_t fourcc = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> data;
};

template <typename T>
struct Reply {
  T* r;
  explicit Reply(T* p) : r(p) {}
  Reply(const Reply&) = delete;
  Reply& operator=(Reply&& o) noexcept {
    std::swap(r, o.r);
    return *this;
  }
  ~Reply() { free(r); }
  T* operator->() const { return r; }
  explicit operator bool() const { return r != nullptr; }
};

// The visual of a window whose pixels we can put as 0x00RRGGBB words.
bool PutsRgbWords(xcb_connection_t* c, uint32_t window, uint8_t depth) {
  Reply attrs(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!attrs) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  // Words go as this machine stores them.
  const bool little = std::endian::native == std::endian::little;
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != little) return false;
  bool words = false;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) words = f.data->bits_per_pixel == 32;
  if (!words) return false;
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != depth) continue;
      for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == attrs->visual)
          return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                 v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    }
  return false;
}

}  // namespace

struct WindowPreview::Impl {
  xcb_connection_t* conn = nullptr;
  uint32_t owner = 0, child = 0;
  xcb_gcontext_t gc = 0;
  uint8_t depth = 0;
  uint32_t alpha = 0;  // a 32-bit visual's opaque bits
  int width = 0, height = 0;
  std::atomic<bool> gone{false};
  std::atomic<uint64_t> drawn{0};

  std::mutex lock;
  std::condition_variable wake;
  bool stop = false, fresh = false;
  Picture pending;
  plat::JobThread thread;

  // Drawing thread only.
  Picture work;
  std::vector<uint8_t> bgr;
  int bgrWidth = 0, bgrHeight = 0;
  std::vector<uint32_t> pixels;  // the last picture at the child's size
  bool shown = false;
  bool mapped = false;

  void Run();
  void Events(bool& redraw);
  void Scale();
  void Put();
};

WindowPreview::WindowPreview() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<WindowPreview> WindowPreview::Attach(uint32_t window, const char* display) {
  if (!window) return nullptr;
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  // The owner's program may not have sent its window's creation yet.
  Reply geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  for (int i = 0; !geo && i < kCreationWaits; ++i) {
    std::this_thread::sleep_for(kCreationWait);
    geo = Reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  }
  // The desktop itself is never a preview.
  bool root = false;
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
    root = root || s.data->root == window;
  if (!geo || root || (geo->depth != 24 && geo->depth != 32) || !PutsRgbWords(c, window, geo->depth)) {
    xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<WindowPreview> p(new WindowPreview);
  Impl& m = *p->impl_;
  m.conn = c;
  m.owner = window;
  m.depth = geo->depth;
  m.alpha = geo->depth == 32 ? 0xFF000000u : 0;
  m.width = std::max<int>(1, geo->width);
  m.height = std::max<int>(1, geo->height);
  m.child = xcb_generate_id(c);
  // No background of its own: until the first picture the owner shows what
  // it drew, and the child is mapped with that picture.
  const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_void_cookie_t made = xcb_create_window_checked(
      c, XCB_COPY_FROM_PARENT, m.child, window, 0, 0, static_cast<uint16_t>(m.width), static_cast<uint16_t>(m.height),
      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
  if (xcb_generic_error_t* e = xcb_request_check(c, made)) {
    free(e);
    xcb_disconnect(c);
    p->impl_->conn = nullptr;
    return nullptr;
  }
  // Its size changes and its end reach us too.
  const uint32_t ownerEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, ownerEvents);
  m.gc = xcb_generate_id(c);
  xcb_create_gc(c, m.gc, m.child, 0, nullptr);
  xcb_flush(c);
  // Without its drawing thread there is no preview: the destructor undoes the window.
  if (!m.thread.Start("camera preview", [&m] { m.Run(); })) return nullptr;
  return p;
}

WindowPreview::~WindowPreview() {
  Impl& m = *impl_;
  if (!m.conn) return;
  {
    std::lock_guard l(m.lock);
    m.stop = true;
  }
  m.wake.notify_all();
  m.thread.Join();
  if (!m.gone) {
    const uint32_t none[] = {0};
    xcb_change_window_attributes(m.conn, m.owner, XCB_CW_EVENT_MASK, none);
    xcb_destroy_window(m.conn, m.child);
  }
  xcb_free_gc(m.conn, m.gc);
  // Waits until the server has done it: the owner may be destroyed next.
  free(xcb_get_input_focus_reply(m.conn, xcb_get_input_focus(m.conn), nullptr));
  xcb_disconnect(m.conn);
}

void WindowPreview::Offer(uint32_t fourcc, int32_t width, int32_t height, const uint8_t* data, uint32_t bytes) {
  Impl& m = *impl_;
  if (!data || !bytes || m.gone) return;
  {
    std::lock_guard l(m.lock);
    m.pending.fourcc = fourcc;
    m.pending.width = width;
    m.pending.height = height;
    m.pending.data.assign(data, data + bytes);
    m.fresh = true;
  }
  m.wake.notify_one();
}

uint32_t WindowPreview::childWindow() const { return impl_->child; }
uint64_t WindowPreview::drawn() const { return impl_->drawn.load(); }
bool WindowPreview::ownerGone() const { return impl_->gone.load(); }

void WindowPreview::Impl::Run() {
  for (;;) {
    bool have = false;
    {
      std::unique_lock l(lock);
      wake.wait_for(l, kEventPoll, [this] { return stop || fresh; });
      if (stop) return;
      if (fresh) {
        std::swap(pending, work);
        fresh = false;
        have = true;
      }
    }
    bool redraw = false;
    Events(redraw);
    if (gone) continue;  // nothing more to draw into; the owner still stops us
    if (have && PictureToBgr(work.fourcc, work.width, work.height, work.data.data(),
                             static_cast<uint32_t>(work.data.size()), bgr)) {
      bgrWidth = work.width;
      bgrHeight = work.height;
      Scale();
      shown = true;
      redraw = true;
    }
    if (redraw && shown) Put();
  }
}

void WindowPreview::Impl::Events(bool& redraw) {
  if (xcb_connection_has_error(conn)) {
    gone = true;
    return;
  }
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
    switch (e->response_type & 0x7F) {
      case 0: {  // an error: the windows went away under a request
        const auto* err = reinterpret_cast<xcb_generic_error_t*>(e);
        if (err->resource_id == child || err->resource_id == owner) gone = true;
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
        if (d->window == child || d->window == owner) gone = true;
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* cfg = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        if (cfg->window == owner && (cfg->width != width || cfg->height != height) && cfg->width && cfg->height) {
          width = cfg->width;
          height = cfg->height;
          const uint32_t size[] = {uint32_t(width), uint32_t(height)};
          xcb_configure_window(conn, child, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          if (shown) Scale();
          redraw = true;
        }
        break;
      }
      case XCB_EXPOSE:
        redraw = true;
        break;
      default:
        break;
    }
    free(e);
  }
}

// The last picture stretched over the child's area.
void WindowPreview::Impl::Scale() {
  const int sw = bgrWidth, sh = bgrHeight;
  pixels.resize(size_t(width) * height);
  std::vector<int> columns(width);
  for (int x = 0; x < width; ++x) columns[x] = int(int64_t(x) * sw / width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &bgr[size_t(int64_t(y) * sh / height) * sw * 3];
    uint32_t* out = &pixels[size_t(y) * width];
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = row + columns[x];
      out[x] = alpha | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
  }
}

// In bands that fit one request.
void WindowPreview::Impl::Put() {
  if (pixels.size() != size_t(width) * height) return;
  if (!mapped) {
    xcb_map_window(conn, child);
    mapped = true;
  }
  const uint64_t maxBytes = uint64_t(xcb_get_maximum_request_length(conn)) * 4 - 64;
  const int rowsPerBand = std::max<int>(1, int(maxBytes / (uint64_t(width) * 4)));
  for (int y = 0; y < height; y += rowsPerBand) {
    const int rows = std::min(rowsPerBand, height - y);
    xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, child, gc, static_cast<uint16_t>(width), static_cast<uint16_t>(rows),
                  0, static_cast<int16_t>(y), 0, depth, static_cast<uint32_t>(size_t(width) * rows * 4),
                  reinterpret_cast<const uint8_t*>(&pixels[size_t(y) * width]));
  }
  xcb_flush(conn);
  if (xcb_connection_has_error(conn)) {
    gone = true;
    return;
  }
  ++drawn;
}

}  // namespace plat::camera
