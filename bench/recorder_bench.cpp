// Whole-program timings of the recorder bar at 1920x1080 and 30 fps over the
// scripted session: from F12 to the first recorded frame, from the stop's
// F12 to the saved project, and the CPU of the whole process (every thread
// of the bar and the engine) per recorded second, to set beside
// engine_bench's ours_cpu_ms_per_s.  The bar runs with the program's own
// forms; every dialog is answered at once.
// Run by hand: bench/recorder_bench.sh (with engine_bench, on one sound server),
// or beside the test sound server: build/bin/recorder_bench [seconds, default 60]
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QEventLoop>
#include <QTimer>

#include "appbase/frmCapSize.h"
#include "appbase/frmMsgBox.h"
#include "bench/scripted_screen.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_format.h"
#include "core/format/record_reader.h"
#include "editor/tests/editor_fixture.h"
#include "plat/base/ticks.h"
#include "plat/hooks/testing/x_input_driver.h"
#include "plat/screen/testing/x_test_display.h"
#include "plat/settings/settings_store.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "recorder/frmMainBar.h"
#include "recording/options/frmVolMsg.h"
#include "recording/recorder_state.h"
#include "shared/projects/frmNewProject.h"

namespace {

constexpr uint32_t XK_F12 = 0xffc9;

// Runs the event loop as the program does (no busy pumping, which would be
// counted as the bar's CPU) until done() or ms passed; done is asked every
// 20 ms.
bool RunUntil(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QTimer poll, limit;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(20);
  limit.setSingleShot(true);
  limit.setTimerType(Qt::PreciseTimer);
  limit.start(ms);
  if (!done()) loop.exec();
  return done();
}

double CpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Whether a FRAME record is on disk yet.  The header's end of data is
// written only at the stop, so the records are read up to the file's size.
bool HasFrame(const std::string& media) {
  struct stat st {};
  if (::stat(media.c_str(), &st) != 0 || st.st_size <= static_cast<off_t>(zq::kHeaderSize)) return false;
  zq::StdFile f(media.c_str(), "rb");
  if (!f) return false;
  zq::RecordReader records(f.get(), zq::kHeaderSize, static_cast<uint64_t>(st.st_size));
  for (zq::RecordInfo r; records.Next(r);)
    if (r.tag == FRAME) return true;
  return false;
}

// A modal form nobody answers would hold the benchmark for ever.
void AnswerEveryDialog() {
  ui::SetDialogScript([](const ui::DialogRequest& r) {
    if (r.kind == ui::DialogKind::ModalForm && r.form) {
      if (auto* box = dynamic_cast<frmMsgBox*>(r.form)) {
        std::fprintf(stderr, "message: %s\n", box->lMsg.Caption().c_str());
        box->cmdOK.click();
      } else if (auto* large = dynamic_cast<frmLargeCapSize*>(r.form)) {
        large->cmdContinue.click();  // records at the display's own 1920x1080
      } else {
        std::fprintf(stderr, "closed form: %s\n", r.form->Name().c_str());
        r.form->Unload();
      }
      return ui::DialogAnswer{};
    }
    std::fprintf(stderr, "message (buttons %d): %s\n", r.buttons, r.text.c_str());
    // The save question at the end: No, the recording is thrown away.
    return ui::DialogAnswer{r.buttons == ui::vbYesNoCancel ? ui::vbNo : ui::vbOK, ""};
  });
}

pid_t g_script = -1;

void OnTimeout(int) {
  static const char text[] = "recorder_bench: no result in time, giving up\n";
  (void)!::write(2, text, sizeof text - 1);
  if (g_script > 0) ::kill(g_script, SIGKILL);
  ::_exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  // The whole run is bounded: start, recording, stop and clean-up.
  ::signal(SIGALRM, OnTimeout);
  ::alarm(static_cast<unsigned>(seconds) + 240);
  if (!std::getenv("PULSE_SERVER")) std::fprintf(stderr, "note: PULSE_SERVER is not set\n");
  editortest::PrivateUserFolders();
  screentest::XvfbServer xvfb(benchscreen::kW, benchscreen::kH, 24);
  if (!xvfb.ok()) return 1;
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  hooktest::WindowManager wm(xvfb.display());
  hooktest::XInputDriver input(xvfb.display());
  if (!wm.ok() || !input.ok()) return 1;
  ui::EnsureApplication();
  AnswerEveryDialog();
  plat::SettingsStore::Write("configure", "audioDevice", "Sine microphone");
  plat::SettingsStore::Write("configure", "frameRateLevel", "best");  // 30 fps, as engine_bench
  // The volume question before the first recording and the title after it
  // are the user's time, not the program's.
  plat::SettingsStore::Write("configure", "chkSetVolBefRec", "0");
  plat::SettingsStore::Write("configure", "chkEditTitle", "0");
  editortest::ProgramFolder program;
  testsupport::TempDir dir;
  modGlobal::AppIdentity = "Quorvel";
  recorder::RegisterOptionForms();
  auto bar = std::make_unique<recorder::frmMainBar>(appbase::ProjectSession::Program());
  const std::string media = dir.File("bench.qvm");
  {
    frmNewProject start;
    start.openProj(media, false);
  }
  if (!bar->IsLoaded()) {
    std::fprintf(stderr, "the bar did not load\n");
    return 1;
  }

  g_script = benchscreen::StartScript(xvfb.display(), seconds + 30);
  RunUntil([] { return false; }, 1500);  // the script's windows are up
  const uint32_t f12 = plat::GetTickCount();
  input.Tap(XK_F12);
  input.Sync();
  if (!RunUntil([&] { return bar->RecordStartDone; }, 30000)) {
    std::fprintf(stderr, "the recording did not start\n");
    ::kill(g_script, SIGTERM);
    return 1;
  }
  const uint32_t startedMs = plat::GetTickCount() - f12;
  if (!RunUntil([&] { return HasFrame(media); }, 30000)) {
    std::fprintf(stderr, "no first frame (recording %d)\n", modGlobal::IsRecording);
    ::kill(g_script, SIGTERM);
    return 1;
  }
  const uint32_t firstFrameMs = plat::GetTickCount() - f12;
  const double cpu0 = CpuMs();
  const uint32_t t0 = plat::GetTickCount();
  RunUntil([] { return false; }, seconds * 1000);
  const double recordedS = (plat::GetTickCount() - t0) / 1000.0;
  const double cpuPerS = (CpuMs() - cpu0) / recordedS;

  const uint32_t stop = plat::GetTickCount();
  input.Tap(XK_F12);
  input.Sync();
  const bool stopped = RunUntil([] { return !modGlobal::IsRecording; }, 120000);
  const uint32_t savedMs = plat::GetTickCount() - stop;
  ::kill(g_script, SIGTERM);
  ::waitpid(g_script, nullptr, 0);
  if (!stopped) {
    std::fprintf(stderr, "the recording did not stop\n");
    return 1;
  }
  const enginetest::Walk w = enginetest::WalkFile(media);

  std::printf("recording of %.1f s at %dx%d, 30 fps: %d frames\n", recordedS, benchscreen::kW, benchscreen::kH,
              w.Count(FRAME));
  std::printf("F12 to recording started:    %u ms\n", startedMs);
  std::printf("F12 to first frame on disk:  %u ms\n", firstFrameMs);
  std::printf("stop F12 to saved project:   %u ms\n", savedMs);
  std::printf("process CPU per recorded s:  %.1f ms (compare engine_bench ours_cpu_ms_per_s)\n", cpuPerS);
  bar->Unload();
  return 0;
}
