// zq2swf_make_movies FOLDER: the two movies the Flash page template needs,
// written with our SWF writer at build time: "avm1movie.swf", the still the
// page shows in place of a slide whose movie is missing, and
// "slideshow2.swf", the short moving card it shows after the last slide.
#include <cstdio>
#include <string>

#include "ext/zq2swf/swf_movie.h"

namespace {

constexpr int kW = 320, kH = 240;

zq2swf::RgbPicture Card(int barX) {
  zq2swf::RgbPicture p;
  p.width = kW;
  p.height = kH;
  p.rgb.resize(static_cast<size_t>(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* px = &p.rgb[(static_cast<size_t>(y) * kW + x) * 3];
      const bool frame = x < 8 || y < 8 || x >= kW - 8 || y >= kH - 8;
      const bool bar = barX >= 0 && x >= barX && x < barX + 24 && y >= 100 && y < 140;
      px[0] = frame ? 0x2c : bar ? 0x2e : 0xec;
      px[1] = frame ? 0x3e : bar ? 0xcc : 0xf0;
      px[2] = frame ? 0x50 : bar ? 0x71 : 0xf1;
    }
  return p;
}

bool Write(const std::string& path, int frames, bool moving) {
  zq2swf::SwfMovie movie;
  if (!movie.Init(path, kW, kH)) return false;
  for (int f = 0; f < frames; ++f)
    if (!movie.AddPicture(Card(moving ? 16 + f * (kW - 56) / frames : -1), f, 0, 0)) return false;
  return movie.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zq2swf_make_movies FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/avm1movie.swf", 1, false) || !Write(folder + "/slideshow2.swf", 40, true)) {
    std::fprintf(stderr, "zq2swf_make_movies: cannot write the movies into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
