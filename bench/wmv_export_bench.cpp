// The Windows Media export of a real engine recording (the scripted screen
// at 1280x720 with the test microphone) against ffmpeg encoding the same
// decoded pictures and the same decoded sound with the export's own
// profile (video and sound encoder, bit rates, key spacing) into one ASF
// file, paired in one run in alternating order.  Figure: median wall time
// export / ffmpeg, target <= 1.0.
//
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/wmv_export_bench [seconds] [pairs] [recording]'
// (as mp4_export_bench).  The pictures are the MP4 export's composition at
// 20 a second; the Windows Media export composes the same screen and
// cursor on the same 50 ms grid.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "convert/optimize_exports.h"
#include "convert/wmv_exports.h"
#include "convert/wmv_profile.h"
#include "export_pairs.h"
#include "plat/wmedia/asf_writer.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const char* tmp = getenv("TMPDIR");
  const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("wmv_export_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string media = argc > 3 ? std::string(argv[3]) : (dir / "media.zq").string();
  const std::string pictures = (dir / "pictures.bgr").string(), wav = (dir / "sound.wav").string();
  int rc = 1;
  exportbench::Decoded d;
  plat::wmedia::Profile profile;
  if (exportbench::HaveRecording(media, seconds) && exportbench::MakeIconsFolder(dir.string()) &&
      exportbench::WriteDecoded(media, dir.string(), pictures, wav, d)) {
    const int32_t built =
        convert::BuildExportProfile(plat::wmedia::ListAsfCodecs(), d.width, d.height,
                                    plat::wmedia::ScreenAudioBitRate(d.audioKbps), profile);
    const auto* video = profile.Find(plat::wmedia::MajorType::Video);
    const auto* audio = profile.Find(plat::wmedia::MajorType::Audio);
    if (built != convert::kProfileOk || !video || !audio) {
      std::fprintf(stderr, "wmv_export_bench: no export profile (0x%08X)\n", static_cast<unsigned>(built));
    } else {
      std::printf("wmv_export_bench: %dx%d, %.1f s, %ld pictures; video %s %d bit/s, sound %s %d bit/s\n", d.width,
                  d.height, d.durationMs / 1000.0, d.pictures, video->encoder.c_str(), video->bitRate,
                  audio->encoder.c_str(), audio->bitRate);
      const std::string target = (dir / "export.wmv").string();
      auto ours = [&] {
        if (!Zq2WMV(media.c_str(), dir.c_str(), target.c_str(), 1)) return false;
        while (Zq2WMVTime() >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Zq2WMVTime() == convert::kJobEnded && fs::file_size(target) > 0;
      };
      const std::string size = std::to_string(d.width) + "x" + std::to_string(d.height);
      const int64_t keyEvery = std::max<int64_t>(1, video->maxKeySpacing / video->frameTime);
      auto theirs = [&] {
        return exportbench::RunProgram(
            {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size,
             "-framerate", "20", "-i", pictures, "-i", wav, "-c:v", video->encoder, "-b:v",
             std::to_string(video->bitRate), "-g", std::to_string(keyEvery), "-pix_fmt", "yuv420p", "-c:a",
             audio->encoder, "-ar", std::to_string(audio->audio.samplesPerSecond), "-ac",
             std::to_string(audio->audio.channels), "-b:a", std::to_string(audio->bitRate), "-f", "asf",
             (dir / "ffmpeg.wmv").string()});
      };
      if (exportbench::RunPairs("wmv_export_bench", pairs, 1.0, ours, theirs)) rc = 0;
    }
  } else {
    std::fprintf(stderr, "wmv_export_bench: no recording or no decoded pictures (sound server? Xvfb?)\n");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
