// Writes the fuzzer's seed corpus: well-formed files of each kind.  With
// "lock" behind the folder, the lock fuzzer's: each file behind an empty
// and a short password (a length byte, then the password).
#include <cstdio>
#include <string>

#include "media_builder.h"

int main(int argc, char** argv) {
  const bool lock = argc == 3 && std::string(argv[2]) == "lock";
  if (argc != 2 && !lock) {
    std::fprintf(stderr, "usage: %s FOLDER [lock]\n", argv[0]);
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
  for (const zqtest::MediaBuilder& b : seeds) {
    const std::string path = folder + "/seed" + std::to_string(n++) + ".zq";
    if (!b.WriteTo(path)) return 1;
    if (!lock) continue;
    const std::string bytes = zqtest::ReadFileBytes(path);
    std::remove(path.c_str());
    if (!zqtest::WriteFileBytes(path + ".open", std::string(1, '\0') + bytes) ||
        !zqtest::WriteFileBytes(path + ".pw", "\005teach" + bytes))
      return 1;
  }
  return 0;
}
