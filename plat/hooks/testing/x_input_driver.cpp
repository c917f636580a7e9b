#include "plat/hooks/testing/x_input_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace hooktest {
namespace {

xcb_connection_t* C(void* p) { return static_cast<xcb_connection_t*>(p); }

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

xcb_window_t RootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Maps the window and waits until it shows; the map is asked again now and
// then, since a window manager that is starting drops the requests it gets.
bool MapAndWait(xcb_connection_t* c, xcb_window_t w) {
  for (int i = 0; i < 500; ++i) {
    if (i % 20 == 0) {
      xcb_map_window(c, w);
      xcb_flush(c);
    }
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (viewable) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

XInputDriver::XInputDriver(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  conn_ = c;
  root_ = RootOf(c);
}

XInputDriver::~XInputDriver() {
  if (conn_) xcb_disconnect(C(conn_));
}

uint8_t XInputDriver::KeycodeOf(uint32_t keysym) {
  xcb_connection_t* c = C(conn_);
  const xcb_setup_t* s = xcb_get_setup(c);
  uint8_t count = static_cast<uint8_t>(s->max_keycode - s->min_keycode + 1);
  auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, s->min_keycode, count), nullptr);
  uint8_t code = 0;
  if (r) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    int n = xcb_get_keyboard_mapping_keysyms_length(r);
    for (int i = 0; i < n && !code; ++i)
      if (syms[i] == keysym) code = static_cast<uint8_t>(s->min_keycode + i / r->keysyms_per_keycode);
    std::free(r);
  }
  return code;
}

void XInputDriver::Key(uint32_t keysym, bool down) {
  if (!conn_) return;
  xcb_test_fake_input(C(conn_), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, KeycodeOf(keysym), XCB_CURRENT_TIME,
                      XCB_NONE, 0, 0, 0);
  Sync();
}

void XInputDriver::Tap(uint32_t keysym) {
  Key(keysym, true);
  Key(keysym, false);
}

void XInputDriver::Button(int button, bool down) {
  if (!conn_) return;
  xcb_test_fake_input(C(conn_), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  Sync();
}

void XInputDriver::Click(int button) {
  Button(button, true);
  Button(button, false);
}

void XInputDriver::MoveTo(int x, int y) {
  if (!conn_) return;
  xcb_test_fake_input(C(conn_), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 0);
  Sync();
}

void XInputDriver::Sync() {
  if (conn_) std::free(xcb_get_input_focus_reply(C(conn_), xcb_get_input_focus(C(conn_)), nullptr));
}

WindowManager::WindowManager(const std::string& display) {
  std::string env = "DISPLAY=" + display;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  const char* argv[] = {"openbox", "--sm-disable", nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "openbox", &fa, nullptr, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return;
  pid_ = pid;
  // Running once it has put its check window on the root.
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  for (int i = 0; i < 200; ++i) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, RootOf(c), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    bool up = r && xcb_get_property_value_length(r) == 4;
    std::free(r);
    if (up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // It announces itself before it handles requests, and drops what arrived
  // while it started: ready once it has shown a probe window.
  xcb_screen_t* scr = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, scr->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    scr->root_visual, 0, nullptr);
  MapAndWait(c, probe);
  xcb_destroy_window(c, probe);
  xcb_flush(c);
  xcb_disconnect(c);
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

TestWindow::TestWindow(const std::string& display, int x, int y, int w, int h, const std::string& title,
                       const std::string& wmClass) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return;
  }
  conn_ = c;
  const xcb_setup_t* s = xcb_get_setup(c);
  xcb_screen_t* scr = xcb_setup_roots_iterator(s).data;
  min_ = s->min_keycode;
  auto* km = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, s->min_keycode, static_cast<uint8_t>(s->max_keycode - s->min_keycode + 1)),
      nullptr);
  if (km) {
    perCode_ = km->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km);
    syms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(km));
    std::free(km);
  }
  xcb_window_t win = xcb_generate_id(c);
  uint32_t values[] = {scr->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                             XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, scr->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    scr->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  std::string cls = wmClass + '\0' + wmClass + '\0';
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(cls.size()), cls.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8,
                      static_cast<uint32_t>(title.size()), title.data());
  // Position as asked, also under a window manager.
  uint32_t hints[18] = {};
  hints[0] = 1 | 2 | 4 | 8;  // USPosition USSize PPosition PSize
  hints[1] = static_cast<uint32_t>(x);
  hints[2] = static_cast<uint32_t>(y);
  hints[3] = static_cast<uint32_t>(w);
  hints[4] = static_cast<uint32_t>(h);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  MapAndWait(c, win);
  window_ = win;
}

TestWindow::~TestWindow() {
  if (conn_) xcb_disconnect(C(conn_));
}

void TestWindow::MarkFullScreen() {
  xcb_connection_t* c = C(conn_);
  const xcb_atom_t fullscreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &fullscreen);
  xcb_flush(c);
}

bool TestWindow::Focus() {
  if (!conn_) return false;
  xcb_connection_t* c = C(conn_);
  // A window manager may hand the focus on after mapping: the focus counts
  // once it has stayed for a moment.
  int stable = 0;
  for (int i = 0; i < 300 && stable < 5; ++i) {
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr);
    bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (viewable) {
      auto* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
      bool ours = f && f->focus == window_;
      std::free(f);
      if (ours) {
        ++stable;
      } else {
        stable = 0;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        xcb_flush(c);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return stable >= 5;
}

void TestWindow::Origin(int* x, int* y) {
  *x = *y = 0;
  if (!conn_) return;
  xcb_connection_t* c = C(conn_);
  auto* r = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, RootOf(c), 0, 0), nullptr);
  if (r) {
    *x = r->dst_x;
    *y = r->dst_y;
  }
  std::free(r);
}

const std::vector<TestWindow::Input>& TestWindow::Received() {
  if (!conn_) return received_;
  while (xcb_generic_event_t* e = xcb_poll_for_event(C(conn_))) {
    uint8_t type = e->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
      uint32_t sym = 0;
      if (perCode_ > 0 && k->detail >= min_) {
        size_t i = static_cast<size_t>(k->detail - min_) * static_cast<size_t>(perCode_);
        if (i < syms_.size()) sym = syms_[i];
      }
      received_.push_back({type == XCB_KEY_PRESS ? Input::KeyDown : Input::KeyUp, sym, 0});
    } else if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
      auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
      received_.push_back({type == XCB_BUTTON_PRESS ? Input::ButtonDown : Input::ButtonUp, 0, b->detail});
    }
    std::free(e);
  }
  return received_;
}

int TestWindow::Count(Input::Kind kind, uint32_t v) {
  int n = 0;
  for (const Input& in : Received())
    if (in.kind == kind && ((kind == Input::KeyDown || kind == Input::KeyUp) ? in.keysym == v : in.button == static_cast<int>(v)))
      ++n;
  return n;
}

bool TestWindow::WaitFor(Input::Kind kind, uint32_t v, int ms) {
  for (int waited = 0; waited <= ms; waited += 10) {
    if (Count(kind, v) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace hooktest
