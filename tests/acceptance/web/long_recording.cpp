// long_recording OUT: a 10-minute recording for the page's reading checks,
// built with the tests' media builder: 300 key-frame intervals of 2 s (so
// that the index runs past the header's 200 entries), each a large key
// frame, partial frames, cursor moves and a sound record every 64 ms.  Its
// blocks' data are filler: the file is about where the page reads, not what
// it shows.
#include <cstdio>

#include "media_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: long_recording OUT\n");
    return 2;
  }
  constexpr uint32_t kIntervalMs = 2048;
  zqtest::MediaBuilder b(320, 240);
  for (uint32_t k = 0; k < 300; ++k) {
    const uint32_t t0 = k * kIntervalMs;
    b.KeyFrame(t0, static_cast<int16_t>(k % 50), 10, 16000);
    for (uint32_t t = t0; t < t0 + kIntervalMs; t += zq::kAudioRecordMs) {
      if (t != t0) b.Frame(t, 2, 3, 9, 11, 200);
      b.Cursor(t, static_cast<int16_t>(t % 300), 20);
      b.Audio(t);
    }
  }
  b.header().durationMs = 300 * kIntervalMs;
  return b.WriteTo(argv[1]) ? 0 : 1;
}
