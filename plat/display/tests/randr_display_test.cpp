#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plat/display/display.h"
#include "plat/screen/testing/x_test_display.h"

namespace plat::display {
namespace {

// Xvfb offers only its start mode: the test adds one to the output, as a
// driver would list it.
bool AddMode(const char* display, uint16_t width, uint16_t height) {
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (!c || xcb_connection_has_error(c)) return false;
  const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 2), nullptr));
  bool ok = false;
  auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, s->root),
                                                           nullptr);
  if (res && xcb_randr_get_screen_resources_current_outputs_length(res) > 0) {
    const xcb_randr_output_t out = xcb_randr_get_screen_resources_current_outputs(res)[0];
    xcb_randr_mode_info_t info;
    std::memset(&info, 0, sizeof info);
    info.width = width;
    info.height = height;
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    info.name_len = static_cast<uint16_t>(name.size());
    auto* mode = xcb_randr_create_mode_reply(
        c, xcb_randr_create_mode(c, s->root, info, static_cast<uint32_t>(name.size()), name.c_str()), nullptr);
    if (mode) {
      xcb_generic_error_t* e = xcb_request_check(c, xcb_randr_add_output_mode_checked(c, out, mode->mode));
      ok = e == nullptr;
      std::free(e);
      std::free(mode);
    }
  }
  std::free(res);
  xcb_disconnect(c);
  return ok;
}

TEST(RandRDisplay, SetsAndRestoresAMode) {
  screentest::XvfbServer server(1920, 1080, 24);
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(AddMode(server.display().c_str(), 1280, 720));
  auto d = OpenRandR(server.display().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->BitsPerPixel(), 32);

  auto mons = d->Monitors();
  ASSERT_EQ(mons.size(), 1u);
  EXPECT_TRUE(mons[0].primary);
  EXPECT_NE(mons[0].handle, 0u);
  const std::string dev = mons[0].deviceName;
  Mode m;
  ASSERT_TRUE(d->CurrentMode("", m));
  EXPECT_EQ(m.width, 1920);
  EXPECT_EQ(m.height, 1080);
  std::vector<std::pair<int, int>> sizes;
  for (int n = 0; d->EnumMode(dev, n, m); ++n) sizes.emplace_back(m.width, m.height);
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{1280, 720}), sizes.end());

  ASSERT_TRUE(d->SetMode(dev, 1280, 720));
  ASSERT_TRUE(d->CurrentMode(dev, m));
  EXPECT_EQ(m.width, 1280);
  EXPECT_EQ(m.height, 720);
  EXPECT_EQ(d->Monitors()[0].rect.Width(), 1280);
  // A second client sees the switch too: the server, not the object, changed.
  auto other = OpenRandR(server.display().c_str());
  ASSERT_TRUE(other->CurrentMode("", m));
  EXPECT_EQ(m.width, 1280);

  EXPECT_FALSE(d->SetMode(dev, 1000, 700));
  ASSERT_TRUE(d->SetMode(dev, 1920, 1080));
  ASSERT_TRUE(other->CurrentMode(dev, m));
  EXPECT_EQ(m.width, 1920);
  EXPECT_EQ(other->Monitors()[0].rect.Height(), 1080);
}

}  // namespace
}  // namespace plat::display
