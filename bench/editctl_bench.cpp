// The editing control's split and append on real engine recordings of 1, 10
// and 60 minutes, each against a copy of the same bytes with the same syncs
// (the same number of new files, written and synced the way the control
// writes its own), in alternating pairs: one line per job and length with
// the median ratio job / copy, its target, PASS or MISS and the load, and a
// line with the CPU seconds of both.
// Run: bash -c 'source scripts/services.sh; start_pulse; build/bin/editctl_bench [pairs] [folder] [only]'
// (5 pairs; the recordings are made in the folder, by default the player
// benchmark's, and kept there for the next run; with `only`, just the cases
// whose line begins so, "10 min, split in two" say).  `editctl_bench once
// SOURCE SPLIT.TXT` runs one split of SOURCE by the command file and leaves
// its pieces, to compare them with another build's; `editctl_bench append
// FIRST SECOND OUT` appends SECOND to FIRST into OUT, for the same.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/format/header_index.h"
#include "core/format/media_reader.h"
#include "editctl/job_state.h"
#include "engine_recordings.h"
#include "paired_runs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.5;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double CpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the last timed run.
double g_cpu = 0;
// The next split's pieces are verified as recordings (outside its time).
bool g_verifyNext = false;

bool Verified(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && zq::VerifyWholePiece(p.string(), 4096);
}

struct Source {
  std::string label, path;
  fs::path dir;  // where the pieces and copies go
  zq::HeaderAndIndex index;
  uint64_t bytes = 0;
};

// The first multiple of 64 ms at or after t that is no index entry's time:
// a piece beginning there has its start rebuilt.
int32_t Between(const Source& s, int32_t t) {
  t = (t + 63) / 64 * 64;
  for (;;) {
    bool onEntry = false;
    for (const zqIndex& e : s.index.entries) onEntry = onEntry || static_cast<int32_t>(e.timeMs) == t;
    if (!onEntry) return t;
    t += 64;
  }
}

// The index entry's time nearest to t.
int32_t OnKey(const Source& s, int32_t t) {
  int32_t best = 0;
  for (const zqIndex& e : s.index.entries)
    if (std::abs(static_cast<int32_t>(e.timeMs) - t) < std::abs(best - t)) best = static_cast<int32_t>(e.timeMs);
  return best;
}

void RemovePieces(const Source& s, size_t n) {
  std::error_code ec;
  for (size_t i = 0; i < n; ++i) fs::remove(s.dir / ("p" + std::to_string(i)), ec);
}

// The pieces from the cut times; the last ends at the duration.
double Split(const Source& s, const std::vector<int32_t>& cuts) {
  std::string lines;
  const int32_t duration = static_cast<int32_t>(s.index.header.durationMs);
  for (size_t i = 0; i < cuts.size(); ++i)
    lines += std::to_string(cuts[i]) + "," + std::to_string(i + 1 < cuts.size() ? cuts[i + 1] : duration) + "," +
             (s.dir / ("p" + std::to_string(i))).string() + "\n";
  const std::string cmd = (s.dir / "split.txt").string();
  FILE* c = std::fopen(cmd.c_str(), "wb");
  if (!c) return -1;
  std::fwrite(lines.data(), 1, lines.size(), c);
  std::fclose(c);
  RemovePieces(s, cuts.size());
  ::sync();
  editctl::SplitJob j;
  j.source = zq::StdFile(s.path.c_str(), "rb");
  j.commands = zq::StdFile(cmd.c_str(), "rb");
  j.commandFolder = s.dir.string();
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  editctl::DoSplit(j);
  const double t = Seconds(t0, Clock::now());
  g_cpu = CpuSeconds() - cpu0;
  uint64_t bytes = 0;
  bool whole = true;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const fs::path p = s.dir / ("p" + std::to_string(i));
    std::error_code ec;
    bytes += fs::exists(p, ec) ? fs::file_size(p, ec) : 0;
    if (g_verifyNext) whole = whole && Verified(p);
  }
  g_verifyNext = false;
  RemovePieces(s, cuts.size());
  // Pieces of about the source's bytes (a rebuilt start adds a key frame).
  return whole && bytes + (1 << 20) >= s.bytes ? t : -1;
}

// n files of the source's bytes in equal parts, each written and synced as
// the control writes a new file.
double Copy(const Source& s, size_t n, int repeat = 1) {
  std::vector<fs::path> out;
  for (size_t i = 0; i < n; ++i) out.push_back(s.dir / ("c" + std::to_string(i)));
  ::sync();
  zq::StdFile in(s.path.c_str(), "rb");
  if (!in) return -1;
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  bool ok = true;
  const uint64_t part = s.bytes * static_cast<uint64_t>(repeat) / n;
  for (size_t i = 0; i < n && ok; ++i) {
    editctl::NewMediaFile f;
    ok = f.Create(out[i].string());
    // A repeated source is copied whole each time into the one file.
    for (int r = 0; r < repeat && ok && n == 1; ++r) ok = f.CopyFrom(fileno(in.get()), 0, s.bytes, {});
    if (n > 1) ok = ok && f.CopyFrom(fileno(in.get()), i * part, i + 1 < n ? part : s.bytes - i * part, {});
    ok = ok && f.Commit();
  }
  const double t = Seconds(t0, Clock::now());
  g_cpu = CpuSeconds() - cpu0;
  std::error_code ec;
  for (const fs::path& p : out) fs::remove(p, ec);
  return ok ? t : -1;
}

double AppendToItself(const Source& s) {
  const fs::path joined = s.dir / "joined.zq";
  ::sync();
  editctl::AppendJob j;
  j.in1 = zq::StdFile(s.path.c_str(), "rb");
  j.in2 = zq::StdFile(s.path.c_str(), "rb");
  j.out.Create(joined.string());
  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  editctl::DoAppend(j);
  const double t = Seconds(t0, Clock::now());
  g_cpu = CpuSeconds() - cpu0;
  std::error_code ec;
  const bool ok =
      editctl::AppendProgress() == -1 && fs::exists(joined, ec) && fs::file_size(joined, ec) + (1 << 20) > 2 * s.bytes;
  fs::remove(joined, ec);
  return ok ? t : -1;
}

std::string g_only;

// Pairs of job and copy, with the CPU medians beside the wall-time line.
bool Case(const std::string& what, int pairs, const std::function<double()>& job, const std::function<double()>& copy) {
  if (what.rfind(g_only, 0) != 0) return true;
  std::vector<double> jobCpu, copyCpu;
  g_verifyNext = true;
  const double load0 = benchpairs::LoadAverage();
  const benchpairs::Pairs p = benchpairs::RunPairs(
      pairs,
      [&] {
        const double t = job();
        jobCpu.push_back(g_cpu);
        return t;
      },
      [&] {
        const double t = copy();
        copyCpu.push_back(g_cpu);
        return t;
      });
  benchpairs::Report(what.c_str(), p, kTarget, load0, benchpairs::LoadAverage());
  std::printf("    CPU: median %.3f s against %.3f s\n", benchpairs::Median(jobCpu), benchpairs::Median(copyCpu));
  std::fflush(stdout);
  return p.ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "once") {
    editctl::SplitJob j;
    j.source = zq::StdFile(argv[2], "rb");
    j.commands = zq::StdFile(argv[3], "rb");
    j.commandFolder = fs::absolute(argv[3]).parent_path().string();
    if (!j.source || !j.commands) return 2;
    const auto t0 = Clock::now();
    editctl::DoSplit(j);
    std::printf("split in %.3f s\n", Seconds(t0, Clock::now()));
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "append") {
    editctl::AppendJob j;
    j.in1 = zq::StdFile(argv[2], "rb");
    j.in2 = zq::StdFile(argv[3], "rb");
    if (!j.in1 || !j.in2 || !j.out.Create(argv[4])) return 2;
    const auto t0 = Clock::now();
    editctl::DoAppend(j);
    std::printf("append in %.3f s\n", Seconds(t0, Clock::now()));
    return editctl::AppendProgress() == -1 ? 0 : 1;
  }
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : std::filesystem::temp_directory_path() / "zqp_player_bench";
  g_only = argc > 3 ? argv[3] : "";
  const benchrec::Recordings rec = benchrec::MakeRecordings(folder.string(), 1920, 1080);
  if (rec.oneMinute.empty()) {
    std::fprintf(stderr, "the engine could not record (Xvfb and a sound server are needed)\n");
    return 2;
  }
  const std::string& ten = rec.tenMinutes;
  bool ok = true;
  const fs::path work = folder / ("editctl_bench_" + std::to_string(getpid()));
  fs::create_directories(work);
  for (const auto& [label, path] :
       {std::pair<std::string, std::string>{"1 min", rec.oneMinute}, {"10 min", ten}, {"60 min", rec.sixtyMinutes}}) {
    Source s;
    s.label = label;
    s.path = path;
    s.dir = work;
    zq::StdFile f(path.c_str(), "rb");
    if (!f || !zq::LoadHeaderAndIndex(f.get(), s.index)) return 2;
    s.bytes = fs::file_size(path);
    std::printf("%s: %s\n", label.c_str(), benchrec::KeyFrameSpacing(path).c_str());
    const int32_t d = static_cast<int32_t>(s.index.header.durationMs);
    // Two pieces, the second's start rebuilt: the editors' cut in the middle.
    const std::vector<int32_t> middle{0, Between(s, d / 2)};
    ok = Case(
             label + ", split in two, second start rebuilt", pairs, [&] { return Split(s, middle); },
             [&] { return Copy(s, 2); }) &&
         ok;
    // Four pieces, each beginning between key frames.
    const std::vector<int32_t> rebuilt{0, Between(s, d / 4), Between(s, d / 2), Between(s, d * 3 / 4)};
    ok = Case(
             label + ", split in four, starts rebuilt", pairs, [&] { return Split(s, rebuilt); },
             [&] { return Copy(s, 4); }) &&
         ok;
    // Four pieces on key frames: nothing decoded.
    const std::vector<int32_t> onKeys{0, OnKey(s, d / 4), OnKey(s, d / 2), OnKey(s, d * 3 / 4)};
    if (onKeys[1] > 0 && onKeys[1] < onKeys[2] && onKeys[2] < onKeys[3])
      ok = Case(
               label + ", split in four on key frames", pairs, [&] { return Split(s, onKeys); },
               [&] { return Copy(s, 4); }) &&
           ok;
    // The append writes the recording twice into one file.
    ok = Case(
             label + ", append to itself", pairs, [&] { return AppendToItself(s); }, [&] { return Copy(s, 1, 2); }) &&
         ok;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return ok ? 0 : 1;
}
