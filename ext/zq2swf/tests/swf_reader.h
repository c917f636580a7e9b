#pragma once
// A reader of the movies our SWF writer makes, for the tests: the header,
// the bitmaps, the shapes that show them, the display list of each frame
// and the sound stream.  Renders a frame to check what a player shows.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace swftest {

struct Bitmap {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> argb;  // A, R, G, B; A 255 for opaque bitmaps
  std::vector<uint8_t> jpeg;  // a JPEG bitmap's data; argb stays empty until decoded
};

struct Placed {
  int character = 0;
  int x = 0, y = 0;  // pixels
};

struct Movie {
  std::string error;  // empty when the whole file parsed
  int version = 0, width = 0, height = 0, rate = 0, frameCount = 0;
  uint32_t fileLength = 0;
  std::map<int, Bitmap> bitmaps;
  std::map<int, int> shapeBitmap;   // shape -> bitmap
  std::map<int, int> spriteShape;   // sprite -> shape at its depth 1
  std::vector<std::map<int, Placed>> frames;  // display list after each ShowFrame
  int soundFormat = -1, soundRate = -1;       // compression and rate code of the stream head
  uint64_t soundSamples = 0;                  // sum of the blocks' sample counts
  std::vector<int> blocksPerFrame;            // bitmaps defined in each frame
};

Movie ReadMovie(const std::string& path);
// R, G, B, top row first, of frame k's display list on black.
std::vector<uint8_t> Render(const Movie& m, int frame);

}  // namespace swftest
