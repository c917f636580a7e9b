// The audio-edited save of a 30-minute 1280 x 720 recording with one volume
// segment over the whole track, against a plain copy of the same file in the
// same run (target: the save at least 0.5 of the copy's speed), and waveform
// sampling of the whole track.  Run by hand: build/bin/advedit_bench.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "adv_fixture.h"
#include "advedit/adv_exports.h"

namespace {

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PlainCopy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> buf(1 << 20);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
    out.write(buf.data(), in.gcount());
  out.flush();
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

  const double copy = Seconds([&] { PlainCopy(src, dir.File("copy.zq")); });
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
  std::printf("plain copy %.3f s, volume save %.3f s (result %d): save speed %.3f of the copy's\n",
              copy, save, result, copy / save);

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
