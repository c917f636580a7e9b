// Keyrell <movie> <list>: writes the key-frame times of the movie into the
// list file, one time in seconds a line.  Nothing is written when the movie
// has no readable key frame, so a caller that checks for the file sees the
// failure.  Exit codes: 0 written, 1 no key frames or not written, 2 usage.
#include <cstdio>

#include "ext/programs/Keyrell/keyframe_list.h"
#include "plat/base/file_io.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
    std::fprintf(stderr, "usage: Keyrell <movie> <list>\n");
    return 2;
  }
  const std::string movie = keyrell::TrimPathArgument(argv[1]), list = keyrell::TrimPathArgument(argv[2]);
  const auto times = keyrell::ListKeyFrames(movie);
  if (!times) {
    std::fprintf(stderr, "Keyrell: no key frames found in %s\n", movie.c_str());
    return 1;
  }
  if (!plat::WriteFileAtomic(list, keyrell::KeyframeText(*times))) {
    std::fprintf(stderr, "Keyrell: cannot write %s\n", list.c_str());
    return 1;
  }
  return 0;
}
