#include "scripted_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"

namespace benchscreen {

namespace {

// Draws in a forked process of its own, so that its drawing is not counted.
template <class Draw>
pid_t InChild(Draw draw) {
  const pid_t pid = fork();
  if (pid == 0) {
    draw();
    _exit(0);
  }
  return pid;
}

template <typename F>
std::vector<uint8_t> Fill(int w, int h, F f) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = f(x, y);
      std::memcpy(&px[(static_cast<size_t>(y) * w + x) * 4], &c, 4);
    }
  return px;
}

// Lines of "text": dark marks on white, shifted by `scroll` lines.
std::vector<uint8_t> Editor(int w, int h, int scroll) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0xFF);
  for (int y = 0; y < h; ++y) {
    const int line = (y / 18) + scroll;
    if (y % 18 >= 12) continue;
    for (int x = 8; x < w - 8; ++x) {
      const int col = x / 9;
      if (((col * 7 + line * 13) % 11) < 2 || x % 9 >= 7) continue;  // spaces and gaps
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 40;
    }
  }
  return px;
}

// A chequered desktop with a task bar along the bottom.
std::vector<uint8_t> Desktop(int w, int h) {
  return Fill(w, h, [h](int x, int y) -> uint32_t {
    return y > h - 40 ? 0x303040u : (0x2050A0u + ((x / 64 + y / 64) % 2) * 0x101010u);
  });
}

// Slide n: a title band, lines of bullet text and a photograph-like
// picture (noise over a gradient, so that it packs as poorly as a photo:
// about 2 MB a slide, which makes the engine's next slide a key frame).
std::vector<uint8_t> Slide(int w, int h, int n) {
  std::vector<uint8_t> px = Editor(w, h, n * 37);
  uint32_t seed = 2654435761u * static_cast<uint32_t>(n + 1);
  const int pw = w * 3 / 5, ph = h / 2, px0 = w - pw - w / 40, py0 = h / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      if (y < h / 8) {
        p[0] = static_cast<uint8_t>(0x80 + n * 40);
        p[1] = 0x50;
        p[2] = 0x20;
      } else if (x >= px0 && x < px0 + pw && y >= py0 && y < py0 + ph) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 24);
        p[0] = static_cast<uint8_t>((x - px0) * 200 / pw + noise);
        p[1] = static_cast<uint8_t>((y - py0) * 200 / ph + noise);
        p[2] = static_cast<uint8_t>(((n * 50) & 0xFF) / 2 + noise * 2);
      } else if (x >= px0 && x < px0 + pw && y >= h / 8) {
        p[0] = p[1] = p[2] = 0xFF;  // no text beside the picture
      }
    }
  return px;
}

}  // namespace

void RunLectureScript(const std::string& display, int seconds, int w, int h) {
  screentest::XPainter slide(display.c_str());
  slide.Show(0, 0, w, h, Slide(w, h, 0));
  const uint32_t t0 = plat::GetTickCount();
  int shown = 0, typed = 0;
  std::vector<uint8_t> glyph(7 * 12 * 4, 40);
  while (plat::GetTickCount() - t0 < static_cast<uint32_t>(seconds) * 1000) {
    const uint32_t t = plat::GetTickCount() - t0;
    // The slides change 5 s in and every 30 s after, so that a minute's
    // recording holds a whole slide's stretch.
    const int now = t < 5000 ? 0 : static_cast<int>((t - 5000) / 30000) + 1;
    if (now != shown) {
      shown = now;
      typed = 0;
      slide.Put(0, 0, w, h, Slide(w, h, shown));
    }
    // A few characters a second into the notes line under the text.
    const int notesLine = h / 18 - 3;
    const uint32_t onSlide = t < 5000 ? t : (t - 5000) % 30000;
    while (typed < static_cast<int>(onSlide * 3 / 1000)) {
      const int col = typed % 150;
      slide.Put(8 + col * 9, notesLine * 18, 7, 12, glyph);
      ++typed;
    }
    // The pointer drifts along a slow loop over the slide, moved as a mouse
    // moves it.
    const double a = t / 4000.0;
    slide.MovePointer(w / 2 + static_cast<int>(w / 3 * std::cos(a)), h / 2 + static_cast<int>(h / 3 * std::sin(a * 1.3)));
    plat::Sleep(33);
  }
}

pid_t StartLectureScript(const std::string& display, int seconds, int w, int h) {
  return InChild([&] { RunLectureScript(display, seconds, w, h); });
}

void RunScript(const std::string& display, int seconds, int w, int h) {
  screentest::XPainter desktop(display.c_str());
  desktop.Show(0, 0, w, h, Desktop(w, h));
  screentest::XPainter editor(display.c_str());
  // The editor fills about as much of smaller screens as of 1920 x 1080.
  const int ew = std::min(1200, w * 5 / 8), eh = std::min(800, h * 3 / 4);
  editor.Show(100, 80, ew, eh, Editor(ew, eh, 0));
  screentest::XPainter mover(display.c_str());
  mover.Show(0, 0, 400, 300, Fill(400, 300, [](int x, int y) -> uint32_t {
    return y < 24 ? 0x4070C0u : ((x ^ y) & 8 ? 0xE0E0E0u : 0xC0C0C0u);
  }));
  const uint32_t t0 = plat::GetTickCount();
  int typed = 0, scroll = 0;
  std::vector<uint8_t> glyph(7 * 12 * 4, 40);
  while (plat::GetTickCount() - t0 < static_cast<uint32_t>(seconds) * 1000) {
    const uint32_t t = plat::GetTickCount() - t0;
    // Typing: about 15 characters a second.
    while (typed < static_cast<int>(t * 15 / 1000)) {
      const int col = typed % 120, line = 40 + (typed / 120) % 4;
      editor.Put(8 + col * 9, line * 18, 7, 12, glyph);
      ++typed;
    }
    if (static_cast<int>(t / 2000) != scroll) {
      scroll = static_cast<int>(t / 2000);
      editor.Put(0, 0, ew, eh, Editor(ew, eh, scroll * 3));
    }
    const int pos = static_cast<int>(t / 33) * 6;
    mover.Move(200 + pos % std::max(1, w - 720), 300 + (pos / 3) % std::max(1, h - 580));
    plat::Sleep(33);
  }
}

pid_t StartScript(const std::string& display, int seconds, int w, int h) {
  return InChild([&] { RunScript(display, seconds, w, h); });
}

pid_t StartStillScreen(const std::string& display, int seconds, int w, int h) {
  return InChild([&] {
    screentest::XPainter desktop(display.c_str());
    desktop.Show(0, 0, w, h, Desktop(w, h));
    plat::Sleep(static_cast<uint32_t>(seconds) * 1000);
  });
}


}  // namespace benchscreen
