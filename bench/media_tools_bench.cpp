// Verify, append, split and merge of a media file of 512 MiB, each against
// plain code doing the same file-system work in the same run: the same bytes
// read, or copied into the same files, synced the same way, with the same
// files deleted.  The counter "vs_plain" is plain time / tool time (1.0 = as
// fast as the plain code); each should be at least 0.8.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/format/header_index.h"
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
  std::string twin;   // a copy of the recording, for the plain code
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
    zqtest::RecordingLayout s;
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

// n bytes from `in` at `from` to `out` at `to`, in 1 MiB blocks.
bool CopyRange(int in, uint64_t from, int out, uint64_t to, uint64_t n) {
  static std::vector<char> buf(1 << 20);
  while (n > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    const ssize_t got = ::pread(in, buf.data(), want, static_cast<off_t>(from));
    if (got <= 0 || ::pwrite(out, buf.data(), static_cast<size_t>(got), static_cast<off_t>(to)) != got)
      return false;
    from += static_cast<uint64_t>(got);
    to += static_cast<uint64_t>(got);
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// The records of the recording appended over the delimiter of dst, the
// header written, synced.
double PlainAppend(const std::string& dst, const std::string& src) {
  auto t0 = Clock::now();
  const int in = ::open(src.c_str(), O_RDONLY), out = ::open(dst.c_str(), O_RDWR);
  ZQ_Header dh{}, sh{};
  bool ok = in >= 0 && out >= 0 && ::pread(out, &dh, sizeof dh, 0) == sizeof dh &&
            ::pread(in, &sh, sizeof sh, 0) == sizeof sh;
  const uint64_t at = dh.endOfData - zq::kEofDelimiterSize;
  ok = ok && CopyRange(in, zq::kHeaderSize, out, at, sh.endOfData - zq::kHeaderSize) &&
       ::pwrite(out, &dh, sizeof dh, 0) == sizeof dh && ::fdatasync(out) == 0;
  ::close(in);
  ::close(out);
  if (!ok) std::fprintf(stderr, "plain append failed\n");
  return Seconds(t0, Clock::now());
}

// Where the series of a recording is cut: chunk c is [cuts[c-1], cuts[c]).
std::vector<uint64_t> SeriesCuts(const std::string& media) {
  zq::StdFile f(media.c_str(), "rb");
  zq::HeaderAndIndex hi;
  std::vector<uint64_t> cuts;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) return cuts;
  cuts.push_back(zq::kHeaderSize);
  for (size_t c = 1; c < hi.entries.size(); ++c) cuts.push_back(hi.entries[c].offset);
  cuts.push_back(hi.header.endOfData);
  return cuts;
}

// The split's file-system work: the header file and one file per chunk,
// each synced, the folder synced, the recording deleted.
double PlainSplit(const std::string& media, const std::vector<uint64_t>& cuts) {
  const fs::path folder = fs::path(media).parent_path();
  auto t0 = Clock::now();
  const int in = ::open(media.c_str(), O_RDONLY);
  const uint64_t size = fs::file_size(media);
  bool ok = in >= 0;
  std::vector<int> outs;
  for (size_t c = 0; ok && c < cuts.size(); ++c) {
    const int out = ::open((folder / (std::to_string(c) + ".bin")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ok = out >= 0;
    if (!ok) break;
    if (c == 0) {
      ok = CopyRange(in, 0, out, 0, zq::kHeaderSize) &&
           CopyRange(in, cuts.back(), out, zq::kHeaderSize, size - cuts.back());
    } else {
      ok = CopyRange(in, cuts[c - 1], out, 0, cuts[c] - cuts[c - 1]);
    }
    outs.push_back(out);
  }
  for (int out : outs) {
    ok = ok && ::fdatasync(out) == 0;
    ::close(out);
  }
  ::close(in);
  ok = ok && SyncFolder(folder) && std::remove(media.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "plain split failed\n");
  return Seconds(t0, Clock::now());
}

// The merge's file-system work: the series read into one file, synced, the
// series deleted.
double PlainMerge(const std::string& media, size_t chunks) {
  const fs::path folder = fs::path(media).parent_path();
  auto t0 = Clock::now();
  const int out = ::open(media.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = out >= 0;
  const auto part = [&](size_t c) { return (folder / (std::to_string(c) + ".bin")).string(); };
  const int head = ::open(part(0).c_str(), O_RDONLY);
  const uint64_t headSize = fs::file_size(part(0));
  ok = ok && head >= 0 && CopyRange(head, 0, out, 0, zq::kHeaderSize);
  uint64_t at = zq::kHeaderSize;
  for (size_t c = 1; ok && c <= chunks; ++c) {
    const int in = ::open(part(c).c_str(), O_RDONLY);
    const uint64_t n = fs::file_size(part(c));
    ok = in >= 0 && CopyRange(in, 0, out, at, n);
    at += n;
    ::close(in);
  }
  ok = ok && CopyRange(head, zq::kHeaderSize, out, at, headSize - zq::kHeaderSize) && ::fdatasync(out) == 0;
  ::close(head);
  ::close(out);
  for (size_t c = 0; c <= chunks; ++c) ok = std::remove(part(c).c_str()) == 0 && ok;
  if (!ok) std::fprintf(stderr, "plain merge failed\n");
  return Seconds(t0, Clock::now());
}

void Report(benchmark::State& state, double plain, double tool, int iterations) {
  state.counters["vs_plain"] = plain / tool;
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
  const std::string dst = (f.dir / "dst.zq").string(), plainDst = (f.dir / "plain_dst.zq").string();
  const std::string smallBytes = zqtest::ReadFileBytes(f.small);
  double plain = 0, tool = 0;
  int n = 0;
  for (auto _ : state) {
    zqtest::WriteFileBytes(dst, smallBytes);
    zqtest::WriteFileBytes(plainDst, smallBytes);
    // Which side goes first alternates, so that neither always meets the
    // other's freed blocks or write-back.
    const bool plainFirst = n % 2 == 0;
    Settle();
    if (plainFirst) plain += PlainAppend(plainDst, f.media);
    Settle();
    auto t0 = Clock::now();
    if (zqAppend(dst.c_str(), f.media.c_str()) != 1) state.SkipWithError("append failed");
    double s = Seconds(t0, Clock::now());
    if (!plainFirst) {
      Settle();
      plain += PlainAppend(plainDst, f.media);
    }
    state.SetIterationTime(s);
    tool += s;
    ++n;
  }
  std::remove(dst.c_str());
  std::remove(plainDst.c_str());
  Report(state, plain, tool, n);
}

// Split then merge back, the tool in the recording's folder and the plain
// code on a copy in a folder of its own; each step timed on its own.
void SplitOrMerge(benchmark::State& state, bool timeSplit) {
  Fixture& f = Fix();
  const fs::path plainDir = f.dir / "plain";
  fs::create_directories(plainDir);
  const std::string plainMedia = (plainDir / "media.zq").string();
  const std::vector<uint64_t> cuts = SeriesCuts(f.media);
  double plain = 0, tool = 0;
  int n = 0;
  for (auto _ : state) {
    fs::copy_file(f.twin, plainMedia, fs::copy_options::overwrite_existing);
    // Which side goes first alternates, as for the append.
    const bool plainFirst = n % 2 == 0;
    double plainSplit = 0, plainMerge = 0;
    Settle();
    if (plainFirst) {
      plainSplit = PlainSplit(plainMedia, cuts);
      Settle();
    }
    auto t0 = Clock::now();
    zqSplit(f.media.c_str());
    zq::WaitForSplit();
    auto t1 = Clock::now();
    if (getZqSplitStatus() != -1) state.SkipWithError("split failed");
    if (!plainFirst) {
      Settle();
      plainSplit = PlainSplit(plainMedia, cuts);
    }
    zqtest::WriteFileBytes((f.dir / zq::kControlPageName).string(), "<OBJECT a></OBJECT>");
    Settle();
    if (plainFirst) {
      plainMerge = PlainMerge(plainMedia, cuts.size() - 1);
      Settle();
    }
    auto t2 = Clock::now();
    if (zqMerge(f.media.c_str()) != 1) state.SkipWithError("merge failed");
    auto t3 = Clock::now();
    if (!plainFirst) {
      Settle();
      plainMerge = PlainMerge(plainMedia, cuts.size() - 1);
    }
    const double s = timeSplit ? Seconds(t0, t1) : Seconds(t2, t3);
    plain += timeSplit ? plainSplit : plainMerge;
    state.SetIterationTime(s);
    tool += s;
    ++n;
  }
  fs::remove_all(plainDir);
  Report(state, plain, tool, n);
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
