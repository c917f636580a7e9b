// The basic editor's save of a trimmed 10-minute recording (the extract
// tool's split and join through the editing control, the whole-file check,
// the new ".qvm" with its project data written beside and renamed over the
// old one) against a plain copy of the recording's bytes, in one paired run.
// Prints the ratio save / copy with its target (<= 2.0) and PASS or MISS.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appbase/project_media.h"
#include "core/format/media_exports.h"
#include "editor/extract/frmExtract.h"
#include "editor/extract/modExtract.h"
#include "editor/media_commit.h"
#include "media_builder.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"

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
  return Seconds(t0, Clock::now());
}

}  // namespace

int main() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::EnsureApplication();
  const fs::path dir = fs::path(plat::TempFolder()) / ("editor_save_bench_" + std::to_string(getpid()));
  fs::create_directories(dir / "work");
  const std::string project = (dir / "lesson.qvm").string();
  WriteRecording(project);
  const int32_t length = GetLength(project.c_str());
  std::ofstream((dir / "project.zqp").string()) << "<?xml version=\"1.0\"?><zqproject ver=\"8.0\"><project/></zqproject>";
  std::ofstream((dir / "cursor.gif").string()) << "GIF89a";
  std::ofstream((dir / "photo.gif").string()) << "GIF89a";

  const double copy = PlainCopy(project, (dir / "plain.qvm").string());

  // Three rows; 30 s trimmed out of the second, starting between key frames.
  ::sync();
  const auto t0 = Clock::now();
  modExtract::ExtractDstFolder = (dir / "work").string();
  modExtract::InitSplitData(true);
  modExtract::ExtractSrcMedia = project;
  modExtract::ExtractSrcFolder = dir.string();
  modExtract::ExtractIndex.Add("a", "0", "d", "", "", "200000", false);
  modExtract::ExtractIndex.Add("b", "230016", "d", "", "", "400000", false);
  modExtract::ExtractIndex.Add("c", "400000", "d", "", "", std::to_string(length), false);
  modExtract::bExtractOK = true;
  {
    frmExtract extract;
    extract.Show(true);
  }
  const auto t1 = Clock::now();
  const std::string rebuilt = (dir / "work" / "media.zq").string();
  bool ok = modExtract::bExtractOK && fs::exists(rebuilt) && verifyWholeZqFile(rebuilt.c_str()) == 1;
  const auto t2 = Clock::now();
  const std::string why =
      ok ? mediaCommit::ReplaceMedia(rebuilt, project,
                                     {(dir / "project.zqp").string(), (dir / "cursor.gif").string(),
                                      (dir / "photo.gif").string(), ""},
                                     {})
         : "the rebuild failed";
  ::sync();
  const double save = Seconds(t0, Clock::now());
  ok = ok && why.empty();
  const int32_t saved = GetLength(project.c_str());
  fs::remove_all(dir);

  const double ratio = save / copy;
  std::printf("editor save of a trimmed %d-s recording (%d s after): save %.2f s, plain copy %.2f s\n", length / 1000,
              saved / 1000, save, copy);
  std::printf("  cut and join %.2f s, whole check %.2f s, new file in place %.2f s\n", Seconds(t0, t1),
              Seconds(t1, t2), save - Seconds(t0, t2));
  std::printf("save / copy %.2f (target <= %.1f) %s\n", ratio, kTarget, !ok ? "FAIL" : ratio <= kTarget ? "PASS" : "MISS");
  if (!ok) std::printf("failed: %s\n", why.c_str());
  return ok ? 0 : 1;
}
