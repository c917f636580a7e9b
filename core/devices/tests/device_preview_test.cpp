// The device check's camera preview through the exports, as the dialogs use
// it: pictures in the window the caller names, the camera's own moving
// pattern, gone from the window when the devices close or change, and a
// camera pulled out reported without anything waiting on it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "core/devices/volume_exports.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "pulse_fixture.h"

namespace {

using devtest::DeviceChoice;
using devtest::TestDevices;

// A display of the test's own, for the library's default display too.
screentest::XvfbServer& Server() {
  static screentest::XvfbServer server(640, 480, 24);
  return server;
}

// A window of the caller's program, as a dialog's picture box is.
struct Box {
  xcb_connection_t* c = xcb_connect(Server().display().c_str(), nullptr);
  uint32_t id = 0;
  Box(int w, int h) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    id = xcb_generate_id(c);
    const uint32_t grey[] = {0x404040};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, s->root, 10, 10, uint16_t(w), uint16_t(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, grey);
    xcb_map_window(c, id);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  ~Box() { xcb_disconnect(c); }
  // B, G, R rows of the whole window.
  std::vector<uint8_t> Pixels(int w, int h) {
    auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, uint16_t(w), uint16_t(h), ~0u),
                                  nullptr);
    std::vector<uint8_t> out;
    if (r && xcb_get_image_data_length(r) >= w * h * 4)
      for (int i = 0; i < w * h; ++i) out.insert(out.end(), xcb_get_image_data(r) + i * 4, xcb_get_image_data(r) + i * 4 + 3);
    free(r);
    return out;
  }
  int Children() {
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    const int n = r ? r->children_len : -1;
    free(r);
    return n;
  }
};

struct Display {
  Display() { setenv("DISPLAY", Server().display().c_str(), 1); }
};

bool WaitFor(uint32_t ms, const std::function<bool()>& done) {
  const uint32_t t0 = plat::GetTickCount();
  while (!done()) {
    if (plat::GetTickCount() - t0 > ms) return false;
    plat::Sleep(20);
  }
  return true;
}

// The test pattern: blue grows to the right, green downwards, red stays 96
// (its bright square aside).
void ExpectPattern(const std::vector<uint8_t>& px, int w, int h) {
  ASSERT_EQ(px.size(), size_t(w) * h * 3);
  auto at = [&](int x, int y) { return &px[(size_t(y) * w + x) * 3]; };
  int patterned = 0;
  for (int gy = 1; gy < 5; ++gy)
    for (int gx = 1; gx < 5; ++gx) {
      const uint8_t* p = at(gx * w / 5, gy * h / 5);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) continue;  // the square
      EXPECT_NEAR(p[2], 96, 16) << gx << "," << gy;
      EXPECT_NEAR(p[0], gx * 255 / 5, 30) << gx << "," << gy;
      EXPECT_NEAR(p[1], gy * 255 / 5, 30) << gx << "," << gy;
      ++patterned;
    }
  EXPECT_GE(patterned, 12);
}

TEST(DevicePreview, TheCameraMovesInTheCallersWindowUntilTheDevicesClose) {
  REQUIRE_SINE(sine);
  ASSERT_TRUE(Server().ok());
  Display display;
  TestDevices env;
  // A webcam beside the microphone, and a DV camera that is its own sound.
  const struct {
    std::string audio, video;
    int mode;
  } cases[] = {{sine.description, "Test pattern camera", 3}, {"", "Test DV camera", 2}};
  for (const auto& c : cases) {
    DeviceChoice choice(c.audio, c.video);
    Box box(240, 180);
    char names[kSourceNamesBytes] = {};
    ASSERT_EQ(CheckAVDevice(box.id, 240, 180, names), c.mode) << c.video;
    EXPECT_EQ(box.Children(), 1) << c.video << ": the preview's own window inside the box";
    std::vector<uint8_t> first;
    // The first pictures are black, as a camera's are.
    ASSERT_TRUE(WaitFor(3000, [&] {
      first = box.Pixels(240, 180);
      return !first.empty() && first[(90 * 240 + 120) * 3 + 2] > 60;
    })) << c.video;
    ExpectPattern(first, 240, 180);
    plat::Sleep(500);
    EXPECT_NE(box.Pixels(240, 180), first) << c.video << ": the square moves";
    EXPECT_EQ(zqVideoDeviceLost(), 0);
    CloseAVDevice();
    EXPECT_EQ(box.Children(), 0) << c.video << ": nothing of the preview is left";
  }
  // Opened again without a camera: no preview comes back.
  DeviceChoice soundOnly(sine.description, "");
  Box box(240, 180);
  char names[kSourceNamesBytes] = {};
  ASSERT_EQ(CheckAVDevice(box.id, 240, 180, names), 1);
  EXPECT_EQ(box.Children(), 0);
  CloseAVDevice();
}

TEST(DevicePreview, TheDeviceChangedMovesThePreviewToTheNewCamera) {
  REQUIRE_SINE(sine);
  ASSERT_TRUE(Server().ok());
  Display display;
  TestDevices env;
  Box box(160, 120);
  char names[kSourceNamesBytes] = {};
  for (const char* camera : {"Test pattern camera", "Test camera (unplugs)"}) {
    DeviceChoice choice(sine.description, camera);
    ASSERT_EQ(CheckAVDevice(box.id, 160, 120, names), 3) << camera;
    EXPECT_EQ(box.Children(), 1) << camera << ": the old preview was taken away";
  }
  CloseAVDevice();
  EXPECT_EQ(box.Children(), 0);
}

TEST(DevicePreview, ACameraPulledOutIsReportedAndNothingWaits) {
  REQUIRE_SINE(sine);
  ASSERT_TRUE(Server().ok());
  Display display;
  TestDevices env;
  DeviceChoice choice(sine.description, "Test camera (unplugs)");
  Box box(160, 120);
  char names[kSourceNamesBytes] = {};
  ASSERT_EQ(CheckAVDevice(box.id, 160, 120, names), 3);
  EXPECT_EQ(zqVideoDeviceLost(), 0);
  // The test camera is pulled out 3 s into its start.
  EXPECT_TRUE(WaitFor(6000, [] { return zqVideoDeviceLost() == 1; }));
  EXPECT_GT(GetAudioVolume(), 0) << "the microphone goes on";
  const uint32_t t0 = plat::GetTickCount();
  CloseAVDevice();
  EXPECT_LT(plat::GetTickCount() - t0, 1000u);
  EXPECT_EQ(zqVideoDeviceLost(), 0) << "nothing open, nothing lost";
}

}  // namespace
