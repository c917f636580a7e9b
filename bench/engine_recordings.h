#pragma once
// Real recordings for the player's benchmarks: one minute made by the
// engine under Xvfb with a scripted screen and the test microphone (its
// key frames fall where the engine's own rule puts them), and an hour made
// from copies of it joined by the editing control's append (and ten
// minutes the same way).  Two screens:
// the busy one (scrolling editor, moving window) and a calm lecture (a
// slide every 30 s, pointer, a little typing).  Each is
// verified; a folder that already holds verified ones reuses them.
#include <string>

namespace benchrec {

struct Recordings {
  std::string oneMinute, sixtyMinutes;                // the busy screen
  std::string lectureOneMinute, lectureSixtyMinutes;  // the calm lecture
  std::string tenMinutes, lectureTenMinutes;
};

// Empty paths when the engine could not record (no Xvfb, no sound server);
// the lecture's only when `lecture` is false.
Recordings MakeRecordings(const std::string& folder, int width, int height, bool lecture = false);

// "n key frames, spacing min/median/max s" from the file's index.
std::string KeyFrameSpacing(const std::string& path);

}  // namespace benchrec
