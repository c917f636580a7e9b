// zqPreviewer <page> [media]: shows a published project's player page in
// the desktop's browser.  The media file is the recorder's second argument;
// the page already names what it plays.
// Exit codes: 0 the browser was asked, 1 it could not be, 2 bad usage.
#include <cstdio>
#include <string>

#include "plat/proc/process.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: zqPreviewer <page> [media]\n");
    return 2;
  }
  std::string error;
  if (!plat::ShellOpen(argv[1], true, &error)) {
    std::fprintf(stderr, "zqPreviewer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
