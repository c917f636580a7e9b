#include "plat/hooks/x_util.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace plat::hooks::x {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

constexpr uint32_t XK_Num_Lock = 0xff7f;
constexpr uint32_t XK_Scroll_Lock = 0xff14;
constexpr uint32_t kMaxTitleBytes = 64 * 1024;

std::string LatinToUtf8(const char* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char ch = static_cast<unsigned char>(p[i]);
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

}  // namespace

Connection::~Connection() {
  if (conn) xcb_disconnect(conn);
}

bool Connection::Open(const char* display) {
  int screenNum = 0;
  conn = xcb_connect(display && *display ? display : nullptr, &screenNum);
  if (!conn || xcb_connection_has_error(conn)) return false;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return false;
  root = it.data->root;
  return true;
}

bool KeyMap::Load(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  min_ = setup->min_keycode;
  uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  Reply<xcb_get_keyboard_mapping_reply_t> r(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_, count), nullptr));
  if (!r) return false;
  perCode_ = r->keysyms_per_keycode;
  const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(r.get());
  int n = xcb_get_keyboard_mapping_keysyms_length(r.get());
  syms_.assign(s, s + n);
  return perCode_ > 0;
}

uint32_t KeyMap::KeysymOf(uint8_t keycode) const {
  if (perCode_ <= 0 || keycode < min_) return 0;
  size_t i = static_cast<size_t>(keycode - min_) * static_cast<size_t>(perCode_);
  return i < syms_.size() ? syms_[i] : 0;
}

std::vector<uint8_t> KeyMap::KeycodesOf(uint32_t keysym) const {
  std::vector<uint8_t> out;
  if (perCode_ <= 0) return out;
  for (size_t i = 0; i < syms_.size(); ++i) {
    if (syms_[i] != keysym) continue;
    uint8_t code = static_cast<uint8_t>(min_ + i / static_cast<size_t>(perCode_));
    if (out.empty() || out.back() != code) out.push_back(code);
  }
  return out;
}

void LockMasks(xcb_connection_t* c, const KeyMap& keys, uint16_t* numLock, uint16_t* scrollLock) {
  *numLock = *scrollLock = 0;
  Reply<xcb_get_modifier_mapping_reply_t> r(
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
  if (!r) return;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r.get());
  int per = r->keycodes_per_modifier;
  std::vector<uint8_t> num = keys.KeycodesOf(XK_Num_Lock), scroll = keys.KeycodesOf(XK_Scroll_Lock);
  auto has = [](const std::vector<uint8_t>& v, uint8_t k) {
    for (uint8_t x : v)
      if (x == k) return true;
    return false;
  };
  for (int mod = 0; mod < 8; ++mod) {
    for (int j = 0; j < per; ++j) {
      uint8_t k = codes[mod * per + j];
      if (!k) continue;
      if (has(num, k)) *numLock |= static_cast<uint16_t>(1u << mod);
      if (has(scroll, k)) *scrollLock |= static_cast<uint16_t>(1u << mod);
    }
  }
}

uint8_t XInput2Opcode(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
  if (!ext || !ext->present) return 0;
  Reply<xcb_input_xi_query_version_reply_t> v(
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!v || v->major_version < 2 || (v->major_version == 2 && v->minor_version < 2)) return 0;
  return ext->major_opcode;
}

bool SelectRawEvents(xcb_connection_t* c, xcb_window_t root, uint32_t mask) {
  struct {
    xcb_input_event_mask_t head;
    uint32_t bits;
  } m{};
  m.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
  m.head.mask_len = 1;
  m.bits = mask;
  xcb_generic_error_t* err = xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &m.head));
  if (err) {
    std::free(err);
    return false;
  }
  return true;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

namespace {

// WM_CLASS as instance and class; both empty when the window has none.
std::pair<std::string, std::string> ClassOf(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!r || r->format != 8) return {};
  const char* p = static_cast<const char*>(xcb_get_property_value(r.get()));
  size_t n = static_cast<size_t>(xcb_get_property_value_length(r.get()));
  // "instance\0class\0"
  size_t first = strnlen(p, n);
  if (first >= n) return {std::string(p, first), ""};
  return {std::string(p, first), std::string(p + first + 1, strnlen(p + first + 1, n - first - 1))};
}

bool HasAtom(xcb_connection_t* c, xcb_window_t w, xcb_atom_t list, xcb_atom_t wanted) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, list, XCB_ATOM_ATOM, 0, 64), nullptr));
  if (!r || r->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / 4;
  return std::find(atoms, atoms + n, wanted) != atoms + n;
}

bool IsViewable(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_get_window_attributes_reply_t> r(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w) {
  Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!r) return {};
  const xcb_window_t* ch = xcb_query_tree_children(r.get());
  return std::vector<xcb_window_t>(ch, ch + xcb_query_tree_children_length(r.get()));
}

bool HasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
  return r && r->type != XCB_ATOM_NONE;
}

}  // namespace

xcb_window_t FindSlideShowWindow(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), fullscreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
  auto isShow = [&](xcb_window_t w) {
    const auto [instance, cls] = ClassOf(c, w);
    if (cls == "screenClass") return true;
    // Impress's windows all carry the instance "libreoffice"; its show's
    // is the one in full-screen state.
    return instance == "libreoffice" && IsViewable(c, w) && HasAtom(c, w, state, fullscreen);
  };
  for (xcb_window_t top : Children(c, root)) {
    if (isShow(top)) return top;
    for (xcb_window_t inner : Children(c, top))
      if (isShow(inner)) return inner;
  }
  return 0;
}

bool IsWithin(xcb_connection_t* c, xcb_window_t w, xcb_window_t ancestor) {
  for (int depth = 0; w != 0 && depth < 64; ++depth) {
    if (w == ancestor) return true;
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!r || r->parent == r->root) return false;
    w = r->parent;
  }
  return false;
}

bool QueryPointer(xcb_connection_t* c, xcb_window_t root, int32_t* x, int32_t* y, xcb_window_t* child) {
  Reply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
  if (!r) return false;
  *x = r->root_x;
  *y = r->root_y;
  if (child) *child = r->child;
  return true;
}

xcb_window_t ClientWindowAt(xcb_connection_t* c, xcb_window_t root, int32_t x, int32_t y) {
  xcb_atom_t wmState = Atom(c, "WM_STATE");
  xcb_window_t cur = root, client = 0, deepest = 0;
  for (int depth = 0; depth < 64; ++depth) {
    Reply<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, cur, static_cast<int16_t>(x), static_cast<int16_t>(y)), nullptr));
    if (!r || r->child == XCB_WINDOW_NONE) break;
    cur = r->child;
    deepest = cur;
    if (!client && wmState != XCB_ATOM_NONE && HasProperty(c, cur, wmState)) client = cur;
  }
  return client ? client : deepest;
}

std::string WindowTitle(xcb_connection_t* c, xcb_window_t w) {
  if (!w) return "";
  xcb_atom_t netName = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, netName, utf8, 0, kMaxTitleBytes / 4), nullptr));
  if (r && r->format == 8 && r->type == utf8) {
    const char* p = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(p, static_cast<size_t>(xcb_get_property_value_length(r.get())));
  }
  r.reset(xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTitleBytes / 4), nullptr));
  if (!r || r->format != 8) return "";
  const char* p = static_cast<const char*>(xcb_get_property_value(r.get()));
  size_t n = static_cast<size_t>(xcb_get_property_value_length(r.get()));
  if (r->type == utf8) return std::string(p, n);
  return LatinToUtf8(p, n);
}

}  // namespace plat::hooks::x
