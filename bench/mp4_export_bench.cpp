// The MP4 export of a real engine recording (the scripted screen at
// 1280x720 with the test microphone) against ffmpeg encoding the same
// decoded pictures and the same decoded sound with the same libx264, preset
// and options and the same AAC settings, paired in one run in alternating
// order.  Figures: median wall time export / ffmpeg, target <= 1.0; bytes of
// the video stream export / ffmpeg, target <= 1.05.
//
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/mp4_export_bench [seconds] [pairs] [recording]'
// (seconds of recording, default 60; pairs, default 3; a recording to reuse,
// made there and kept when it does not exist yet).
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
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const char* tmp = getenv("TMPDIR");
  const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("mp4_export_bench_" + std::to_string(getpid()));
  fs::create_directories(dir / "out");
  const std::string media = argc > 3 ? std::string(argv[3]) : (dir / "media.zq").string();
  const std::string pictures = (dir / "pictures.bgr").string(), wav = (dir / "sound.wav").string();
  int rc = 1;
  exportbench::Decoded d;
  if (exportbench::HaveRecording(media, seconds) && exportbench::MakeIconsFolder(dir.string()) &&
      exportbench::WriteDecoded(media, dir.string(), pictures, wav, d)) {
    std::printf("mp4_export_bench: %dx%d, %.1f s, %ld pictures at 20 per second, sound %d Hz %d ch\n", d.width,
                d.height, d.durationMs / 1000.0, d.pictures, d.sampleRate, d.channels);
    const int32_t profile = 2;  // the dialog's default: main, one B picture, QP 26
    const std::string out = (dir / "out").string();
    auto ours = [&] {
      int w = d.width, h = d.height;
      if (!zq2mp4(media.c_str(), dir.c_str(), out.c_str(), "", &w, &h, &profile, 1, 0)) return false;
      while (getZq2mp4Status() >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return getZq2mp4Status() == convert::kJobEnded && fs::file_size(out + "/media.mp4") > 0;
    };
    const int aacKbps = d.audioKbps == 32 ? 64 : 96;
    const std::string size = std::to_string(d.width) + "x" + std::to_string(d.height);
    // keys: "" for the encoder's own choice, else the times of the key pictures to force.
    auto ffmpegArgs = [&](const std::string& keys, const std::string& movie) {
      std::vector<std::string> a = {
          "ffmpeg",
          "-nostdin",
          "-loglevel",
          "error",
          "-y",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "bgr24",
          "-s",
          size,
          "-framerate",
          "20",
          "-i",
          pictures,
          "-i",
          wav,
          "-c:v",
          "libx264",
          "-preset",
          "medium",
          "-profile:v",
          "main",
          "-x264-params",
          "level=3:trellis=2:deblock=0,0:partitions=p8x8,b8x8,i8x8,i4x4:me=umh:bframes=1:qpmin=26:qpmax=26:keyint=120"};
      if (!keys.empty()) a.insert(a.end(), {"-force_key_frames", keys});
      a.insert(a.end(), {"-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1", "-b:a", std::to_string(aacKbps) + "k", "-ar",
                         "32000", "-f", "mp4", movie});
      return a;
    };
    auto theirs = [&] { return exportbench::RunProgram(ffmpegArgs("", (dir / "ffmpeg.mp4").string())); };
    if (exportbench::RunPairs("mp4_export_bench", pairs, 1.0, ours, theirs)) {
      // The last runs' movies: the video streams of the same pictures with the same options.
      const int64_t a = exportbench::VideoStreamBytes(out + "/media.mp4");
      const int64_t b = exportbench::VideoStreamBytes((dir / "ffmpeg.mp4").string());
      if (a > 0 && b > 0) {
        const double r = static_cast<double>(a) / static_cast<double>(b);
        std::printf(
            "mp4_export_bench: video bytes export/reference %.3f target <= 1.05 %s (export %lld, reference "
            "%lld)\n",
            r, r <= 1.05 ? "PASS" : "MISS", static_cast<long long>(a), static_cast<long long>(b));
        rc = 0;
      } else {
        std::printf("mp4_export_bench: the video streams could not be measured\n");
      }
      // The export makes a key picture where the recording has one, when its
      // counter runs out and at the last picture; ffmpeg given the same key
      // pictures shows what the options alone make of the same pictures.
      const std::string keys = exportbench::KeyPictureTimes(out + "/media.mp4");
      const std::string forced = (dir / "ffmpeg-keys.mp4").string();
      if (!keys.empty() && exportbench::RunProgram(ffmpegArgs(keys, forced))) {
        const int64_t c = exportbench::VideoStreamBytes(forced);
        const double r = c > 0 ? static_cast<double>(a) / static_cast<double>(c) : 0;
        std::printf(
            "mp4_export_bench: video bytes export/reference with the export's key pictures %.3f target <= "
            "1.05 %s (reference %lld, key pictures at %s s)\n",
            r, r > 0 && r <= 1.05 ? "PASS" : "MISS", static_cast<long long>(c), keys.c_str());
      }
    }
  } else {
    std::fprintf(stderr, "mp4_export_bench: no recording or no decoded pictures (sound server? Xvfb?)\n");
  }
  std::error_code ec;
  // EXPORT_BENCH_KEEP=1 keeps the movies and the pictures for a closer look.
  const char* keep = getenv("EXPORT_BENCH_KEEP");
  if (keep && *keep == '1')
    std::printf("mp4_export_bench: kept %s\n", dir.c_str());
  else
    fs::remove_all(dir, ec);
  return rc;
}
