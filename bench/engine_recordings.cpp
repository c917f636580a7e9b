#include "engine_recordings.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/engine/encoder_exports.h"
#include "core/format/header_index.h"
#include "core/format/media_reader.h"
#include "editctl/job_state.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "scripted_screen.h"

namespace benchrec {
namespace {

namespace fs = std::filesystem;

constexpr int kFps = 30;
constexpr int kRecordSeconds = 60;
constexpr char kMicrophone[] = "Sine microphone";

std::string g_display;

bool Verified(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && zq::VerifyWholePiece(p.string(), 4096);
}

bool Record(const fs::path& media, int w, int h, bool lecture) {
  screentest::XvfbServer server(w, h, 24);
  if (!server.ok()) return false;
  g_display = server.display();
  const pid_t script = lecture ? benchscreen::StartLectureScript(g_display, kRecordSeconds + 8, w, h)
                               : benchscreen::StartScript(g_display, kRecordSeconds + 8, w, h);
  plat::Sleep(1500);  // the windows are up
  // The engine inside libzqLib.so opens the screen the recorder's way, through DISPLAY.
  setenv("DISPLAY", g_display.c_str(), 1);
  zqSetAudioDevice(kMicrophone);
  EncoderSetFilename(media.c_str(), "", (media.parent_path() / "inteIndex.txt").c_str());
  SetCaptureFrameRate(kFps);
  bool ok = false;
  EncoderInitDevice();
  if (EncoderQueryDevice() == 1) {
    EncoderStart(0);
    plat::Sleep(kRecordSeconds * 1000);
    EncoderStop(0);
    ok = true;
  }
  EncoderCloseDevice();
  kill(script, SIGTERM);
  waitpid(script, nullptr, 0);
  return ok && Verified(media);
}

bool Append(const fs::path& a, const fs::path& b, const fs::path& out) {
  editctl::AppendJob job;
  job.in1 = zq::StdFile(a.c_str(), "rb");
  job.in2 = zq::StdFile(b.c_str(), "rb");
  if (!job.in1 || !job.in2 || !job.out.Create(out.string())) return false;
  editctl::DoAppend(job);
  return editctl::AppendProgress() == -1 && Verified(out);
}

// n copies of `one` by doubling: copies of 1, 2, 4, ... joined as the bits
// of n say.
bool Copies(const fs::path& one, int n, const fs::path& out, const fs::path& folder) {
  std::vector<fs::path> powers{one};
  // Named after their source: one left by a broken run of another is not taken.
  const std::string stem = one.stem().string();
  for (int c = 2; c <= n; c *= 2) {
    const fs::path next = folder / (stem + "_copies_" + std::to_string(c) + ".zq");
    if (!Verified(next) && !Append(powers.back(), powers.back(), next)) return false;
    powers.push_back(next);
  }
  fs::path sum;
  for (size_t bit = powers.size(); bit-- > 0;) {
    if (!(n & (1 << bit))) continue;
    if (sum.empty()) {
      sum = powers[bit];
      continue;
    }
    const fs::path joined = folder / ("sum_" + stem + "_" + std::to_string(bit) + ".zq");
    if (!Append(sum, powers[bit], joined)) return false;
    sum = joined;
  }
  std::error_code ec;
  fs::rename(sum, out, ec);
  for (size_t i = 1; i < powers.size(); ++i) fs::remove(powers[i], ec);
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("sum_" + stem + "_", 0) == 0) fs::remove(e.path(), ec);
  return !ec && Verified(out);
}

// n minutes of copies of `one`, reused once verified.
bool MakeCopies(const fs::path& one, int n, const fs::path& out, const fs::path& folder) {
  if (Verified(out)) {
    std::printf("reusing the verified %s\n", out.c_str());
    return true;
  }
  const double t0 = plat::GetTickCount64();
  if (!Copies(one, n, out, folder)) return false;
  std::printf("%d copies joined by the append in %.1f s\n", n, (plat::GetTickCount64() - t0) / 1000.0);
  return true;
}

// The one minute of a script, its ten minutes and its hour, reused once
// verified; false when one could not be made.
bool MakePair(const fs::path& folder, const std::string& kind, int w, int h, bool lecture, std::string& one,
              std::string& ten, std::string& sixty) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const fs::path a = folder / (kind + "_1min_" + size + ".zq");
  const fs::path b = folder / (kind + "_60min_" + size + ".zq");
  const fs::path c = folder / (kind + "_10min_" + size + ".zq");
  if (Verified(a)) {
    std::printf("reusing the verified %s\n", a.c_str());
  } else {
    std::printf("recording %d s of the %s screen at %s, %d fps ...\n", kRecordSeconds, lecture ? "lecture" : "scripted",
                size.c_str(), kFps);
    std::fflush(stdout);
    if (!Record(a, w, h, lecture)) return false;
  }
  one = a.string();
  if (!MakeCopies(a, 10, c, folder) || !MakeCopies(a, 60, b, folder)) return false;
  ten = c.string();
  sixty = b.string();
  return true;
}

}  // namespace

Recordings MakeRecordings(const std::string& folderName, int w, int h, bool lecture) {
  Recordings r;
  const fs::path folder(folderName);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!MakePair(folder, "engine", w, h, false, r.oneMinute, r.tenMinutes, r.sixtyMinutes)) return Recordings{};
  if (lecture &&
      !MakePair(folder, "lecture", w, h, true, r.lectureOneMinute, r.lectureTenMinutes, r.lectureSixtyMinutes))
    return Recordings{};
  return r;
}

std::string KeyFrameSpacing(const std::string& path) {
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex h;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), h)) return "unreadable index";
  std::vector<double> gaps;
  for (size_t i = 1; i < h.entries.size(); ++i)
    gaps.push_back((static_cast<double>(h.entries[i].timeMs) - h.entries[i - 1].timeMs) / 1000.0);
  gaps.push_back((static_cast<double>(h.header.durationMs) - (h.entries.empty() ? 0 : h.entries.back().timeMs)) /
                 1000.0);
  std::sort(gaps.begin(), gaps.end());
  char text[160];
  std::snprintf(text, sizeof text, "%zu key frames, %.1f min, %.1f MB, spacing %.1f / %.1f / %.1f s (min / median / max)",
                h.entries.size(), h.header.durationMs / 60000.0, static_cast<double>(zq::FileSize(f.get())) / 1e6,
                gaps.front(), gaps[gaps.size() / 2], gaps.back());
  return text;
}

}  // namespace benchrec
