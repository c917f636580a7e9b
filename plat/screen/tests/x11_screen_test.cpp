#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "plat/screen/screen_source.h"
#include "plat/screen/testing/x_test_display.h"

namespace plat::screen {
namespace {

// A pattern no two neighbouring pixels share, in the server's pixel format.
std::vector<uint8_t> Pattern(int w, int h, int bpp) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * bpp / 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = static_cast<uint32_t>((x * 37 + y * 101) * 2654435761u) >> 8;
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * bpp / 8;
      if (bpp == 16) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
      } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        if (bpp == 32) p[3] = 0;
      }
    }
  }
  return px;
}

// Tests that draw or move the pointer run a server of their own, so that
// windows of tests running at the same time cannot cover what they drew: the
// server, a painter on it and the source under test.
class OwnDisplay {
 public:
  OwnDisplay() : server_(320, 240, 24) {
    if (!server_.ok()) return;
    painter_ = std::make_unique<screentest::XPainter>(server_.display().c_str());
    screen_ = OpenX11Screen(server_.display().c_str());
  }
  bool ok() const { return painter_ && painter_->ok() && screen_; }
  struct Parts {
    screentest::XvfbServer& server;
    screentest::XPainter& painter;
    std::unique_ptr<ScreenSource>& screen;
  };
  Parts parts() { return {server_, *painter_, screen_}; }

 private:
  screentest::XvfbServer server_;
  std::unique_ptr<screentest::XPainter> painter_;
  std::unique_ptr<ScreenSource> screen_;
};

void CheckGrab(const char* display) {
  screentest::XPainter painter(display);
  ASSERT_TRUE(painter.ok());
  auto screen = OpenX11Screen(display);
  ASSERT_NE(screen, nullptr);
  const int bpp = screen->BitsPerPixel();
  ASSERT_EQ(bpp, painter.bitsPerPixel());
  const int w = 61, h = 23;  // odd sizes catch row padding faults
  const auto px = Pattern(w, h, bpp);
  ASSERT_TRUE(painter.Show(40, 30, w, h, px));
  ASSERT_TRUE(screen->Capture(40, 30, w, h));
  const size_t rowBytes = static_cast<size_t>(w) * bpp / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* got = screen->Row(y);
    for (size_t i = 0; i < rowBytes; ++i) {
      if (bpp == 32 && i % 4 == 3) continue;  // padding byte
      ASSERT_EQ(got[i], px[rowBytes * y + i]) << "row " << y << " byte " << i;
    }
  }
  EXPECT_FALSE(screen->Capture(screen->Width() - 10, 0, 11, 1));
}

// Tests that draw run their own server, so that windows of tests running at
// the same time on the shared display cannot cover what they drew.
TEST(X11Screen, GrabsWhatWasDrawnAt24Bits) {
  screentest::XvfbServer server(320, 240, 24);
  ASSERT_TRUE(server.ok());
  CheckGrab(server.display().c_str());
}

TEST(X11Screen, GrabsWhatWasDrawnAt16Bits) {
  screentest::XvfbServer server(320, 240, 16);
  ASSERT_TRUE(server.ok());
  auto screen = OpenX11Screen(server.display().c_str());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->BitsPerPixel(), 16);
  CheckGrab(server.display().c_str());
}

// What the recorder relies on to skip grabs: nothing drawn, nothing
// reported; a change drawn is inside the reported rectangle.
TEST(X11Screen, ChangedAreaCoversWhatWasDrawnAndNothingElse) {
  OwnDisplay d;
  ASSERT_TRUE(d.ok());
  auto [server, painter, screen] = d.parts();
  const int bpp = screen->BitsPerPixel();
  ASSERT_TRUE(painter.Show(40, 30, 61, 23, Pattern(61, 23, bpp)));
  ScreenRect r;
  ASSERT_TRUE(screen->WaitForChange(5000));
  ASSERT_TRUE(screen->TakeChangedArea(r));
  EXPECT_LE(r.x, 40);
  EXPECT_LE(r.y, 30);
  EXPECT_GE(r.x + r.width, 40 + 61);
  EXPECT_GE(r.y + r.height, 30 + 23);
  painter.Sync();
  // A report of the first drawing that came after it was taken may still
  // wake a wait; it leaves nothing to take.
  screen->WaitForChange(200);
  EXPECT_FALSE(screen->TakeChangedArea(r)) << r.x << "," << r.y << " " << r.width << "x"
                                           << r.height;
  EXPECT_FALSE(screen->WaitForChange(300)) << "nothing was drawn";

  // A small change later reports a small rectangle around it, not the screen,
  // and ends a wait at once.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    painter.Put(5, 7, 3, 2, Pattern(3, 2, bpp));
    painter.Sync();
  });
  const auto waitStart = std::chrono::steady_clock::now();
  const bool woke = screen->WaitForChange(20000);
  const auto waited = std::chrono::steady_clock::now() - waitStart;
  later.join();
  ASSERT_TRUE(woke);
  EXPECT_LT(waited, std::chrono::seconds(15)) << "the drawing did not end the wait";
  ASSERT_TRUE(screen->TakeChangedArea(r));
  EXPECT_LE(r.x, 45);
  EXPECT_LE(r.y, 37);
  EXPECT_GE(r.x + r.width, 48);
  EXPECT_GE(r.y + r.height, 39);
  EXPECT_LE(r.width * r.height, 61 * 23);
  EXPECT_FALSE(screen->TakeChangedArea(r));
}

TEST(X11Screen, MonitorsCoverTheScreen) {
  auto screen = OpenX11Screen(nullptr);
  ASSERT_NE(screen, nullptr);
  const auto mons = screen->Monitors();
  ASSERT_FALSE(mons.empty());
  EXPECT_EQ(mons[0].width, screen->Width());
  EXPECT_EQ(mons[0].height, screen->Height());
}

TEST(X11Screen, TitleOfTheActiveWindowOfAnotherProcess) {
  OwnDisplay d;
  ASSERT_TRUE(d.ok());
  auto [server, painter, screen] = d.parts();
  ASSERT_TRUE(painter.Show(0, 0, 8, 8, std::vector<uint8_t>(8 * 8 * 4)));
  // The source answers from its last reading until the server reports a
  // change; the report may come a moment after the change.  A few tries stay
  // well inside the refresh bound, so a missed report still fails.
  auto titleSoon = [&](const std::u16string& want) {
    std::u16string got;
    for (int i = 0; i < 5; ++i) {
      got = screen->ForegroundTitle();
      if (got == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return got;
  };
  const uint32_t other = static_cast<uint32_t>(getpid()) + 1;
  painter.MakeActive("Slides \xE2\x80\x93 lesson 3", other);
  EXPECT_EQ(titleSoon(u"Slides \u2013 lesson 3"), u"Slides \u2013 lesson 3");
  painter.MakeActive(std::string(300, 'x'), other);
  EXPECT_EQ(titleSoon(std::u16string(255, u'x')), std::u16string(255, u'x'));
  // Our own windows are not "another program".
  painter.MakeActive("Recorder bar", static_cast<uint32_t>(getpid()));
  EXPECT_EQ(titleSoon(u""), u"");

  // Another window becomes active, the first one is renamed behind it, then
  // the active one is.
  screentest::XPainter second(server.display().c_str());
  ASSERT_TRUE(second.ok());
  ASSERT_TRUE(second.Show(20, 20, 8, 8, std::vector<uint8_t>(8 * 8 * 4)));
  second.MakeActive("Notes", other);
  EXPECT_EQ(titleSoon(u"Notes"), u"Notes");
  painter.SetTitle("Slides, renamed");
  EXPECT_EQ(titleSoon(u"Slides, renamed"), u"Notes");
  second.SetTitle("Notes 2");
  EXPECT_EQ(titleSoon(u"Notes 2"), u"Notes 2");
}

// The cursor as the recording loop reads it: asked before it sleeps, taken
// after.  A still cursor is answered from what the server's events say, so
// a mouse's motion must show at once; a warp makes no input events and shows
// within the refresh bound.
TEST(X11Screen, CursorShapeFollowsThePointer) {
  OwnDisplay d;
  ASSERT_TRUE(d.ok());
  auto [server, painter, screen] = d.parts();
  CursorImage image;
  ASSERT_TRUE(screen->CursorShape(image));
  EXPECT_GT(image.width, 0);
  const struct {
    bool mouse;
    int x, y;
    int passes;  // at most this many passes of 30 ms until it shows
  } moves[] = {{true, 50, 60, 3}, {true, 51, 60, 3},   {false, 300, 10, 160},
               {true, 0, 239, 3}, {false, 0, 239, 3}, {false, 10, 20, 160}};
  for (const auto& m : moves) {
    if (m.mouse) painter.MovePointer(m.x, m.y);
    else painter.WarpPointer(m.x, m.y);
    int pass = 0;
    do {
      ASSERT_LT(pass++, m.passes) << (m.mouse ? "moved" : "warped") << " to " << m.x << ","
                                  << m.y << ", still at " << image.x << "," << image.y;
      screen->AskCursorShape();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_TRUE(screen->CursorShape(image));
    } while (image.x != m.x || image.y != m.y);
    EXPECT_EQ(image.argb.size(), size_t{image.width} * image.height);
  }

  // A program changing the cursor under a still pointer.
  ASSERT_TRUE(painter.Show(100, 100, 40, 40, Pattern(40, 40, screen->BitsPerPixel())));
  painter.MovePointer(120, 120);
  const uint64_t before = image.serial;
  for (int glyph : {68, 58, 150}) {  // arrow, hand, watch
    painter.SetCursorGlyph(glyph);
    const uint64_t old = image.serial;
    int pass = 0;
    do {
      ASSERT_LT(pass++, 3) << "the cursor's change to glyph " << glyph << " was not seen";
      screen->AskCursorShape();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_TRUE(screen->CursorShape(image));
    } while (image.serial == old);
    EXPECT_EQ(image.x, 120);
  }
  EXPECT_NE(image.serial, before);
}

TEST(X11Screen, CursorPositionIsOnTheScreen) {
  auto screen = OpenX11Screen(nullptr);
  ASSERT_NE(screen, nullptr);
  int32_t x = -1, y = -1;
  ASSERT_TRUE(screen->CursorPosition(x, y));
  EXPECT_GE(x, 0);
  EXPECT_LT(x, screen->Width());
  EXPECT_GE(y, 0);
}

}  // namespace
}  // namespace plat::screen
