// Whole-program timings of the recorder bar at 1920x1080 over the scripted
// session: from F12 to the first recorded frame, from the stop's F12 to the
// saved project, and the CPU of the whole process per recorded second.
// Run by hand beside the test sound server (scripts/services.sh
// start_pulse): build/bin/recorder_bench [seconds, default 60]
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/scripted_screen.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_format.h"
#include "editor/frmNewProject.h"
#include "editor/tests/editor_fixture.h"
#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recorder/recorder_state.h"

namespace {

constexpr uint32_t XK_F12 = 0xffc9;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint32_t end = plat::GetTickCount() + ms;
  while (plat::GetTickCount() < end) {
    ui::DoEvents();
    if (done()) return true;
    plat::Sleep(2);
  }
  return done();
}

double CpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

bool HasFrame(const std::string& media) {
  struct stat st {};
  if (::stat(media.c_str(), &st) != 0 || st.st_size <= static_cast<off_t>(zq::kHeaderSize)) return false;
  const enginetest::Walk w = enginetest::WalkFile(media);
  return w.Count(FRAME) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  if (!std::getenv("PULSE_SERVER")) std::fprintf(stderr, "note: PULSE_SERVER is not set\n");
  editortest::PrivateUserFolders();
  screentest::XvfbServer xvfb(benchscreen::kW, benchscreen::kH, 24);
  if (!xvfb.ok()) return 1;
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  hooktest::WindowManager wm(xvfb.display());
  hooktest::XInputDriver input(xvfb.display());
  if (!wm.ok() || !input.ok()) return 1;
  ui::EnsureApplication();
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return ui::DialogAnswer{ui::vbOK, ""};
  });
  plat::SettingsStore::Write("configure", "audioDevice", "Sine microphone");
  plat::SettingsStore::Write("configure", "frameRateLevel", "medium");
  editortest::ProgramFolder program;
  testsupport::TempDir dir;
  modGlobal::AppIdentity = "Quorvel";
  auto bar = std::make_unique<recorder::frmMainBar>();
  const std::string media = dir.File("bench.qvm");
  {
    frmNewProject start;
    start.openProj(media, false);
  }
  if (!bar->IsLoaded()) return 1;

  const pid_t script = benchscreen::StartScript(xvfb.display(), seconds + 10);
  plat::Sleep(500);
  const uint32_t f12 = plat::GetTickCount();
  input.Tap(XK_F12);
  input.Sync();
  if (!PumpUntil([&] { return HasFrame(media); }, 20000)) {
    std::fprintf(stderr, "no first frame\n");
    return 1;
  }
  const uint32_t firstFrameMs = plat::GetTickCount() - f12;
  const double cpu0 = CpuMs();
  const uint32_t t0 = plat::GetTickCount();
  PumpUntil([] { return false; }, seconds * 1000);
  const double recordedS = (plat::GetTickCount() - t0) / 1000.0;
  const double cpuPerS = (CpuMs() - cpu0) / recordedS;

  const uint32_t stop = plat::GetTickCount();
  input.Tap(XK_F12);
  input.Sync();
  if (!PumpUntil([] { return !modGlobal::IsRecording; }, 120000)) return 1;
  const uint32_t savedMs = plat::GetTickCount() - stop;
  ::kill(script, SIGTERM);
  ::waitpid(script, nullptr, 0);

  std::printf("recording of %.1f s at %dx%d\n", recordedS, benchscreen::kW, benchscreen::kH);
  std::printf("F12 to first recorded frame: %u ms\n", firstFrameMs);
  std::printf("stop F12 to saved project:   %u ms\n", savedMs);
  std::printf("process CPU per recorded s:  %.1f ms (compare engine_bench ours_cpu_ms_per_s)\n", cpuPerS);
  bar->Unload();
  return 0;
}
