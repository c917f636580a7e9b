#include "plat/screen/testing/x_test_display.h"

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace screentest {
namespace {

pid_t LockOwner(const std::string& lockPath) {
  std::ifstream in(lockPath);
  long pid = -1;
  if (!(in >> pid)) return -1;
  return static_cast<pid_t>(pid);
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, int depth) {
  for (int n = 180; n < 260; ++n) {
    const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (std::filesystem::exists(sock) || std::filesystem::exists(lock)) continue;
    const std::string disp = ":" + std::to_string(n);
    const std::string geom = std::to_string(width) + "x" + std::to_string(height) + "x" +
                             std::to_string(depth);
    const char* argv[] = {"Xvfb", disp.c_str(), "-screen", "0", geom.c_str(), "-nolisten", "tcp",
                          "+extension", "RANDR", "-noreset", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    for (int i = 0; i < 100; ++i) {
      // Another test may have started a server on the same number at the
      // same moment: the socket is ours only when the lock names our pid.
      if (std::filesystem::exists(sock) && LockOwner(lock) == pid) {
        pid_ = pid;
        display_ = disp;
        return;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // lost the race for n
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

XPainter::XPainter(const char* display) {
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  conn_ = c;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  root_ = s->root;
  depth_ = s->root_depth;
  for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f)) {
    if (f.data->depth == depth_) bpp_ = f.data->bits_per_pixel;
  }
}

XPainter::~XPainter() {
  if (conn_) xcb_disconnect(static_cast<xcb_connection_t*>(conn_));
}

int XPainter::depth() const { return depth_; }

bool XPainter::Show(int x, int y, int w, int h, const std::vector<uint8_t>& pixels) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c) return false;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  window_ = xcb_generate_id(c);
  const uint32_t values[] = {s->black_pixel, 1, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, root_, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  gc_ = xcb_generate_id(c);
  xcb_create_gc(c, gc_, window_, 0, nullptr);
  xcb_map_window(c, window_);
  xcb_flush(c);
  // Draw once the window is exposed, so the pixels are not cleared after.
  while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
    const bool exposed = (ev->response_type & 0x7F) == XCB_EXPOSE;
    std::free(ev);
    if (exposed) break;
  }
  return Put(0, 0, w, h, pixels);
}

bool XPainter::Put(int x, int y, int w, int h, const std::vector<uint8_t>& pixels) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  const size_t rowBytes = static_cast<size_t>(w) * bpp_ / 8;
  const size_t stride = (rowBytes + 3) / 4 * 4;
  if (pixels.size() < rowBytes * h) return false;
  // Row by row keeps each request small and the row padding right.
  std::vector<uint8_t> row(stride);
  for (int r = 0; r < h; ++r) {
    std::memcpy(row.data(), pixels.data() + rowBytes * r, rowBytes);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(w), 1,
                  static_cast<int16_t>(x), static_cast<int16_t>(y + r), 0,
                  static_cast<uint8_t>(depth_), static_cast<uint32_t>(stride), row.data());
  }
  Sync();
  return true;
}

void XPainter::Move(int x, int y) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  const uint32_t v[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
  Sync();
}

static xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  auto* rep = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = rep ? rep->atom : XCB_NONE;
  std::free(rep);
  return a;
}

void XPainter::MakeActive(const std::string& utf8Title, uint32_t pid) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  const xcb_atom_t utf8 = InternAtom(c, "UTF8_STRING");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, InternAtom(c, "_NET_WM_NAME"), utf8, 8,
                      static_cast<uint32_t>(utf8Title.size()), utf8Title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, InternAtom(c, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root_, InternAtom(c, "_NET_ACTIVE_WINDOW"),
                      XCB_ATOM_WINDOW, 32, 1, &window_);
  Sync();
}

void XPainter::SetTitle(const std::string& utf8Title) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, InternAtom(c, "_NET_WM_NAME"),
                      InternAtom(c, "UTF8_STRING"), 8, static_cast<uint32_t>(utf8Title.size()),
                      utf8Title.data());
  Sync();
}

void XPainter::WarpPointer(int x, int y) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c) return;
  xcb_warp_pointer(c, XCB_NONE, root_, 0, 0, 0, 0, static_cast<int16_t>(x),
                   static_cast<int16_t>(y));
  Sync();
}

void XPainter::MovePointer(int x, int y) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c) return;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  Sync();
}

void XPainter::SetCursorGlyph(int glyph) {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c || !window_) return;
  const xcb_font_t font = xcb_generate_id(c);
  xcb_open_font(c, font, 6, "cursor");
  const xcb_cursor_t cursor = xcb_generate_id(c);
  xcb_create_glyph_cursor(c, cursor, font, font, static_cast<uint16_t>(glyph),
                          static_cast<uint16_t>(glyph + 1), 0, 0, 0, 0xffff, 0xffff, 0xffff);
  xcb_change_window_attributes(c, window_, XCB_CW_CURSOR, &cursor);
  xcb_free_cursor(c, cursor);
  xcb_close_font(c, font);
  Sync();
}

void XPainter::Sync() {
  auto* c = static_cast<xcb_connection_t*>(conn_);
  if (!c) return;
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace screentest
