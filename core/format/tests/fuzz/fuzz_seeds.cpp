// Writes the fuzzer's seed corpus: well-formed files of each kind.
#include <cstdio>
#include <string>

#include "media_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  zqtest::RecordingLayout camera;
  camera.cameraCode = zq::kCamera240;
  camera.withCmd = true;
  zqtest::RecordingLayout overflow;
  overflow.keyFrames = 202;
  zqtest::MediaBuilder extend = zqtest::Recording({});
  extend.Extend("<p/>", "gif", "", std::string("0\n"));
  zqtest::MediaBuilder cursors(40, 30);
  cursors.KeyFrame(0).HiddenCursor(0).CursorPicRef(0, 1).AudioMend(0).Audio(64);
  const zqtest::MediaBuilder seeds[] = {zqtest::Recording({}), zqtest::Recording(camera),
                                        zqtest::Recording(overflow), extend, cursors};
  int n = 0;
  for (const zqtest::MediaBuilder& b : seeds)
    if (!b.WriteTo(folder + "/seed" + std::to_string(n++) + ".zq")) return 1;
  return 0;
}
