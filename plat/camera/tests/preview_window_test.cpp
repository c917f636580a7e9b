// The preview window under the test display: a titled window kept above the
// others that shows camera pictures upright and in their colours.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/camera/camera.h"
#include "plat/camera/preview_window.h"
#include "plat/screen/testing/x_test_display.h"

namespace {

using namespace plat::camera;

// A display of the test's own: no other test's window covers the preview.
screentest::XvfbServer& Server() {
  static screentest::XvfbServer server(640, 480, 24);
  return server;
}

struct Client {
  xcb_connection_t* c = xcb_connect(Server().display().c_str(), nullptr);
  ~Client() { xcb_disconnect(c); }
  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  }
  std::string Property(uint32_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 256), nullptr);
    std::string s;
    if (r) s.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return s;
  }
  // B, G, R of the window's pixel once it is `want` (the drawing comes on
  // another connection), or what it is after a second.
  std::vector<uint8_t> PixelOnce(uint32_t w, int x, int y, const std::vector<uint8_t>& want) {
    std::vector<uint8_t> p;
    for (int i = 0; i < 100 && (p = Pixel(w, x, y)) != want; ++i) usleep(10000);
    return p;
  }
  std::vector<uint8_t> Pixel(uint32_t w, int x, int y) {
    auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), 1, 1, ~0u),
                                  nullptr);
    std::vector<uint8_t> p;
    if (r && xcb_get_image_data_length(r) >= 3) p.assign(xcb_get_image_data(r), xcb_get_image_data(r) + 3);
    free(r);
    return p;
  }
};

#define REQUIRE_DISPLAY() ASSERT_TRUE(Server().ok()) << "no Xvfb"

TEST(PreviewWindow, TitledTopmostWindowOfItsSize) {
  REQUIRE_DISPLAY();
  auto w = PreviewWindow::Create("_zqVideo Viewer_", 0, 0, 120, 90, Server().display().c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(PreviewWindow::Find(w->id()), w.get());
  Client x;
  ASSERT_FALSE(xcb_connection_has_error(x.c));
  EXPECT_EQ(x.Property(w->id(), XCB_ATOM_WM_NAME, XCB_ATOM_STRING), "_zqVideo Viewer_");
  const std::string state = x.Property(w->id(), x.Atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
  const xcb_atom_t above = x.Atom("_NET_WM_STATE_ABOVE");
  ASSERT_EQ(state.size(), 4u);
  EXPECT_EQ(std::memcmp(state.data(), &above, 4), 0);
  auto* geo = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w->id()), nullptr);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->width, 120);
  EXPECT_EQ(geo->height, 90);
  free(geo);
  const uint32_t id = w->id();
  w.reset();
  EXPECT_EQ(PreviewWindow::Find(id), nullptr);
}

TEST(PreviewWindow, ShowsPicturesUprightInTheirColours) {
  REQUIRE_DISPLAY();
  auto w = PreviewWindow::Create("preview test", 200, 200, 120, 90, Server().display().c_str());
  ASSERT_NE(w, nullptr);
  Client x;
  // B, G, R bottom-up: the first rows in memory are the picture's bottom (blue).
  std::vector<uint8_t> bgr(160 * 120 * 3);
  for (int row = 0; row < 120; ++row)
    for (int col = 0; col < 160; ++col) {
      uint8_t* p = &bgr[(size_t(row) * 160 + col) * 3];
      p[0] = row < 60 ? 255 : 0;
      p[2] = row < 60 ? 0 : 255;
    }
  ASSERT_TRUE(w->Show(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size())));
  const std::vector<uint8_t> red{0, 0, 255}, blue{255, 0, 0};
  EXPECT_EQ(x.PixelOnce(w->id(), 10, 5, red), red);     // top
  EXPECT_EQ(x.PixelOnce(w->id(), 10, 85, blue), blue);  // bottom
  // A red YUYV picture.
  std::vector<uint8_t> yuyv(160 * 120 * 2);
  for (size_t i = 0; i < yuyv.size(); i += 4) {
    yuyv[i] = yuyv[i + 2] = 81;
    yuyv[i + 1] = 90;
    yuyv[i + 3] = 240;
  }
  ASSERT_TRUE(w->Show(kYuyv, 160, 120, yuyv.data(), static_cast<uint32_t>(yuyv.size())));
  std::vector<uint8_t> p;
  for (int i = 0; i < 100 && ((p = x.Pixel(w->id(), 60, 45)).empty() || p[0] > 20); ++i) usleep(10000);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_LT(p[0], 20);
  EXPECT_LT(p[1], 20);
  EXPECT_GT(p[2], 230);
  // A short picture is not shown.
  EXPECT_FALSE(w->Show(kYuyv, 160, 120, yuyv.data(), 100));
}

}  // namespace
