// The exports that set up, start, pause, stop and watch a recording.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/audio/audio_callback.h"
#include "core/core_trace.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/engine_timings.h"
#include "core/engine/grab_thread.h"
#include "core/engine/leftover_recovery.h"
#include "core/engine/recorder_context.h"
#include "core/engine/recording_profile.h"
#include "core/format/header_index.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"

namespace {

constexpr char kInteIndexStart[] = "ver=1.0\nlastFinalPos=0\n";

GrabThread g_grab;                    // the exports' thread only
std::atomic<uint32_t> g_pausedAtMs{0};
std::atomic<int32_t> g_keyFrameAnswer{-1};  // what the last AddKeyFrame returned

RecorderContext& Ctx() { return TheRecorder(); }
RecorderGlobals& Globals() { return TheRecorderGlobals(); }

bool Working() { return Ctx().run.working.load() != 0; }

// A finished grab thread is joined before anything touches its context.
void JoinFinishedGrab() {
  if (g_grab.Joinable() && !Working()) g_grab.Join();
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return !ec;
}

// Continuing a file: where its records end and how long it is.
void ReadContinuedFile(RecorderContext& ctx) {
  ctx.writer.outputOffset = zq::kHeaderSize;
  zq::StdFile f(ctx.writer.mediaPath.c_str(), "rb");
  ZQ_Header h;
  if (!f || !zq::LoadHeader(f.get(), h)) return;
  const int64_t size = zq::FileSize(f.get());
  if (h.endOfData <= zq::kHeaderSize || size < 0 || h.endOfData > static_cast<uint64_t>(size))
    return;
  ctx.writer.outputOffset = h.endOfData - zq::kEofDelimiterSize;
  ctx.writer.startTimeMs = h.durationMs;
  ctx.writer.codecBlock.audioKbps = h.codec.audioKbps;
}

void WaitGrabFunc() {
  const EngineTimings& tm = TheEngineTimings();
  TraceMessage("begin waitGrabFunc");
  for (uint32_t i = 0; i < tm.stopPolls && Working(); ++i) {
    TraceMessage("waitGrabFunc %d", static_cast<int>(i));
    plat::Sleep(tm.stopPollMs);
  }
  JoinFinishedGrab();
  TraceMessage("after waitGrabFunc");
}

void ZqStop(int32_t stopTrimMs) {
  RecorderContext& ctx = Ctx();
  TraceMessage("zqStop %d", stopTrimMs);
  ctx.sound.stopTrimMs = std::max(0, stopTrimMs);
  ctx.run.started = 0;
  if (g_grab.Joinable()) WaitGrabFunc();
}

}  // namespace

extern "C" {

int32_t EncoderSetFilename(const char* mediaPath, const char* profilePath, const char* inteIndexPath) {
  JoinFinishedGrab();
  if (Working()) {
    // The threads of the running recording use the context.
    TraceMessage("EncoderSetFilename while recording");
    return 0;
  }
  ResetRecorderContext();
  RecorderContext& ctx = Ctx();
  const EngineTimings& tm = TheEngineTimings();
  ctx.writer.mediaPath = plat::NormalizeSeparators(mediaPath ? mediaPath : "");
  ctx.writer.folderPath = plat::FolderOf(ctx.writer.mediaPath);
  ctx.writer.tempFolder = ctx.writer.mediaPath + "._tmp/";
  if (!MakeFolders(ctx.writer.folderPath) || !MakeFolders(ctx.writer.tempFolder))
    TraceMessage("create folder for %s failed", ctx.writer.mediaPath.c_str());

  ctx.camera.cameraEnabled = ReadRecordingProfile(profilePath, ctx.writer.codecBlock).cameraEnabled;

  ctx.writer.inteIndexPath = plat::NormalizeSeparators(inteIndexPath ? inteIndexPath : "");
  struct stat st;
  if (!ctx.writer.inteIndexPath.empty() && ::stat(ctx.writer.inteIndexPath.c_str(), &st) != 0) {
    FILE* f = std::fopen(ctx.writer.inteIndexPath.c_str(), "wb");
    if (f) {
      std::fwrite(kInteIndexStart, 1, sizeof kInteIndexStart - 1, f);
      std::fclose(f);
    }
  }

  // What a killed recording left behind goes into the target first.
  if (!ctx.writer.mediaPath.empty()) RecoverRecordingPieces(ctx.writer.mediaPath.c_str());
  ReadContinuedFile(ctx);
  ctx.writer.pieceIntervalMs = tm.pieceIntervalMs;
  ctx.writer.nextPieceTimeMs = ctx.writer.startTimeMs + ctx.writer.pieceIntervalMs;
  ctx.screen.frameRate = 10;
  g_pausedAtMs = 0;
  return 1;
}

int32_t SetCaptureArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left < right && top < bottom && left >= INT16_MIN && right <= INT16_MAX &&
      top >= INT16_MIN && bottom <= INT16_MAX && !Working()) {
    Ctx().screen.captureRect = {static_cast<int16_t>(left), static_cast<int16_t>(top),
                         static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
  }
  return 1;
}

int32_t SetCaptureFrameRate(int32_t fps) {
  if (fps < 2) return -1;
  if (!Working()) Ctx().screen.frameRate = fps;
  return 0;
}

int32_t EncoderTransparent() {
  if (!Working()) Ctx().screen.captureLayered = 1;
  return 1;
}

int32_t EnableDunwick(int32_t flag) {
  if (!Working()) Ctx().sound.systemAudioEnabled = flag;
  return flag;
}

int32_t SetVolumeMeter(int32_t window) {
  RecorderContext& ctx = Ctx();
  ctx.sound.volumeMeterWindow = window < 0 ? -1 : window;
  ctx.sound.levelByteCounter = 8192;
  return 1;
}

int32_t EncoderSetAllWhiteFrameMode(int32_t flag) {
  Globals().whiteFrameMode = flag;
  return flag;
}

int32_t zqSetAudioDevice(const char* name) {
  if (!Working()) Globals().audioDeviceName = name ? name : "";
  return 1;
}

int32_t zqSetVideoDevice(const char* name) {
  if (!Working()) {
    Globals().videoDeviceName = name ? name : "";
    Globals().webcamChosen = 1;
  }
  return 1;
}

int32_t zqResetAVDevice() {
  if (!Working()) {
    Globals().audioDeviceName.clear();
    Globals().videoDeviceName.clear();
    Globals().webcamChosen = 0;
  }
  return 1;
}

int32_t EncoderInitDevice() {
  TraceMessage("zqInitDevice begin");
  JoinFinishedGrab();
  RecorderContext& ctx = Ctx();
  if (Working()) {
    TraceMessage("zqInitDevice: a recording runs");
    return 1;
  }
  ctx.writer.startTick = AudioClockNow();
  ctx.run.started = 0;
  ctx.run.paused = 0;
  ctx.run.closeRequested = 0;
  ctx.run.deviceMode = 0;
  ctx.run.hGrabEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hDeviceEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hScreenEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hSplashEvent = std::make_unique<plat::Event>(true, false);
  ctx.run.hStartedEvent = std::make_unique<plat::Event>(true, false);
  if (!g_grab.Start(ctx, Globals())) {
    TraceMessage("zqInitDevice: no grab thread");
    return 1;
  }
  const uint32_t t0 = plat::GetTickCount();
  const uint32_t wait = TheEngineTimings().initWaitMs;
  bool ready = ctx.run.hDeviceEvent->Wait(wait);
  const uint32_t spent = plat::GetTickCount() - t0;
  ready = ready && ctx.run.hScreenEvent->Wait(spent < wait ? wait - spent : 0);
  TraceMessage(ready ? "zqInitDevice WAIT_OBJECT_0 %d" : "zqInitDevice WAIT_TIMEOUT", 0);
  TraceMessage("zqInitDevice OK, mode=%d", ctx.run.deviceMode.load());
  return 1;
}

int32_t EncoderQueryDevice() {
  const int32_t mode = Working() ? Ctx().run.deviceMode.load() : 0;
  TraceMessage("zqQueryDevice nDeviceMode=%d bWorking=%d", mode, Working() ? 1 : 0);
  return mode;
}

int32_t EncoderStart(int32_t) {
  RecorderContext& ctx = Ctx();
  DebuggerOutput("zqStart:");
  if (ctx.run.hSplashEvent && ctx.run.hStartedEvent && Working()) {
    ctx.run.hSplashEvent->Set();
    ctx.run.hStartedEvent->Wait(TheEngineTimings().startWaitMs);
  }
  DebuggerOutput("zqStart.");
  return 1;
}

int32_t EncoderPause() {
  RecorderContext& ctx = Ctx();
  if (!ctx.run.paused.load()) {
    g_pausedAtMs = RecordingElapsedMs(ctx);
    ctx.run.paused = 1;
  }
  return 1;
}

int32_t EncoderResume() {
  RecorderContext& ctx = Ctx();
  if (ctx.run.paused.load()) {
    // The offset grows before the threads see the pause end.
    ctx.writer.timeOffsetMs.fetch_add(static_cast<int32_t>(RecordingElapsedMs(ctx) - g_pausedAtMs.load()));
    ctx.run.paused = 0;
  }
  return 1;
}

int32_t EncoderStop(int32_t stopTrimMs) {
  TraceMessage("EncoderStop %d:", stopTrimMs);
  ZqStop(stopTrimMs);
  TraceMessage("EncoderStop %d.", stopTrimMs);
  return 1;
}

int32_t EncoderCloseDevice() {
  TraceMessage("zqCloseDevice");
  RecorderContext& ctx = Ctx();
  if (!Working()) {
    JoinFinishedGrab();
    return 0;
  }
  if (ctx.run.started.load()) {
    TraceMessage("zqCloseDevice called after zqStart");
    ZqStop(static_cast<int32_t>(TheEngineTimings().closeTrimMs));
    return 0;
  }
  ctx.run.closeRequested = 1;
  if (ctx.run.hSplashEvent) ctx.run.hSplashEvent->Set();
  WaitGrabFunc();
  return 1;
}

int32_t EncoderState() {
  RecorderContext& ctx = Ctx();
  RaisePartFaults(ctx);  // a fault noted since the grab thread's last pass
  int32_t state = ENCODER_NORMAL;
  if (Working() && ctx.run.paused.load())
    state = ENCODER_PAUSED;
  else if (const int code = RecorderErrorCode())
    state = code;
  TraceMessage("state = %d", state);
  return state;
}

int32_t AddKeyFrame() {
  RecorderContext& ctx = Ctx();
  RecorderGlobals& g = Globals();
  const uint32_t poll = TheEngineTimings().keyFramePollMs;
  DebuggerOutput("zqAddKeyFrame");
  if (!ctx.run.started.load()) return -1;
  int32_t expected = 0;
  if (!g.addKeyFrameBusy.compare_exchange_strong(expected, 1)) {
    // Another caller's key frame serves this one too.
    TraceMessage("AddKeyFrame re-entrant !!!");
    while (g.addKeyFrameBusy.load() && ctx.run.started.load()) plat::Sleep(poll);
    return g.addKeyFrameBusy.load() ? -1 : g_keyFrameAnswer.load();
  }
  ctx.screen.drawingMode = 0;
  g.keyFrameResult = -1;
  g.keyFrameRequest = 1;
  while (g.keyFrameResult.load() < 0 && ctx.run.started.load()) plat::Sleep(poll);
  int32_t result = g.keyFrameResult.load();
  if (g.keyFrameRequest.exchange(0) || result < 0) result = -1;  // the recording ended first
  if (result >= 0) g.lastKeyFrameTime = result;
  g_keyFrameAnswer = result;
  g.addKeyFrameBusy = 0;
  return result;
}

int32_t StartDraw() {
  if (!Globals().addKeyFrameBusy.load()) Ctx().screen.drawingMode = 1;
  return 1;
}

int32_t EndDraw() {
  Ctx().screen.drawingMode = 0;
  return 1;
}

int32_t EncoderNoop() { return 1; }
int32_t EncoderDisableDD() { return 1; }
int32_t zqdReady() { return 1; }

int32_t SetHardAcceleration(int32_t level) {
  TraceMessage("SetHardAcceleration(%d): no display-driver switch here", level);
  return -1;
}

int32_t GetCaptureMonitorRect(CaptureMonitorRect* out) {
  if (!out) return 0;
  const CaptureRect cr = Ctx().screen.captureRect;
  auto screen = OpenRecordingScreen();
  if (!screen) return 0;
  const bool whole = !cr.left && !cr.top && !cr.right && !cr.bottom;
  const int32_t l = whole ? 0 : cr.left, t = whole ? 0 : cr.top;
  const int32_t r = whole ? 1 : cr.right + 1, b = whole ? 1 : cr.bottom + 1;
  const auto monitors = screen->Monitors();
  for (const plat::screen::Monitor& m : monitors) {
    if (l >= m.x && t >= m.y && r <= m.x + m.width && b <= m.y + m.height) {
      *out = {m.x, m.y, m.x + m.width, m.y + m.height};
      return 1;
    }
  }
  *out = {l, t, r, b};
  return 1;
}

}  // extern "C"
