// The editing control's split and append of a 256 MiB recording, each against
// a plain copy of the same bytes with the same syncs, in alternating pairs:
// one line per job with the median ratio job / copy, its target (1.5x),
// PASS or MISS and the load.  Argument: the number of pairs (5).  Pieces
// that begin on key frames decode nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editctl/job_state.h"
#include "media_builder.h"
#include "paired_runs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTargetBytes = 256ull << 20;
constexpr double kTarget = 1.5;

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
  const double t = Seconds(t0, Clock::now());
  fs::remove(Fix().dir / "plain.zq");
  return t;
}

void RemovePieces() {
  for (int i = 0; i < 4; ++i) fs::remove(Fix().dir / ("p" + std::to_string(i)));
}

// Four pieces; step is 5120 for pieces on key frames, 5000 for rebuilt starts.
double Split(uint32_t step) {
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
  RemovePieces();
  ::sync();
  editctl::SplitJob j;
  j.source = zq::StdFile(f.media.c_str(), "rb");
  j.commands = zq::StdFile(cmd.c_str(), "rb");
  j.commandFolder = f.dir.string();
  const auto t0 = Clock::now();
  editctl::DoSplit(j);
  ::sync();
  const double t = Seconds(t0, Clock::now());
  uint64_t bytes = 0;
  for (int i = 0; i < 4; ++i) bytes += fs::exists(f.dir / ("p" + std::to_string(i))) ? fs::file_size(f.dir / ("p" + std::to_string(i))) : 0;
  RemovePieces();
  // Four pieces of about the source's bytes, or the run failed.
  return bytes + (4 << 20) >= fs::file_size(f.media) ? t : -1;
}

double AppendBack() {
  Fixture& f = Fix();
  const fs::path joined = f.dir / "joined.zq";
  ::sync();
  editctl::AppendJob j;
  j.in1 = zq::StdFile(f.media.c_str(), "rb");
  j.in2 = zq::StdFile(f.media.c_str(), "rb");
  j.out.Create(joined.string());
  const auto t0 = Clock::now();
  editctl::DoAppend(j);
  ::sync();
  const double t = Seconds(t0, Clock::now());
  const bool ok = editctl::AppendProgress() == -1 && fs::exists(joined) && fs::file_size(joined) > 2 * fs::file_size(f.media) - (1 << 20);
  fs::remove(joined);
  return ok ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Fix();
  const double load0 = benchpairs::LoadAverage();
  const benchpairs::Pairs onKeys = benchpairs::RunPairs(pairs, [] { return Split(5120); }, PlainCopy);
  const double load1 = benchpairs::LoadAverage();
  benchpairs::Report("split into 4 pieces on key frames", onKeys, kTarget, load0, load1);
  const benchpairs::Pairs rebuilt = benchpairs::RunPairs(pairs, [] { return Split(5000); }, PlainCopy);
  const double load2 = benchpairs::LoadAverage();
  benchpairs::Report("split into 4 pieces with rebuilt starts", rebuilt, kTarget, load1, load2);
  // The append writes both files: twice the bytes of the copy.
  const benchpairs::Pairs append = benchpairs::RunPairs(pairs, AppendBack, PlainCopy, 2);
  const double load3 = benchpairs::LoadAverage();
  benchpairs::Report("append of the recording to itself", append, kTarget, load2, load3);
  return onKeys.ok && rebuilt.ok && append.ok ? 0 : 1;
}
