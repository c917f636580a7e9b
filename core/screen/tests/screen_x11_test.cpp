// Pictures drawn on a real X server are grabbed and coded; the coded blocks
// decode back to the drawn pixels (zlib exactly, JPEG within tolerance), at
// the shared display's depth (24, 32-bit pixels) and at 16 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/format/jpeg_component.h"
#include "core/screen/key_frame_rules.h"
#include "core/screen/screen_coder.h"
#include "core/screen/screen_thread.h"
#include "core/screen/tests/screen_test_util.h"
#include "plat/base/ticks.h"
#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"

namespace screen {
namespace {

void Store(uint8_t* p, int bpp, uint8_t r, uint8_t g, uint8_t b) {
  if (bpp == 16) {
    const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    std::memcpy(p, &v, 2);
  } else {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bpp == 32) p[3] = 0;
  }
}

// Stripes and blocks, like a screen of text and windows (zlib shrinks it).
std::vector<uint8_t> Interface(int w, int h, int bpp) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * bpp / 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool text = (y % 12 < 8) && ((x / 3 + y) % 5 != 0) && x > 10 && x < w - 10;
      const uint8_t v = text ? 30 : 235;
      Store(&px[(static_cast<size_t>(y) * w + x) * bpp / 8], bpp, v, text ? 40 : 235,
            static_cast<uint8_t>(y < 16 ? 180 : v));
    }
  return px;
}

// Smooth colours with a little grain, like a photo (zlib cannot bring it
// under a seventh, JPEG can).
std::vector<uint8_t> Photo(int w, int h, int bpp) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * bpp / 8);
  std::vector<uint8_t> grain(static_cast<size_t>(w) * h);
  screentest::Noise(grain.data(), grain.size(), 11);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int n = grain[static_cast<size_t>(y) * w + x] % 9 - 4;
      auto c = [&](double v) { return static_cast<uint8_t>(std::clamp(v + n, 0.0, 255.0)); };
      Store(&px[(static_cast<size_t>(y) * w + x) * bpp / 8], bpp,
            c(128 + 100 * std::sin(x / 23.0)), c(128 + 100 * std::cos(y / 17.0)),
            c(128 + 90 * std::sin((x + y) / 31.0)));
    }
  return px;
}

// Top-down screen rows to the bottom-up rows of the frame buffers.
std::vector<uint8_t> BottomUp(const std::vector<uint8_t>& topDown, int w, int h, int bpp) {
  const size_t row = static_cast<size_t>(w) * bpp / 8;
  std::vector<uint8_t> out(topDown.size());
  for (int y = 0; y < h; ++y) std::memcpy(&out[row * (h - 1 - y)], &topDown[row * y], row);
  return out;
}

std::vector<uint8_t> AsBgr(const std::vector<uint8_t>& px, int bpp) {
  const size_t n = px.size() / (bpp / 8);
  std::vector<uint8_t> out(n * 3);
  for (size_t i = 0; i < n; ++i) {
    if (bpp == 16) {
      uint16_t v;
      std::memcpy(&v, &px[2 * i], 2);
      Rgb565ToBgr(v, &out[3 * i]);
    } else {
      std::memcpy(&out[3 * i], &px[i * (bpp / 8)], 3);
    }
  }
  return out;
}

void ExpectSamePixels(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int bpp) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (bpp == 32 && i % 4 == 3) continue;  // the unused byte
    ASSERT_EQ(got[i], want[i]) << "byte " << i;
  }
}

// Shows the picture at (x, y), puts the pointer over it, grabs the area and
// codes it as a first key frame.
screentest::Item GrabAndCode(const char* display, int x, int y, int w, int h,
                             const std::vector<uint8_t>& picture) {
  screentest::XPainter painter(display);
  EXPECT_TRUE(painter.ok());
  EXPECT_TRUE(painter.Show(x, y, w, h, picture));
  painter.WarpPointer(x + w / 2, y + h / 2);  // the cursor must not show up
  auto source = plat::screen::OpenX11Screen(display);
  EXPECT_NE(source, nullptr);
  if (!source) return {};
  auto ctx = screentest::MakeContext();
  RecorderGlobals globals;
  ScreenGrabber grabber(*source);
  EXPECT_TRUE(grabber.Setup(x, y, x + w - 1, y + h - 1, 0, 0));
  zqcore::JpegComponent jpeg;
  EXPECT_EQ(jpeg.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
  ScreenCoder coder(ctx->screen, ctx->camera, ctx->writer.titlePool.get(), globals, grabber, &jpeg, nullptr);
  EXPECT_TRUE(coder.Init(false));
  EXPECT_TRUE(grabber.GrabArea(coder.current(), 2));
  coder.FirstKeyFrame(0, 0, 0);
  auto items = screentest::Drain(*ctx->screen.kScreen);
  EXPECT_EQ(items.size(), 1u);
  return items.empty() ? screentest::Item{} : items[0];
}

void CheckDisplay(const char* display, int expectBpp) {
  {
    screentest::XPainter probe(display);
    ASSERT_TRUE(probe.ok());
    ASSERT_EQ(probe.bitsPerPixel(), expectBpp);
  }
  // zlib: exactly the drawn pixels.
  const int w = 203, h = 101;
  const auto ui = Interface(w, h, expectBpp);
  const auto z = GrabAndCode(display, 30, 40, w, h, ui);
  ASSERT_EQ(z.head.block.compressionKind, ZQ_COMPRESS_ZLIB);
  EXPECT_EQ(z.head.block.bitsPerPixel, expectBpp);
  ExpectSamePixels(z.pixels, BottomUp(ui, w, h, expectBpp), expectBpp);

  // JPEG: within tolerance, same orientation.
  const int pw = 420, ph = 330;
  const auto photo = Photo(pw, ph, expectBpp);
  const auto j = GrabAndCode(display, 10, 20, pw, ph, photo);
  ASSERT_EQ(j.head.block.compressionKind, ZQ_COMPRESS_JPEG);
  const auto want = AsBgr(BottomUp(photo, pw, ph, expectBpp), expectBpp);
  ASSERT_EQ(j.pixels.size(), want.size());
  double sum = 0;
  int worst = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const int d = std::abs(int{j.pixels[i]} - int{want[i]});
    sum += d;
    worst = std::max(worst, d);
  }
  EXPECT_LT(sum / want.size(), 4.0);
  EXPECT_LT(worst, 64);
}

// Each test runs its own server, so windows of tests running at the same
// time on the shared display cannot cover the pictures.
TEST(ScreenX11, GrabbedBlocksDecodeToTheDrawnPixelsAt24Bits) {
  screentest::XvfbServer server(640, 480, 24);
  ASSERT_TRUE(server.ok());
  CheckDisplay(server.display().c_str(), 32);
}

TEST(ScreenX11, GrabbedBlocksDecodeToTheDrawnPixelsAt16Bits) {
  screentest::XvfbServer server(640, 480, 16);
  ASSERT_TRUE(server.ok());
  CheckDisplay(server.display().c_str(), 16);
}

TEST(ScreenX11, ScreenThreadRecordsAChangeDrawnOnTheDisplay) {
  screentest::XvfbServer server(640, 480, 24);
  ASSERT_TRUE(server.ok());
  screentest::XPainter painter(server.display().c_str());
  ASSERT_TRUE(painter.ok());
  const int w = 160, h = 120;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h * 4, 0x80);
  ASSERT_TRUE(painter.Show(100, 100, w, h, grey));
  auto source = plat::screen::OpenX11Screen(server.display().c_str());
  ASSERT_NE(source, nullptr);
  auto ctx = screentest::MakeContext();
  ctx->screen.captureRect = {100, 100, 100 + w - 1, 100 + h - 1};
  RecorderGlobals globals;
  const uint32_t t0 = plat::GetTickCount();
  ScreenThreadEnv env;
  env.ctx = ctx.get();
  env.globals = &globals;
  env.source = source.get();
  env.elapsedMs = [t0] { return plat::GetTickCount() - t0; };
  env.setError = nullptr;
  ScreenThread thread(std::move(env));
  thread.Start();
  ASSERT_TRUE(ctx->run.hScreenEvent->Wait(5000));
  ctx->run.hSplashEvent->Set();
  ASSERT_TRUE(ctx->run.hGrabEvent->Wait(5000));
  std::vector<uint8_t> white(10 * 6 * 4, 0xFF);
  painter.Put(20, 30, 10, 6, white);
  plat::Sleep(500);
  ctx->run.started = 0;
  thread.Join();
  auto items = screentest::Drain(*ctx->screen.kScreen);
  // The server may show the rows of the change in more than one grab.
  ASSERT_GE(items.size(), 2u);
  int left = w, right = -1, top = h, bottom = -1;
  for (size_t k = 1; k < items.size(); ++k) {
    const ScreenBlock& b = items[k].head.block;
    EXPECT_EQ(b.flags, 0);
    left = std::min<int>(left, b.left);
    right = std::max<int>(right, b.right);
    top = std::min<int>(top, b.top);
    bottom = std::max<int>(bottom, b.bottom);
    for (size_t i = 0; i < items[k].pixels.size(); ++i) {
      if (i % 4 != 3) {
        ASSERT_EQ(items[k].pixels[i], 0xFF);
      }
    }
  }
  EXPECT_EQ(left, 20);
  EXPECT_EQ(right, 29);
  EXPECT_EQ(top, h - 36);
  EXPECT_EQ(bottom, h - 31);
}

// The thread compares only where the server reports damage: after many
// small changes all over the area, the pictures in the queue add up to what
// the screen shows.
TEST(ScreenX11, ManyScatteredChangesAddUpToTheScreen) {
  screentest::XvfbServer server(640, 480, 24);
  ASSERT_TRUE(server.ok());
  screentest::XPainter painter(server.display().c_str());
  ASSERT_TRUE(painter.ok());
  const int w = 200, h = 150;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h * 4, 0x80);
  ASSERT_TRUE(painter.Show(50, 60, w, h, grey));
  auto source = plat::screen::OpenX11Screen(server.display().c_str());
  ASSERT_NE(source, nullptr);
  auto ctx = screentest::MakeContext();
  ctx->screen.captureRect = {50, 60, 50 + w - 1, 60 + h - 1};
  ctx->screen.frameRate = 30;
  RecorderGlobals globals;
  const uint32_t t0 = plat::GetTickCount();
  ScreenThreadEnv env;
  env.ctx = ctx.get();
  env.globals = &globals;
  env.source = source.get();
  env.elapsedMs = [t0] { return plat::GetTickCount() - t0; };
  env.setError = nullptr;
  ScreenThread thread(std::move(env));
  thread.Start();
  ASSERT_TRUE(ctx->run.hScreenEvent->Wait(5000));
  ctx->run.hSplashEvent->Set();
  ASSERT_TRUE(ctx->run.hGrabEvent->Wait(5000));
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 60; ++i) {
    const int rw = 1 + static_cast<int>(next(30)), rh = 1 + static_cast<int>(next(20));
    const int rx = static_cast<int>(next(static_cast<uint32_t>(w - rw + 1)));
    const int ry = static_cast<int>(next(static_cast<uint32_t>(h - rh + 1)));
    std::vector<uint8_t> px(static_cast<size_t>(rw) * rh * 4, static_cast<uint8_t>(next(256)));
    painter.Put(rx, ry, rw, rh, px);
    painter.Sync();
    plat::Sleep(next(40));
  }
  plat::Sleep(400);
  ctx->run.started = 0;
  thread.Join();

  auto items = screentest::Drain(*ctx->screen.kScreen);
  ASSERT_GE(items.size(), 2u);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> picture(rowBytes * h, 0);
  for (const auto& it : items) {
    const ScreenBlock& b = it.head.block;
    ASSERT_EQ(b.compressionKind, ZQ_COMPRESS_ZLIB);
    const size_t bw = static_cast<size_t>(b.right - b.left + 1) * 4;
    ASSERT_EQ(it.pixels.size(), bw * (b.bottom - b.top + 1));
    for (int r = b.top; r <= b.bottom; ++r)
      std::memcpy(&picture[rowBytes * r + b.left * 4], &it.pixels[bw * (r - b.top)], bw);
  }
  ScreenGrabber grabber(*source);
  ASSERT_TRUE(grabber.Setup(50, 60, 50 + w - 1, 60 + h - 1, 0, 0));
  std::vector<uint8_t> screen(grabber.rawSize());
  ASSERT_TRUE(grabber.GrabArea(screen.data(), 0));
  for (size_t i = 0; i < screen.size(); ++i) {
    if (i % 4 == 3) continue;
    ASSERT_EQ(picture[i], screen[i]) << "row " << i / rowBytes << " byte " << i % rowBytes;
  }
}

}  // namespace
}  // namespace screen
