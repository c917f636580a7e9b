#pragma once
// Real recordings for the player's benchmarks: one minute made by the
// engine under Xvfb with the scripted screen and the test microphone (its
// key frames fall where the engine's own rule puts them), and an hour made
// from copies of it joined by the editing control's append.  Each is
// verified; a folder that already holds verified ones reuses them.
#include <string>

namespace benchrec {

struct Recordings {
  std::string oneMinute, sixtyMinutes;
};

// Empty paths when the engine could not record (no Xvfb, no sound server).
Recordings MakeRecordings(const std::string& folder, int width, int height);

// "n key frames, spacing min/median/max s" from the file's index.
std::string KeyFrameSpacing(const std::string& path);

}  // namespace benchrec
