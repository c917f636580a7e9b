// The camera preview under the test display: the recording's own titled
// window kept above the others, and pictures drawn into any window a caller
// names, upright, in their colours, filling it as its size changes, until
// the window goes away.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "plat/camera/camera.h"
#include "plat/camera/preview_window.h"
#include "plat/camera/window_preview.h"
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
}

// B, G, R bottom-up: the first rows in memory are the picture's bottom.
std::vector<uint8_t> BlueBottomRedTop(int w, int h) {
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      uint8_t* p = &bgr[(size_t(row) * w + col) * 3];
      p[0] = row < h / 2 ? 255 : 0;
      p[2] = row < h / 2 ? 0 : 255;
    }
  return bgr;
}

// A plain window of another program (a dialog's picture box, say).
struct OwnerWindow {
  Client x;
  uint32_t id = 0;
  OwnerWindow(int left, int top, int w, int h) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    id = xcb_generate_id(x.c);
    const uint32_t grey[] = {0x404040};
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, s->root, int16_t(left), int16_t(top), uint16_t(w), uint16_t(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, grey);
    xcb_map_window(x.c, id);
    free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
  }
  void Resize(int w, int h) {
    const uint32_t size[] = {uint32_t(w), uint32_t(h)};
    xcb_configure_window(x.c, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
  }
  void Destroy() {
    xcb_destroy_window(x.c, id);
    free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
  }
};

const std::vector<uint8_t> kRed{0, 0, 255}, kBlue{255, 0, 0}, kGrey{0x40, 0x40, 0x40};

TEST(WindowPreview, DrawsIntoAnotherProgramsWindowUprightAndFillingIt) {
  REQUIRE_DISPLAY();
  OwnerWindow owner(20, 20, 240, 180);
  auto p = WindowPreview::Attach(owner.id, Server().display().c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(owner.x.Pixel(owner.id, 120, 90), kGrey) << "nothing drawn before a picture";
  const std::vector<uint8_t> bgr = BlueBottomRedTop(160, 120);
  p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
  // The picture is scaled to the whole window: corners included.
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 2, 2, kRed), kRed);
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 237, 2, kRed), kRed);
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 2, 177, kBlue), kBlue);
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 237, 177, kBlue), kBlue);
  // A red YUYV picture of another size.
  std::vector<uint8_t> yuyv(320 * 240 * 2);
  for (size_t i = 0; i < yuyv.size(); i += 4) {
    yuyv[i] = yuyv[i + 2] = 81;
    yuyv[i + 1] = 90;
    yuyv[i + 3] = 240;
  }
  p->Offer(kYuyv, 320, 240, yuyv.data(), static_cast<uint32_t>(yuyv.size()));
  std::vector<uint8_t> px;
  for (int i = 0; i < 100 && ((px = owner.x.Pixel(owner.id, 120, 170)).empty() || px[0] > 20); ++i) usleep(10000);
  ASSERT_EQ(px.size(), 3u);
  EXPECT_LT(px[0], 20);
  EXPECT_GT(px[2], 230);
  // A short picture is not drawn: the red one stays.
  const uint64_t drawn = p->drawn();
  p->Offer(kYuyv, 320, 240, yuyv.data(), 100);
  usleep(200000);
  EXPECT_EQ(p->drawn(), drawn);
  EXPECT_GT(owner.x.Pixel(owner.id, 120, 170).at(2), 230);
}

TEST(WindowPreview, FollowsTheWindowsSize) {
  REQUIRE_DISPLAY();
  OwnerWindow owner(300, 20, 160, 120);
  auto p = WindowPreview::Attach(owner.id, Server().display().c_str());
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> bgr = BlueBottomRedTop(160, 120);
  p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
  ASSERT_EQ(owner.x.PixelOnce(owner.id, 80, 110, kBlue), kBlue);
  owner.Resize(240, 180);
  // The grown part is covered without a new picture, and the picture's
  // halves sit at the new size's halves.
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 230, 175, kBlue), kBlue);
  EXPECT_EQ(owner.x.PixelOnce(owner.id, 230, 85, kRed), kRed);
  auto* geo = xcb_get_geometry_reply(owner.x.c, xcb_get_geometry(owner.x.c, p->childWindow()), nullptr);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(geo->width, 240);
  EXPECT_EQ(geo->height, 180);
  free(geo);
}

TEST(WindowPreview, StopsWhenTheWindowGoesAway) {
  REQUIRE_DISPLAY();
  auto owner = std::make_unique<OwnerWindow>(20, 250, 120, 90);
  auto p = WindowPreview::Attach(owner->id, Server().display().c_str());
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> bgr = BlueBottomRedTop(160, 120);
  p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
  ASSERT_EQ(owner->x.PixelOnce(owner->id, 60, 80, kBlue), kBlue);
  owner->Destroy();
  // Pictures keep coming, as from a camera that runs on.
  for (int i = 0; i < 100 && !p->ownerGone(); ++i) {
    p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
    usleep(10000);
  }
  EXPECT_TRUE(p->ownerGone());
  const uint64_t drawn = p->drawn();
  p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
  usleep(200000);
  EXPECT_EQ(p->drawn(), drawn);
  p.reset();  // returns: nothing waits on the window that is gone
}

TEST(WindowPreview, NoPreviewWithoutADrawableWindow) {
  REQUIRE_DISPLAY();
  Client x;
  const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
  EXPECT_EQ(WindowPreview::Attach(0, Server().display().c_str()), nullptr);
  EXPECT_EQ(WindowPreview::Attach(root, Server().display().c_str()), nullptr) << "the desktop is no preview";
  EXPECT_EQ(WindowPreview::Attach(0x7FFFFF, Server().display().c_str()), nullptr) << "no such window";
  EXPECT_EQ(WindowPreview::Attach(root, ":999"), nullptr) << "no such display";
}

// The recording's own window takes pictures the same way.
TEST(WindowPreview, IntoTheRecordingsPreviewWindow) {
  REQUIRE_DISPLAY();
  auto w = PreviewWindow::Create("preview test", 400, 300, 120, 90, Server().display().c_str());
  ASSERT_NE(w, nullptr);
  auto p = WindowPreview::Attach(w->id(), Server().display().c_str());
  ASSERT_NE(p, nullptr);
  const std::vector<uint8_t> bgr = BlueBottomRedTop(160, 120);
  p->Offer(kRgb24, 160, 120, bgr.data(), static_cast<uint32_t>(bgr.size()));
  Client x;
  EXPECT_EQ(x.PixelOnce(w->id(), 10, 5, kRed), kRed);
  EXPECT_EQ(x.PixelOnce(w->id(), 10, 85, kBlue), kBlue);
  p.reset();
  w.reset();
}

}  // namespace
