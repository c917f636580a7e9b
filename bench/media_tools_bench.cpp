// Verify, append, split and merge of a media file of 512 MiB, each against a
// plain sequential read or copy of the same bytes in the same run.  The
// counter "vs_plain" is plain time / tool time (1.0 = as fast as the plain
// read or copy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTargetBytes = 512ull << 20;

struct Fixture {
  fs::path dir;
  std::string media;  // the large recording
  std::string small;  // a short recording to append to
  std::string twin;   // a copy of the recording, the merge's plain-copy source
  uint64_t size = 0;
  uint32_t durationMs = 0;

  Fixture() {
    const char* tmp = getenv("TMPDIR");
    dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("zq_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A recording as the recorder writes it: per 64 ms a partial frame, a
    // cursor move and an audio packet; a full key frame every 5.12 s.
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
    b.Extend("<project/>", "GIF89a", "photo", std::string("0\n"));
    media = (dir / "media.zq").string();
    b.WriteTo(media);
    size = fs::file_size(media);
    twin = (dir / "twin.zq").string();
    fs::copy_file(media, twin);
    zqtest::RecordingSpec s;
    s.keyFrames = 2;
    s.width = 1280;
    s.height = 720;
    zqtest::MediaBuilder head = zqtest::Recording(s);
    small = (dir / "small.zq").string();
    head.WriteTo(small);
  }
  ~Fixture() { fs::remove_all(dir); }
};

Fixture& Fix() {
  static Fixture f;
  return f;
}

// Each timed step starts without a backlog of dirty pages from the last one,
// so that the plain copy and the tool write under the same conditions.
void Settle() { ::sync(); }

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double PlainRead(const std::string& path) {
  auto t0 = Clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<char> buf(1 << 20);
  uint64_t sum = 0;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) sum += static_cast<unsigned char>(buf[n - 1]);
  std::fclose(f);
  benchmark::DoNotOptimize(sum);
  return Seconds(t0, Clock::now());
}

// The copy made durable the way the tools make their output durable.
double PlainCopy(const std::string& from, const std::string& to, bool sync = false) {
  auto t0 = Clock::now();
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  std::vector<char> buf(1 << 20);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), in)) > 0) std::fwrite(buf.data(), 1, n, out);
  if (sync) {
    std::fflush(out);
    fsync(fileno(out));
  }
  std::fclose(in);
  std::fclose(out);
  double s = Seconds(t0, Clock::now());
  std::remove(to.c_str());
  return s;
}

// Times per iteration: the tool's, the plain read or copy's, and (for the
// tools that sync their output) the synced copy's.
void Report(benchmark::State& state, double plain, double tool, int iterations, double synced = 0) {
  state.counters["vs_plain"] = plain / tool;
  if (synced > 0) state.counters["vs_synced_copy"] = synced / tool;
  state.SetBytesProcessed(static_cast<int64_t>(Fix().size) * iterations);
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead(Fix().media));
  state.SetBytesProcessed(static_cast<int64_t>(Fix().size) * state.iterations());
}

void BM_VerifyWhole(benchmark::State& state) {
  Fixture& f = Fix();
  double plain = 0, tool = 0;
  int n = 0;
  for (auto _ : state) {
    plain += PlainRead(f.media);
    auto t0 = Clock::now();
    if (verifyWholeZqFile(f.media.c_str()) != 1) state.SkipWithError("file did not verify");
    double s = Seconds(t0, Clock::now());
    state.SetIterationTime(s);
    tool += s;
    ++n;
  }
  Report(state, plain, tool, n);
}

void BM_Append(benchmark::State& state) {
  Fixture& f = Fix();
  const std::string dst = (f.dir / "dst.zq").string();
  const std::string smallBytes = zqtest::ReadFileBytes(f.small);
  double plain = 0, synced = 0, tool = 0;
  int n = 0;
  for (auto _ : state) {
    zqtest::WriteFileBytes(dst, smallBytes);
    Settle();
    plain += PlainCopy(f.media, (f.dir / "copy.zq").string());
    Settle();
    synced += PlainCopy(f.media, (f.dir / "copy.zq").string(), true);
    Settle();
    auto t0 = Clock::now();
    if (zqAppend(dst.c_str(), f.media.c_str()) != 1) state.SkipWithError("append failed");
    double s = Seconds(t0, Clock::now());
    state.SetIterationTime(s);
    tool += s;
    ++n;
  }
  std::remove(dst.c_str());
  Report(state, plain, tool, n, synced);
}

// Split then merge back; each timed on its own against a plain copy.
void SplitOrMerge(benchmark::State& state, bool timeSplit) {
  Fixture& f = Fix();
  double plain = 0, synced = 0, tool = 0;
  int n = 0;
  for (auto _ : state) {
    Settle();
    if (timeSplit) plain += PlainCopy(f.media, (f.dir / "copy.zq").string());
    Settle();
    auto t0 = Clock::now();
    zqSplit(f.media.c_str());
    zq::WaitForSplit();
    auto t1 = Clock::now();
    if (getZqSplitStatus() != -1) state.SkipWithError("split failed");
    zqtest::WriteFileBytes((f.dir / zq::kControlPageName).string(), "<OBJECT a></OBJECT>");
    if (!timeSplit) {
      // The chunks hold the same bytes: copy one series' worth from the media
      // file's twin made before the split.
      Settle();
      plain += PlainCopy(f.twin, (f.dir / "copy.zq").string());
      Settle();
      synced += PlainCopy(f.twin, (f.dir / "copy.zq").string(), true);
    }
    Settle();
    auto t2 = Clock::now();
    if (zqMerge(f.media.c_str()) != 1) state.SkipWithError("merge failed");
    auto t3 = Clock::now();
    double s = timeSplit ? Seconds(t0, t1) : Seconds(t2, t3);
    state.SetIterationTime(s);
    tool += s;
    ++n;
  }
  Report(state, plain, tool, n, timeSplit ? 0 : synced);
}

void BM_Split(benchmark::State& state) { SplitOrMerge(state, true); }
void BM_Merge(benchmark::State& state) { SplitOrMerge(state, false); }

}  // namespace

// Disk timings on a shared machine vary: each is repeated and the median
// reported along with the mean.
#define ZQ_BENCH(fn) \
  BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)
ZQ_BENCH(BM_PlainRead);
ZQ_BENCH(BM_VerifyWhole)->UseManualTime();
ZQ_BENCH(BM_Append)->UseManualTime();
ZQ_BENCH(BM_Split)->UseManualTime();
ZQ_BENCH(BM_Merge)->UseManualTime();

int main(int argc, char** argv) {
  Fix();  // build the large file before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
