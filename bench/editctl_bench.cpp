// The editing control's split and append of a 256 MiB recording, against a
// plain copy of the same bytes in the same run.  The counter "vs_plain" is
// plain time / job time (1.0 = as fast as the copy).  The source is read once;
// pieces that begin on key frames decode nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editctl/job_state.h"
#include "media_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTargetBytes = 256ull << 20;

struct Fixture {
  fs::path dir;
  std::string media;
  uint32_t durationMs = 0;

  Fixture() {
    const char* tmp = getenv("TMPDIR");
    dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("editctl_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Per 64 ms a partial frame, a cursor move and an audio packet; a key
    // frame every 5.12 s.
    zqtest::MediaBuilder b(1280, 720);
    uint32_t t = 0;
    uint64_t bytes = 0;
    while (bytes < kTargetBytes) {
      b.KeyFrame(t, 10, 10, 300 << 10);
      bytes += 300 << 10;
      for (int step = 0; step < 80; ++step, t += 64) {
        if (step) b.Frame(t, 100, 100, 355, 355, 8 << 10);
        b.Cursor(t, static_cast<int16_t>(step), 20).Audio(t, 256);
        bytes += (8 << 10) + 300;
      }
    }
    b.header().durationMs = durationMs = t;
    media = (dir / "media.zq").string();
    b.WriteTo(media);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& Fix() {
  static Fixture f;
  return f;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double PlainCopy() {
  ::sync();
  const auto t0 = Clock::now();
  fs::copy_file(Fix().media, Fix().dir / "plain.zq", fs::copy_options::overwrite_existing);
  ::sync();
  return Seconds(t0, Clock::now());
}

// Four pieces; step is 5120 for pieces on key frames, 5000 for rebuilt starts.
void RunSplit(benchmark::State& state, uint32_t step) {
  Fixture& f = Fix();
  const uint32_t quarter = f.durationMs / 4 / step * step;
  std::string lines;
  for (int i = 0; i < 4; ++i)
    lines += std::to_string(i * quarter) + "," + std::to_string(i == 3 ? f.durationMs : (i + 1) * quarter) + "," +
             (f.dir / ("p" + std::to_string(i))).string() + "\n";
  const std::string cmd = (f.dir / "split.txt").string();
  FILE* c = std::fopen(cmd.c_str(), "wb");
  std::fwrite(lines.data(), 1, lines.size(), c);
  std::fclose(c);
  double plain = 0, job = 0;
  for (auto _ : state) {
    plain += PlainCopy();
    editctl::SplitJob j;
    j.source = zq::StdFile(f.media.c_str(), "rb");
    j.commands = zq::StdFile(cmd.c_str(), "rb");
    j.commandFolder = f.dir.string();
    const auto t0 = Clock::now();
    editctl::DoSplit(j);
    ::sync();
    job += Seconds(t0, Clock::now());
  }
  state.counters["vs_plain"] = plain / job;
}

void BM_SplitOnKeyFrames(benchmark::State& state) { RunSplit(state, 5120); }
void BM_SplitWithRebuiltStarts(benchmark::State& state) { RunSplit(state, 5000); }

void BM_AppendBack(benchmark::State& state) {
  Fixture& f = Fix();
  double plain = 0, job = 0;
  for (auto _ : state) {
    plain += PlainCopy();
    editctl::AppendJob j;
    j.in1 = zq::StdFile(f.media.c_str(), "rb");
    j.in2 = zq::StdFile(f.media.c_str(), "rb");
    j.out.Create((f.dir / "joined.zq").string());
    const auto t0 = Clock::now();
    editctl::DoAppend(j);
    ::sync();
    job += Seconds(t0, Clock::now());
  }
  // The append writes both files: twice the bytes of the plain copy.
  state.counters["vs_plain"] = 2 * plain / job;
}

}  // namespace

BENCHMARK(BM_SplitOnKeyFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitWithRebuiltStarts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendBack)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
