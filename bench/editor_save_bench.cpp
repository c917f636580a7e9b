// The basic editor's save of a trimmed 10-minute recording (the extract
// tool's split and join through the editing control, the whole-file check,
// the new ".qvm" with its project data written beside and renamed over the
// old one) against a plain copy of the recording's bytes, in one paired run.
// Prints the median ratio save / copy of paired runs with its target (<= 2.0),
// PASS or MISS and the machine's load.  Argument: the number of pairs (5).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appbase/project_media.h"
#include "core/format/media_exports.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "media_builder.h"
#include "paired_runs.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "shared/projects/media_commit.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kTenMinutes = 600000;
constexpr double kTarget = 2.0;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Per 64 ms a partial frame, a cursor move and an audio packet; a key frame
// every 5.12 s.
void WriteRecording(const std::string& path) {
  zqtest::MediaBuilder b(1280, 720);
  uint32_t t = 0;
  while (t < kTenMinutes) {
    b.KeyFrame(t, 10, 10, 300 << 10);
    for (int step = 0; step < 80; ++step, t += 64) {
      if (step) b.Frame(t, 100, 100, 355, 355, 8 << 10);
      b.Cursor(t, static_cast<int16_t>(step), 20).Audio(t, 256);
    }
  }
  b.header().durationMs = t;
  b.Extend("<?xml version=\"1.0\"?><zqproject ver=\"8.0\"><project/></zqproject>", "c", "p");
  b.WriteTo(path);
}

double PlainCopy(const std::string& from, const std::string& to) {
  ::sync();
  const auto t0 = Clock::now();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  ::sync();
  const double t = Seconds(t0, Clock::now());
  fs::remove(to);
  return t;
}

struct Phases {
  double cutAndJoin = 0, check = 0, inPlace = 0;
};

// One save of a fresh copy of the recording; < 0 when it failed.
double Save(const fs::path& dir, const std::string& master, int32_t length, Phases& phases) {
  const std::string project = (dir / "lesson.qvm").string();
  fs::copy_file(master, project, fs::copy_options::overwrite_existing);
  fs::remove_all(dir / "work");
  fs::create_directories(dir / "work");
  // Three rows; 30 s trimmed out of the second, starting between key frames.
  ::sync();
  const auto t0 = Clock::now();
  modExtract::ExtractJob job;
  job.ExtractDstFolder = (dir / "work").string();
  job.InitSplitData(true);
  job.ExtractSrcMedia = project;
  job.ExtractSrcFolder = dir.string();
  job.ExtractIndex.Add("a", "0", "d", "", "", "200000", false);
  job.ExtractIndex.Add("b", "230016", "d", "", "", "400000", false);
  job.ExtractIndex.Add("c", "400000", "d", "", "", std::to_string(length), false);
  job.bExtractOK = true;
  {
    frmExtract extract(job);
    extract.Show(true);
  }
  const auto t1 = Clock::now();
  const std::string rebuilt = (dir / "work" / "media.zq").string();
  bool ok = job.bExtractOK && fs::exists(rebuilt) && verifyWholeZqFile(rebuilt.c_str()) == 1;
  const auto t2 = Clock::now();
  const std::string why =
      ok ? mediaCommit::ReplaceMedia(rebuilt, project,
                                     {(dir / "project.zqp").string(), (dir / "cursor.gif").string(),
                                      (dir / "photo.gif").string(), ""},
                                     {})
         : "the rebuild failed";
  ::sync();
  const auto t3 = Clock::now();
  if (!why.empty()) std::printf("failed: %s\n", why.c_str());
  phases.cutAndJoin = Seconds(t0, t1);
  phases.check = Seconds(t1, t2);
  phases.inPlace = Seconds(t2, t3);
  const int32_t saved = GetLength(project.c_str());
  // The saved recording is the trimmed one.
  if (!why.empty() || std::abs(saved - (length - 30016)) > 1000) return -1;
  return Seconds(t0, t3);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::EnsureApplication();
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::path(plat::TempFolder()) / ("editor_save_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string master = (dir / "master.qvm").string();
  WriteRecording(master);
  const int32_t length = GetLength(master.c_str());
  std::ofstream((dir / "project.zqp").string()) << "<?xml version=\"1.0\"?><zqproject ver=\"8.0\"><project/></zqproject>";
  std::ofstream((dir / "cursor.gif").string()) << "GIF89a";
  std::ofstream((dir / "photo.gif").string()) << "GIF89a";

  std::vector<Phases> phases;
  const double loadBefore = benchpairs::LoadAverage();
  const benchpairs::Pairs p = benchpairs::RunPairs(
      pairs,
      [&] {
        Phases ph;
        const double t = Save(dir, master, length, ph);
        phases.push_back(ph);
        return t;
      },
      [&] { return PlainCopy(master, (dir / "plain.qvm").string()); });
  const double loadAfter = benchpairs::LoadAverage();
  std::error_code ec;
  const uintmax_t masterBytes = fs::file_size(master, ec);
  const uintmax_t savedBytes = fs::file_size(dir / "lesson.qvm", ec);
  fs::remove_all(dir);

  auto median = [&](double Phases::*m) {
    std::vector<double> v;
    for (const Phases& ph : phases) v.push_back(ph.*m);
    return benchpairs::Median(v);
  };
  std::printf("editor save of a trimmed %d-s recording (30 s cut out): cut and join %.3f s, whole check %.3f s, "
              "new file in place %.3f s (medians)\n",
              length / 1000, median(&Phases::cutAndJoin), median(&Phases::check), median(&Phases::inPlace));
  std::printf("the recording and its copy: %ju bytes; the saved project: %ju bytes; both sides synced\n",
              static_cast<uintmax_t>(masterBytes), static_cast<uintmax_t>(savedBytes));
  benchpairs::Report("editor save / plain copy of its bytes", p, kTarget, loadBefore, loadAfter);
  return p.ok ? 0 : 1;
}
