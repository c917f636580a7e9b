#pragma once
// One media file through the engine as a player sees it: open, a seek to the
// start (pictures to the queue, cursor and sound) and one past the end (every
// frame composed), with no host to answer anything; then closed.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "player/player_engine.h"

namespace playerfuzz {

// True when the file opened.
inline bool OpenAndDecode(zqplayer::PlayerEngine& e, const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (e.SetFile(path) < zqplayer::kStateOpen) return false;
  e.doSetPos(0, true, false);
  e.doSetPos(0x7FFFFF00, true, false);
  e.Terminator();
  // The file goes with the input: its snapshot job must not go on reading
  // it while the next input is written over it (a job that outlives its
  // file reads another's bytes with the old index, and its buffers count
  // against the next input).
  e.SetFile("");
  return true;
}

inline std::unique_ptr<zqplayer::PlayerEngine> MakeEngine() {
  zqplayer::PlayerHost host;
  host.askPassword = [] { return std::string(); };
  auto e = std::make_unique<zqplayer::PlayerEngine>(host);
  e->SetDisplaySize(48, 40);  // scaled, so that the rescaling runs too
  return e;
}

}  // namespace playerfuzz
