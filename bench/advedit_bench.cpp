// The audio-edited save of a 30-minute 1280 x 720 recording with one volume
// segment over the whole track (decode, volume, encode at 48 kbit/s, the
// pictures copied), paired in one run with ffmpeg doing the same sound work
// on the same sound: the recording's track as Opus at 48 kbit/s, decoded,
// set to half volume and encoded again with libopus at 48 kbit/s.  What
// differs: ffmpeg codes at 48 kHz in 20 ms frames, the save at 32 kHz in the
// component's custom mode, and the save also writes the picture records.
// Target: the save's time at most 1.0 x ffmpeg's.  Also the waveform
// sampling of the whole track.  Run by hand: build/bin/advedit_bench.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "adv_fixture.h"
#include "advedit/adv_exports.h"

extern char** environ;

namespace {

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The recording's sound as a 32 kHz mono WAV file.
bool WriteRampWav(const std::string& path, int64_t samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(32000);
  u32(64000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  std::vector<int16_t> block(1 << 16);
  for (int64_t i = 0; i < samples;) {
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(block.size()), samples - i);
    for (int64_t k = 0; k < n; ++k) block[static_cast<size_t>(k)] = advtest::RampSample(i + k);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 2));
    i += n;
  }
  return static_cast<bool>(out);
}

// Runs ffmpeg with these arguments; its wall seconds, or -1.
double Ffmpeg(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("ffmpeg"), const_cast<char*>("-loglevel"),
                          const_cast<char*>("error"), const_cast<char*>("-y")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

struct Folder {
  std::string path;
  Folder() {
    char t[] = "/tmp/advbenchXXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const char* name) const { return path + "/" + name; }
};

int main() {
  Folder dir;
  advtest::Shape s;
  s.width = 1280;
  s.height = 720;
  s.msPerKeyFrame = 157 * 64;  // about 10 s
  s.keyFrames = 180;           // 30 minutes
  std::printf("building the recording...\n");
  const std::string src = dir.File("media.tmp.zq");
  if (!zqtest::WriteFileBytes(src, advtest::RealRecording(s).Build())) return 1;
  const int32_t D = s.keyFrames * static_cast<int32_t>(s.msPerKeyFrame);
  std::printf("source: %.1f MB, %d ms\n", std::filesystem::file_size(src) / 1e6, D);
  zqSetAudioBitrate(48);

  // ffmpeg's input: the same sound as Opus at the same bit rate (not timed).
  const std::string wav = dir.File("sound.wav"), opus = dir.File("sound.opus");
  if (!WriteRampWav(wav, int64_t{D} * 32) ||
      Ffmpeg({"-i", wav, "-c:a", "libopus", "-b:a", "48k", opus}) < 0) {
    std::printf("advedit_bench: ffmpeg with libopus is needed\n");
    return 1;
  }
  const double theirs = Ffmpeg({"-i", opus, "-af", "volume=0.5", "-c:a", "libopus", "-b:a",
                                "48k", dir.File("half.opus")});
  const AudioSegRecord a{0, D, 0, 0, D, 50};
  const FrameSegRecord f{0, D, 0, D, 0};
  int32_t result = 0;
  const double save = Seconds([&] {
    zqAdvSave(dir.path.c_str(), src.c_str(), 1, &a, 1, &f, 1);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      result = zqGetSavePercent();
    } while (result >= 0 && result < 100);
  });
  std::printf("advedit_bench volume save of %d min: %.2f s (result %d); ffmpeg decode, volume, "
              "encode of the same sound: %.2f s\n",
              D / 60000, save, result, theirs);
  const double ratio = save / theirs;
  std::printf("advedit_bench save time vs ffmpeg: %.2f target <= 1.0 %s\n", ratio,
              ratio <= 1.0 && result == 100 ? "PASS" : "MISS");

  std::vector<int16_t> samples(static_cast<size_t>(D / 64));
  int32_t wave = 0;
  const double sampling = Seconds([&] {
    zqWaveSampling(src.c_str(), samples.data(), 0, D, D / 64, 1);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      wave = zqGetWaveSamplingProgress();
    } while (wave >= 0 && wave < 100);
  });
  std::printf("waveform sampling of %d ms: %.3f s (result %d)\n", D, sampling, wave);
  return result == 100 && wave == 100 ? 0 : 1;
}
