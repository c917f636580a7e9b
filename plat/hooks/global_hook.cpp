#include "plat/hooks/global_hook.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/base/paths.h"
#include "plat/hooks/virtual_keys.h"
#include "plat/hooks/x_util.h"

namespace plat::hooks {

constexpr int kFirstKey = 1, kLastKey = 12;
constexpr uint32_t XK_Escape = 0xff1b;

struct GlobalHook::Impl {
  GlobalHookConfig cfg;
  x::Connection x;
  x::KeyMap keys;
  uint8_t xiOpcode = 0;
  xcb_window_t slideShow = 0;
  uint32_t grabbed = 0;  // bit n: Fn is grabbed
  int inotifyFd = -1;

  ~Impl() {
    if (inotifyFd >= 0) ::close(inotifyFd);
  }

  std::vector<uint16_t> LockCombos() {
    uint16_t num = 0, scroll = 0;
    x::LockMasks(x.conn, keys, &num, &scroll);
    std::vector<uint16_t> out;
    const uint16_t locks[] = {XCB_MOD_MASK_LOCK, num, scroll};
    for (unsigned bits = 0; bits < 8; ++bits) {
      uint16_t m = 0;
      for (unsigned i = 0; i < 3; ++i)
        if (bits & (1u << i)) m |= locks[i];
      bool dup = false;
      for (uint16_t o : out) dup = dup || o == m;
      if (!dup) out.push_back(m);
    }
    return out;
  }

  void SetKey(int n, bool grab, const std::vector<uint16_t>& combos) {
    for (uint8_t code : keys.KeycodesOf(KeysymOfF(n))) {
      for (uint16_t mods : combos) {
        if (grab) {
          // A key another client grabbed first stays theirs.
          xcb_generic_error_t* e = xcb_request_check(
              x.conn, xcb_grab_key_checked(x.conn, 0, x.root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
          std::free(e);
        } else {
          xcb_ungrab_key(x.conn, code, x.root, mods);
        }
      }
    }
  }

  void Regrab(uint32_t want, bool force) {
    std::vector<uint16_t> combos = LockCombos();
    for (int n = kFirstKey; n <= kLastKey; ++n) {
      uint32_t bit = 1u << n;
      bool now = grabbed & bit, next = want & bit;
      if (force && now) SetKey(n, false, combos);
      if (next && (force || !now)) SetKey(n, true, combos);
      if (!next && now && !force) SetKey(n, false, combos);
    }
    grabbed = want;
    xcb_flush(x.conn);
  }

  int FunctionKeyOf(uint8_t keycode) const {
    uint32_t sym = keys.KeysymOf(keycode);
    for (int n = kFirstKey; n <= kLastKey; ++n)
      if (sym == KeysymOfF(n)) return n;
    return 0;
  }

  bool SlideShowHasInput() {
    int32_t px = 0, py = 0;
    xcb_window_t child = 0;
    if (x::QueryPointer(x.conn, x.root, &px, &py, &child) && child && x::IsWithin(x.conn, slideShow, child))
      return true;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> f(
        xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr), &std::free);
    return f && f->focus > 1 && x::IsWithin(x.conn, f->focus, slideShow);
  }

  bool PointerInSlideShow(int32_t* px) {
    int32_t py = 0;
    xcb_window_t child = 0;
    if (!x::QueryPointer(x.conn, x.root, px, &py, &child) || !child) return false;
    // The pointer's top-level window is the slide show or its frame.
    return x::IsWithin(x.conn, slideShow, child);
  }

  void OnRaw(const xcb_ge_generic_event_t* ge) {
    if (!slideShow) return;
    if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS || ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE) {
      auto* b = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(ge);
      HookEvent ev{HookEvent::SlideLeftDown, 0};
      if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS && b->detail == 1) ev.kind = HookEvent::SlideLeftDown;
      else if (ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE && b->detail == 1) ev.kind = HookEvent::SlideLeftUp;
      else if (ge->event_type == XCB_INPUT_RAW_BUTTON_RELEASE && b->detail == 3) ev.kind = HookEvent::SlideRightUp;
      else return;
      if (PointerInSlideShow(&ev.value)) cfg.event(ev);
    } else if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
      auto* k = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(ge);
      if (keys.KeysymOf(static_cast<uint8_t>(k->detail)) != XK_Escape) return;
      if (SlideShowHasInput()) cfg.event(HookEvent{HookEvent::SlideEscapeUp, 0});
    }
  }

  // False when the connection broke.
  bool Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x.conn)) {
      uint8_t type = e->response_type & 0x7f;
      if (type == XCB_KEY_RELEASE) {
        auto* k = reinterpret_cast<xcb_key_release_event_t*>(e);
        int n = FunctionKeyOf(k->detail);
        // The grab may have ended between press and release.
        if (n && (grabbed & (1u << n))) cfg.event(HookEvent{HookEvent::FunctionKeyUp, n});
      } else if (type == XCB_MAPPING_NOTIFY) {
        keys.Load(x.conn);
        Regrab(grabbed, true);
      } else if (type == XCB_GE_GENERIC) {
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(e);
        if (ge->extension == xiOpcode) OnRaw(ge);
      }
      std::free(e);
    }
    return !xcb_connection_has_error(x.conn);
  }

  void OnWatchedChange() {
    char buf[4096];
    while (::read(inotifyFd, buf, sizeof buf) > 0) {
    }
    Regrab(cfg.hotKeys(), false);
    if (cfg.applied) cfg.applied();
  }
};

GlobalHook::GlobalHook() = default;
GlobalHook::~GlobalHook() { Stop(); }

bool GlobalHook::Start(GlobalHookConfig cfg) {
  Stop();
  auto impl = std::make_unique<Impl>();
  impl->cfg = std::move(cfg);
  if (!impl->x.Open(impl->cfg.display)) return false;
  impl->xiOpcode = x::XInput2Opcode(impl->x.conn);
  if (!impl->xiOpcode || !impl->keys.Load(impl->x.conn)) return false;
  // One release per hold: the server sends no release for auto-repeats.
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(impl->x.conn, &xcb_xkb_id);
  if (xkb && xkb->present) {
    std::free(xcb_xkb_use_extension_reply(impl->x.conn, xcb_xkb_use_extension(impl->x.conn, 1, 0), nullptr));
    std::free(xcb_xkb_per_client_flags_reply(
        impl->x.conn,
        xcb_xkb_per_client_flags(impl->x.conn, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
  }
  if (!impl->cfg.watchPath.empty()) {
    impl->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (impl->inotifyFd < 0 ||
        inotify_add_watch(impl->inotifyFd, impl->cfg.watchPath.c_str(), IN_MODIFY) < 0)
      return false;
  }
  if (impl->cfg.slideShow) {
    impl->slideShow = x::FindSlideShowWindow(impl->x.conn, impl->x.root);
    if (impl->slideShow &&
        !x::SelectRawEvents(impl->x.conn, impl->x.root,
                            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE))
      impl->slideShow = 0;
  }
  slideShowWatched_ = impl->slideShow != 0;
  impl->Regrab(impl->cfg.hotKeys(), false);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) return false;
  impl_ = std::move(impl);
  Impl* p = impl_.get();
  int stopFd = stopFd_;
  // A failure ends the thread; the grabs go with the connection.
  auto loop = [p, stopFd] {
    pollfd fds[3] = {{xcb_get_file_descriptor(p->x.conn), POLLIN, 0}, {stopFd, POLLIN, 0}, {p->inotifyFd, POLLIN, 0}};
    nfds_t n = p->inotifyFd >= 0 ? 3 : 2;
    while (p->Drain()) {
      if (::poll(fds, n, -1) < 0) continue;
      if (fds[1].revents) break;
      if (n == 3 && fds[2].revents) p->OnWatchedChange();
    }
  };
  if (!thread_.Start("hotkey-hook", loop)) {
    Stop();
    return false;
  }
  return true;
}

void GlobalHook::Stop() {
  if (thread_.Joinable()) {
    uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) != sizeof one) {
      // eventfd writes of 1 cannot fail short of overflow
    }
    thread_.Join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  stopFd_ = -1;
  impl_.reset();  // disconnecting releases the grabs
  slideShowWatched_ = false;
}

uint32_t FindSlideShowWindow(const char* display) {
  x::Connection x;
  if (!x.Open(display)) return 0;
  return x::FindSlideShowWindow(x.conn, x.root);
}

}  // namespace plat::hooks
