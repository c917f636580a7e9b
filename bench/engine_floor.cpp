// The least a screen recorder does per frame when it compares whole
// pictures: a shared-memory grab of the screen, the engine's comparison with
// the previous picture and a copy of the rows that changed.  engine_bench
// runs it on the same scripted screen as the engine; its CPU is the floor.
//
// Usage: engine_floor DISPLAY SECONDS FPS  (prints the frames it grabbed)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/screen/frame_diff.h"
#include "plat/base/ticks.h"
#include "plat/screen/screen_source.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: engine_floor DISPLAY SECONDS FPS\n");
    return 2;
  }
  auto source = plat::screen::OpenX11Screen(argv[1]);
  const int seconds = std::atoi(argv[2]), fps = std::atoi(argv[3]);
  if (!source || seconds <= 0 || fps <= 0) return 1;
  const int32_t w = source->Width(), h = source->Height();
  const int px = source->BitsPerPixel() / 8;
  const size_t rowBytes = static_cast<size_t>(w) * px;
  std::vector<uint8_t> previous(rowBytes * h);
  const uint32_t interval = 1000u / static_cast<uint32_t>(fps);
  const uint64_t start = plat::GetTickCount64();
  long frames = 0;
  for (uint64_t next = start; next < start + static_cast<uint64_t>(seconds) * 1000;
       next += interval) {
    if (!source->Capture(0, 0, w, h)) return 1;
    const ptrdiff_t stride = h > 1 ? source->Row(1) - source->Row(0) : 0;
    screen::BlockRect r;
    if (screen::FindChangedRect(previous.data(), static_cast<ptrdiff_t>(rowBytes), source->Row(0),
                                stride, w, h, px, r)) {
      for (int32_t row = r.top; row <= r.bottom; ++row)
        std::memcpy(&previous[rowBytes * row], source->Row(row), rowBytes);
    }
    ++frames;
    const uint64_t now = plat::GetTickCount64();
    if (now < next + interval) plat::Sleep(static_cast<uint32_t>(next + interval - now));
  }
  std::printf("%ld\n", frames);
  return 0;
}
