#include "plat/ui/desktop_windows.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

namespace {

constexpr const char* kSkipProperty = "brvSkipTaskbar";

// A mapped window is asked for through the window manager; an unmapped one
// carries the state in its property when it is mapped.
bool ApplySkipTaskbar(QWidget* w) {
  if (!w || QGuiApplication::platformName() != "xcb") return false;
  Conn x;
  if (!x) return false;
  const auto win = static_cast<xcb_window_t>(w->winId());
  const bool skip = WantsSkipTaskbar(w);
  const xcb_atom_t state = Atom(x.c, "_NET_WM_STATE"), skipAtom = Atom(x.c, "_NET_WM_STATE_SKIP_TASKBAR");
  auto* attr = xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, win), nullptr);
  const bool mapped = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attr);
  if (mapped) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = state;
    ev.data.data32[0] = skip ? 1 : 0;  // add / remove
    ev.data.data32[1] = skipAtom;
    ev.data.data32[3] = 1;  // from an application
    xcb_send_event(x.c, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    std::vector<xcb_atom_t> atoms;
    auto* r = xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, win, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
      const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      const int n = xcb_get_property_value_length(r) / 4;
      for (int i = 0; i < n; ++i)
        if (a[i] != skipAtom) atoms.push_back(a[i]);
    }
    std::free(r);
    if (skip) atoms.push_back(skipAtom);
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, win, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());
  }
  // Done at the server before Qt maps the window on its own connection.
  std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
  return true;
}

class SkipTaskbarKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto* w = static_cast<QWidget*>(o);
      ApplySkipTaskbar(w);
      // Once managed, asked again: a window manager may drop the state of a
      // window it saw withdrawn.
      QTimer::singleShot(100, w, [w] { ApplySkipTaskbar(w); });
    }
    return false;
  }
};

}  // namespace

bool SetSkipTaskbar(QWidget* w, bool skip) {
  if (!w) return false;
  w->setProperty(kSkipProperty, skip);
  if (!w->property("brvSkipKeeper").toBool()) {
    w->installEventFilter(new SkipTaskbarKeeper(w));
    w->setProperty("brvSkipKeeper", true);
  }
  return w->isVisible() || w->testAttribute(Qt::WA_WState_Created) ? ApplySkipTaskbar(w) : false;
}

bool WantsSkipTaskbar(const QWidget* w) { return w && w->property(kSkipProperty).toBool(); }

}  // namespace ui
