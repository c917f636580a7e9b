// Writes real recordings (screen, cursor, camera, sound) as the fuzzer's
// seed corpus.
#include <string>

#include "recording_fixture.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  convtest::RecordingShape a;
  a.width = 64;
  a.height = 48;
  a.durationMs = 700;
  a.keyEveryMs = 300;
  convtest::RecordingShape b = a;
  b.camera = false;
  b.width = 50;
  b.height = 30;
  return convtest::WriteRecording(dir + "/camera.zq", a) && convtest::WriteRecording(dir + "/plain.zq", b) ? 0 : 1;
}
