// Glasswit stop|start: switches desktop composition off or on and stores the
// resulting state, "0" off or "1" on, under GlasswitState in section
// "configure".  An X11 session here has no composition switch of its own,
// so the state is what the recorder's capture acts on.
// Exit codes: 0 stored, 1 the store could not be written, 2 bad usage.
#include <cstdio>
#include <cstring>

#include "plat/settings/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "stop") != 0 && std::strcmp(argv[1], "start") != 0)) {
    std::fprintf(stderr, "usage: Glasswit stop|start\n");
    return 2;
  }
  const bool on = std::strcmp(argv[1], "start") == 0;
  return plat::SettingsStore::Write("configure", "GlasswitState", on ? "1" : "0") ? 0 : 1;
}
