// Monitors and modes of the X display through RandR 1.2+: a monitor is an
// active CRTC, named after its first output; its modes are that output's.
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "plat/display/display.h"

namespace plat::display {
namespace {

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

int32_t RefreshOf(const xcb_randr_mode_info_t& m) {
  const double pixels = static_cast<double>(m.htotal) * m.vtotal;
  if (m.dot_clock == 0 || pixels == 0) return 0;
  return static_cast<int32_t>(std::lround(m.dot_clock / pixels));
}

class RandRDisplay : public DisplayBackend {
 public:
  ~RandRDisplay() override {
    if (conn_) xcb_disconnect(conn_);
  }

  bool Open(const char* display) {
    int screenNum = 0;
    conn_ = xcb_connect(display && *display ? display : nullptr, &screenNum);
    if (!conn_ || xcb_connection_has_error(conn_)) return false;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    root_ = it.data->root;
    widthPx_ = it.data->width_in_pixels;
    heightPx_ = it.data->height_in_pixels;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == it.data->root_depth) bpp_ = f.data->bits_per_pixel;
    Reply<xcb_randr_query_version_reply_t> ver(
        xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 2), nullptr));
    randr_ = ver && (ver->major_version > 1 || ver->minor_version >= 2);
    return true;
  }

  int32_t BitsPerPixel() override { return bpp_; }

  std::vector<MonitorInfo> Monitors() override {
    std::vector<MonitorInfo> out;
    if (Load()) {
      Reply<xcb_randr_get_output_primary_reply_t> prim(
          xcb_randr_get_output_primary_reply(conn_, xcb_randr_get_output_primary(conn_, root_), nullptr));
      const xcb_randr_output_t primary = prim ? prim->output : XCB_NONE;
      for (const Output& o : outputs_) {
        if (o.crtc == XCB_NONE || !o.crtcInfo || o.crtcInfo->mode == XCB_NONE) continue;
        const auto* c = o.crtcInfo.get();
        out.push_back({o.crtc, {c->x, c->y, c->x + c->width, c->y + c->height}, o.name, o.id == primary});
      }
      bool anyPrimary = false;
      for (const MonitorInfo& m : out) anyPrimary |= m.primary;
      if (!anyPrimary && !out.empty()) out.front().primary = true;
    }
    if (out.empty()) out.push_back({1, {0, 0, widthPx_, heightPx_}, "default", true});
    return out;
  }

  bool CurrentMode(std::string_view device, Mode& mode) override {
    const Output* o = Find(device);
    if (!o || !o->crtcInfo) return false;
    const xcb_randr_mode_info_t* m = ModeInfo(o->crtcInfo->mode);
    if (!m) return false;
    mode = {m->width, m->height, bpp_, RefreshOf(*m)};
    return true;
  }

  bool EnumMode(std::string_view device, int32_t n, Mode& mode) override {
    const Output* o = Find(device);
    if (!o || n < 0 || static_cast<size_t>(n) >= o->modes.size()) return false;
    const xcb_randr_mode_info_t* m = ModeInfo(o->modes[static_cast<size_t>(n)]);
    if (!m) return false;
    mode = {m->width, m->height, bpp_, RefreshOf(*m)};
    return true;
  }

  bool SetMode(std::string_view device, int32_t width, int32_t height) override {
    Mode current;
    CurrentMode(device, current);
    const Output* o = Find(device);  // after CurrentMode, which reloads the outputs
    if (!o || !o->crtcInfo) return false;
    xcb_randr_mode_t pick = XCB_NONE;
    for (xcb_randr_mode_t id : o->modes) {
      const xcb_randr_mode_info_t* m = ModeInfo(id);
      if (!m || m->width != width || m->height != height) continue;
      if (pick == XCB_NONE || RefreshOf(*m) == current.refresh) pick = id;
    }
    if (pick == XCB_NONE) return false;
    const xcb_randr_crtc_t crtc = o->crtc;
    const auto* c = o->crtcInfo.get();

    // The screen is the box around every monitor after the switch.
    int32_t w = 0, h = 0;
    for (const Output& other : outputs_) {
      if (!other.crtcInfo || other.crtcInfo->mode == XCB_NONE) continue;
      const auto* oc = other.crtcInfo.get();
      const bool self = other.crtc == crtc;
      w = std::max(w, oc->x + (self ? width : oc->width));
      h = std::max(h, oc->y + (self ? height : oc->height));
    }
    Reply<xcb_randr_get_screen_size_range_reply_t> range(
        xcb_randr_get_screen_size_range_reply(conn_, xcb_randr_get_screen_size_range(conn_, root_), nullptr));
    if (range && (w > range->max_width || h > range->max_height)) return false;
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr));
    const int32_t curW = geo ? geo->width : widthPx_, curH = geo ? geo->height : heightPx_;
    if (w > curW || h > curH) {
      if (!SetScreenSize(std::max(w, curW), std::max(h, curH))) return false;
    }
    std::vector<xcb_randr_output_t> outs(xcb_randr_get_crtc_info_outputs(c),
                                         xcb_randr_get_crtc_info_outputs(c) + xcb_randr_get_crtc_info_outputs_length(c));
    Reply<xcb_randr_set_crtc_config_reply_t> set(xcb_randr_set_crtc_config_reply(
        conn_,
        xcb_randr_set_crtc_config(conn_, crtc, XCB_CURRENT_TIME, configTime_, c->x, c->y, pick, c->rotation,
                                  static_cast<uint32_t>(outs.size()), outs.data()),
        nullptr));
    const bool ok = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    if (ok && (w != curW || h != curH)) SetScreenSize(w, h);
    if (!ok && (w > curW || h > curH)) SetScreenSize(curW, curH);
    return ok;
  }

 private:
  struct Output {
    xcb_randr_output_t id = XCB_NONE;
    std::string name;
    xcb_randr_crtc_t crtc = XCB_NONE;
    Reply<xcb_randr_get_crtc_info_reply_t> crtcInfo;
    std::vector<xcb_randr_mode_t> modes;
  };

  // Reads the current configuration (asked anew at every call: another
  // program may have changed it).
  bool Load() {
    outputs_.clear();
    resources_.reset();
    if (!randr_) return false;
    resources_.reset(xcb_randr_get_screen_resources_current_reply(
        conn_, xcb_randr_get_screen_resources_current(conn_, root_), nullptr));
    if (!resources_) return false;
    configTime_ = resources_->config_timestamp;
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources_.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(resources_.get());
    for (int i = 0; i < n; ++i) {
      Reply<xcb_randr_get_output_info_reply_t> info(
          xcb_randr_get_output_info_reply(conn_, xcb_randr_get_output_info(conn_, ids[i], configTime_), nullptr));
      if (!info || info->connection == XCB_RANDR_CONNECTION_DISCONNECTED) continue;
      Output o;
      o.id = ids[i];
      o.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                    static_cast<size_t>(xcb_randr_get_output_info_name_length(info.get())));
      o.crtc = info->crtc;
      const xcb_randr_mode_t* modes = xcb_randr_get_output_info_modes(info.get());
      o.modes.assign(modes, modes + xcb_randr_get_output_info_modes_length(info.get()));
      if (o.crtc != XCB_NONE)
        o.crtcInfo.reset(
            xcb_randr_get_crtc_info_reply(conn_, xcb_randr_get_crtc_info(conn_, o.crtc, configTime_), nullptr));
      outputs_.push_back(std::move(o));
    }
    return true;
  }

  // device "" is the primary monitor's output.
  const Output* Find(std::string_view device) {
    if (!Load()) return nullptr;
    std::string name(device);
    if (name.empty())
      for (const MonitorInfo& m : Monitors())
        if (m.primary) name = m.deviceName;
    for (const Output& o : outputs_)
      if (o.name == name) return &o;
    return nullptr;
  }

  const xcb_randr_mode_info_t* ModeInfo(xcb_randr_mode_t id) const {
    if (!resources_) return nullptr;
    const xcb_randr_mode_info_t* m = xcb_randr_get_screen_resources_current_modes(resources_.get());
    const int n = xcb_randr_get_screen_resources_current_modes_length(resources_.get());
    for (int i = 0; i < n; ++i)
      if (m[i].id == id) return &m[i];
    return nullptr;
  }

  bool SetScreenSize(int32_t w, int32_t h) {
    // Keeps the screen's pixels per millimetre.
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    const double pxPerMmX = s->width_in_millimeters ? double(s->width_in_pixels) / s->width_in_millimeters : 96 / 25.4;
    const double pxPerMmY =
        s->height_in_millimeters ? double(s->height_in_pixels) / s->height_in_millimeters : 96 / 25.4;
    xcb_generic_error_t* e = xcb_request_check(
        conn_, xcb_randr_set_screen_size_checked(conn_, root_, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                                 static_cast<uint32_t>(std::lround(w / pxPerMmX)),
                                                 static_cast<uint32_t>(std::lround(h / pxPerMmY))));
    const bool ok = e == nullptr;
    std::free(e);
    return ok;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  int32_t widthPx_ = 0, heightPx_ = 0;
  int32_t bpp_ = 0;
  bool randr_ = false;
  xcb_timestamp_t configTime_ = XCB_CURRENT_TIME;
  Reply<xcb_randr_get_screen_resources_current_reply_t> resources_;
  std::vector<Output> outputs_;
};

}  // namespace

std::unique_ptr<DisplayBackend> OpenRandR(const char* display) {
  auto d = std::make_unique<RandRDisplay>();
  if (!d->Open(display)) return nullptr;
  return d;
}

}  // namespace plat::display
