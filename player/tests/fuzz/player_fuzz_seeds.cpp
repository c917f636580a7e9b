// Writes the player fuzzer's seed corpus: small recordings with real content.
#include <cstdio>
#include <string>

#include "real_recording.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  playertest::RecordingShape plain, small, locked, mpeg4;
  mpeg4.durationMs = 256;
  mpeg4.keyEveryMs = 128;
  mpeg4.xvidKeys = true;
  plain.durationMs = 640;
  plain.keyEveryMs = 256;
  small.width = 16;
  small.height = 12;
  small.durationMs = 384;
  small.keyEveryMs = 128;
  small.frameEveryMs = 64;
  small.level = 5000;
  locked.durationMs = 256;
  locked.password = "x";
  int n = 0;
  for (const auto& shape : {plain, small, locked, mpeg4}) {
    playertest::Recording r;
    if (!playertest::BuildRecording(shape, r)) return 1;
    FILE* f = std::fopen((std::string(argv[1]) + "/seed" + std::to_string(n++) + ".zq").c_str(), "wb");
    if (!f || std::fwrite(r.bytes.data(), 1, r.bytes.size(), f) != r.bytes.size() || std::fclose(f) != 0) return 1;
  }
  return 0;
}
