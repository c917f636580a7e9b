// Writes a leftover-recovery fixture with the real writer (the static copy
// of the core library), for tests whose process holds libzqLib.so:
//   zq_leftover_maker finished|killed <media> <ms>
// prints the duration a killed recording's sound reaches.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/tests/leftover_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int32_t ms = std::atoi(argv[3]);
  if (std::strcmp(argv[1], "finished") == 0) {
    enginetest::RecordFinished(argv[2], ms);
    return 0;
  }
  if (std::strcmp(argv[1], "killed") == 0) {
    std::printf("%d\n", enginetest::RecordKilled(argv[2], ms));
    return 0;
  }
  return 2;
}
