// The MP3 export of a real engine recording (the scripted screen with the
// test microphone) against the lame program encoding the same decoded sound
// with the export's settings (mono, 22050 Hz at 128 kbit/s, quality 2,
// the Info frame), paired in one run in alternating order.  Figure: median
// wall time export / lame, target <= 1.0.
//
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/mp3_export_bench [seconds] [pairs] [recording]'
// (as mp4_export_bench).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "convert/optimize_exports.h"
#include "export_pairs.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const char* tmp = getenv("TMPDIR");
  const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("mp3_export_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string media = argc > 3 ? std::string(argv[3]) : (dir / "media.zq").string();
  const std::string wav = (dir / "sound.wav").string();
  int rc = 1;
  exportbench::Decoded d;
  if (exportbench::HaveRecording(media, seconds) && exportbench::MakeIconsFolder(dir.string()) &&
      exportbench::WriteDecoded(media, dir.string(), "", wav, d)) {
    std::printf("mp3_export_bench: %.1f s of sound at %d Hz, %d ch\n", d.durationMs / 1000.0, d.sampleRate,
                d.channels);
    const std::string target = (dir / "export.mp3").string();
    auto ours = [&] {
      if (!Zq2Mp3(media.c_str(), target.c_str())) return false;
      while (Zq2Mp3FrameTime() >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return Zq2Mp3FrameTime() == convert::kJobEnded && fs::file_size(target) > 0;
    };
    auto theirs = [&] {
      return exportbench::RunProgram({"lame", "--quiet", "-m", "m", "-q", "2", "-b", "128", "--cbr", "--resample",
                                      "22.05", wav, (dir / "lame.mp3").string()});
    };
    if (exportbench::RunPairs("mp3_export_bench", pairs, 1.0, ours, theirs)) rc = 0;
  } else {
    std::fprintf(stderr, "mp3_export_bench: no recording or no decoded sound (sound server? Xvfb?)\n");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
