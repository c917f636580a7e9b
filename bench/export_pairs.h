#pragma once
// What the export benchmarks share: a real engine recording of the scripted
// screen with the test microphone, the pictures and the sound an export
// takes from it (decoded once, for the outside program of the pair), and
// paired timing with medians and the machine's load.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace exportbench {

inline constexpr int kW = 1280, kH = 720;
inline constexpr int kExportFps = 20;

struct Decoded {
  int width = 0, height = 0;
  int channels = 0, sampleRate = 0, audioKbps = 0;
  uint32_t durationMs = 0;
  long pictures = 0;
};

// Records `seconds` of the scripted screen (w x h under Xvfb, 30 pictures
// a second) with the test sound server's "Sine microphone" through the
// engine.  Needs PULSE_SERVER (scripts/services.sh start_pulse).
bool RecordEngine(const std::string& media, int seconds, int w = kW, int h = kH);

// RecordEngine into media unless it exists already (a recording kept from
// an earlier run).
bool HaveRecording(const std::string& media, int seconds);

// The pictures the MP4 export encodes from the recording (the same
// composition, cursor included; picture k shows what was recorded up to
// 50 k ms), top row first, B, G, R, one after another; and its sound,
// decoded, as a WAV file (no pictures for an empty path).  iconsFolder
// holds icons/cursor.gif.
bool WriteDecoded(const std::string& media, const std::string& iconsFolder, const std::string& pictures,
                  const std::string& wav, Decoded& info);

// An icons folder with the default cursor picture the exports ask for.
bool MakeIconsFolder(const std::string& folder);

// Runs argv (searched in PATH), waits; false unless it exits 0.
bool RunProgram(const std::vector<std::string>& argv);

// Wall seconds of f, or a negative value when f fails.
double TimeWall(const std::function<bool()>& f);

// After one untimed run of each, pairs of (ours, theirs) in alternating
// order; each figure the median of the pairs (wall time; CPU beside it).  Prints one line per pair and the verdict line:
//   <name>: <ours/theirs> target <= <target> PASS|MISS (...)
// with /proc/loadavg before and after.  False when a run failed.
bool RunPairs(const std::string& name, int pairs, double target, const std::function<bool()>& ours,
              const std::function<bool()>& theirs);

std::string LoadAverage();

// Bytes of the packets of a file's first video stream (ffprobe), or -1.
int64_t VideoStreamBytes(const std::string& file);
// The times of the key pictures of a file's first video stream, in seconds,
// separated by commas (as ffmpeg's -force_key_frames takes them); "" when
// they cannot be read.
std::string KeyPictureTimes(const std::string& file);

}  // namespace exportbench
