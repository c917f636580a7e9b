#include "core/engine/grab_thread.h"

#include <atomic>
#include <exception>

#include "core/audio/audio_callback.h"
#include "core/audio/system_sound.h"
#include "core/audio/vorbis_coder.h"
#include "core/core_trace.h"
#include "core/engine/capture_devices.h"
#include "core/engine/engine_timings.h"
#include "core/engine/recorder_context.h"
#include "core/engine/recording_loop.h"
#include "core/screen/screen_thread.h"
#include "core/writer/file_store.h"

namespace {

std::atomic<ScreenFactory> g_screenFactory{nullptr};

// Everything the thread made, released in reverse order on every path.
struct GrabResources {
  std::unique_ptr<CaptureDevices> devices;
  VorbisCOder encoder;
  bool encoderReady = false;
  std::unique_ptr<plat::screen::ScreenSource> screen;
  std::unique_ptr<plat::screen::ScreenSource> cursorSource;
  std::unique_ptr<screen::ScreenThread> screenThread;
};

void SetupSound(RecorderContext& ctx) {
  ctx.sound.kWave = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kWave);
  if (!ctx.sound.kWave->InitInstance()) {
    TraceMessage("me->kWave->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.sound.kWave.reset();
  }
  if (!ctx.sound.systemAudioEnabled) return;
  // A missing component leaves the system sound off; the recording goes on.
  auto sys = std::make_unique<SystemSoundComponent>();
  if (!sys->Create(zq::kSampleRate, &SystemSoundCB, &ctx)) {
    TraceMessage("system sound off: component, entry or object missing");
    ctx.sound.systemAudioEnabled = 0;
    return;
  }
  ctx.sound.kSysWave = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kWave);
  if (!ctx.sound.kSysWave->InitInstance()) {
    TraceMessage("me->m_pkSysWave->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.sound.kSysWave.reset();
    ctx.sound.systemAudioEnabled = 0;
    return;
  }
  ctx.sound.systemSound = std::move(sys);
}

void Grab(RecorderContext& ctx, RecorderGlobals& g, GrabResources& r) {
  SetErrorCode(0);
  TraceMessage("g_nErrorCode = 0");
  TraceMessage("zqGrabFunc enter");
  ctx.sound.waveBytesWritten = 0;
  ctx.sound.audioDropBytes = 0;
  ctx.sound.audioDupBytes = 0;
  g.audioDeliveredBytes = 0;
  g.audioWrittenBytes = 0;
  g.audioAdjusting = 0;
  ctx.sound.driftDirection = 0;
  SetupSound(ctx);

  ctx.screen.kScreen = std::make_unique<CScreenStreamBuffer>(streamcap::kScreen);
  if (!ctx.screen.kScreen->InitInstance()) {
    TraceMessage("me->kScreen->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.screen.kScreen.reset();
  }
  ctx.sound.levelByteCounter = 16384;

  TraceMessage("//earOpen:");
  r.devices = MakeCaptureDevices();
  int32_t mode = r.devices ? r.devices->Open(ctx, g) : DEVICE_NONE;
  TraceMessage("//eyeOpen: mode=%d", mode);
  if (mode <= DEVICE_SOUND) ctx.camera.cameraEnabled = 0;
  if (mode <= 0) {
    if (r.devices) r.devices->Close();
    if (mode < 0) SetErrorCode(ENCODER_INIT_FAILED);  // the devices only say -1
    mode = DEVICE_NONE;
  }
  ctx.run.deviceMode = mode;
  TraceMessage("//mode=%d", mode);

  r.encoderReady =
      ctx.sound.kWave && r.encoder.Init(zq::kSampleRate, ctx.writer.codecBlock.audioKbps, 1, ctx.sound.kWave.get());
  if (const int code = r.encoder.faults().Take()) SetErrorCode(code);
  ctx.writer.titlePool = std::make_unique<TitlePool>();

  r.screen = OpenRecordingScreen();
  r.cursorSource = OpenRecordingScreen();
  if (r.screen && ctx.screen.kScreen) {
    screen::ScreenThreadEnv env;
    env.ctx = &ctx;
    env.globals = &g;
    env.source = r.screen.get();
    env.splashWaitMs = TheEngineTimings().splashWaitMs;
    env.elapsedMs = [&ctx] { return RecordingElapsedMs(ctx); };
    env.beforeFirstFrame = [&ctx] {
      ctx.writer.fileStore = std::make_unique<CFileStore>(ctx.writer, ctx.screen);
      ctx.writer.fileStore->InitInstance();  // a failure sets error 3
    };
    env.afterStarted = [&ctx] {
      if (ctx.sound.systemSound) ctx.sound.systemSound->Start();
    };
    r.screenThread = std::make_unique<screen::ScreenThread>(std::move(env));
    r.screenThread->Start();
  } else {
    TraceMessage("no screen to record");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.run.hScreenEvent->Set();
    ctx.run.hGrabEvent->Set();
  }

  ctx.run.hDeviceEvent->Set();
  ctx.run.hGrabEvent->Wait();

  if (ctx.run.started.load()) {
    RecordingLoopEnv env;
    env.ctx = &ctx;
    env.encoder = r.encoderReady ? &r.encoder : nullptr;
    env.devices = r.devices.get();
    env.cursorSource = r.cursorSource.get();
    env.timings = &TheEngineTimings();
    env.elapsedMs = [&ctx] { return RecordingElapsedMs(ctx); };
    RunRecordingLoop(env);
  }
}

void Release(RecorderContext& ctx, RecorderGlobals& g, GrabResources& r) {
  ctx.run.started = 0;
  if (ctx.sound.systemSound) ctx.sound.systemSound->Stop();
  if (r.devices) r.devices->Close();
  r.encoder.Destroy();
  if (r.screenThread) r.screenThread->Join();
  r.screenThread.reset();
  r.screen.reset();
  r.cursorSource.reset();
  TraceMessage("gnAudioDrop=%d gnAudioDup=%d gnWaveReal=%d gnWaveLen=%d dwWaveAccu=%d FrameTime=%d",
               static_cast<int>(ctx.sound.audioDropBytes.load()), static_cast<int>(ctx.sound.audioDupBytes.load()),
               static_cast<int>(g.audioDeliveredBytes.load()),
               static_cast<int>(g.audioWrittenBytes.load()),
               static_cast<int>(ctx.sound.waveBytesWritten.load()), ctx.screen.newestFrameTimeMs.load());
  if (ctx.sound.systemSound) ctx.sound.systemSound->Release();
  // The callers' waits must not outlast a thread that ended early.
  ctx.run.hDeviceEvent->Set();
  ctx.run.hScreenEvent->Set();
  ctx.run.hStartedEvent->Set();
  TraceMessage("~zqGrabFunc");
}

void GrabMain(RecorderContext* ctx, RecorderGlobals* g) {
  GrabResources r;
  try {
    Grab(*ctx, *g, r);
  } catch (const std::exception& e) {
    TraceMessage("zqGrabFunc failed: %s", e.what());
    SetErrorCode(ENCODER_INIT_FAILED);
  } catch (...) {
    TraceMessage("zqGrabFunc failed");
    SetErrorCode(ENCODER_INIT_FAILED);
  }
  try {
    Release(*ctx, *g, r);
  } catch (...) {
    TraceMessage("zqGrabFunc release failed");
  }
  RaisePartFaults(*ctx);
  ctx->run.working = 0;
}

}  // namespace

void SetRecordingScreenFactory(ScreenFactory factory) { g_screenFactory = factory; }

std::unique_ptr<plat::screen::ScreenSource> OpenRecordingScreen() {
  if (ScreenFactory f = g_screenFactory.load()) return f();
  return plat::screen::OpenX11Screen();
}

uint32_t RecordingElapsedMs(const RecorderContext& ctx) { return AudioClockNow() - ctx.writer.startTick; }

GrabThread::~GrabThread() { Stop(); }

bool GrabThread::Start(RecorderContext& ctx, RecorderGlobals& globals) {
  ctx.run.working = 1;
  ctx_ = &ctx;
  if (!thread_.Start(
          "zqGrab", [&ctx, &globals] { GrabMain(&ctx, &globals); }, [&ctx] { ctx.run.working = 0; })) {
    ctx.run.working = 0;
    return false;
  }
  return true;
}

void GrabThread::Join() { thread_.Join(); }

void GrabThread::Stop() {
  if (!thread_.Joinable()) return;
  if (ctx_ && ctx_->run.working.load()) {
    ctx_->run.started = 0;
    ctx_->run.closeRequested = 1;
    if (ctx_->run.hSplashEvent) ctx_->run.hSplashEvent->Set();
  }
  thread_.Join();
}
