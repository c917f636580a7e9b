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
  ctx.kWave = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kWave);
  if (!ctx.kWave->InitInstance()) {
    TraceMessage("me->kWave->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.kWave.reset();
  }
  if (!ctx.systemAudioEnabled) return;
  // A missing component leaves the system sound off; the recording goes on.
  auto sys = std::make_unique<SystemSoundComponent>();
  if (!sys->Create(zq::kSampleRate, &SystemSoundCB, &ctx)) {
    TraceMessage("system sound off: component, entry or object missing");
    ctx.systemAudioEnabled = 0;
    return;
  }
  ctx.kSysWave = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kWave);
  if (!ctx.kSysWave->InitInstance()) {
    TraceMessage("me->m_pkSysWave->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.kSysWave.reset();
    ctx.systemAudioEnabled = 0;
    return;
  }
  ctx.systemSound = std::move(sys);
}

void Grab(RecorderContext& ctx, RecorderGlobals& g, GrabResources& r) {
  SetErrorCode(0);
  TraceMessage("g_nErrorCode = 0");
  TraceMessage("zqGrabFunc enter");
  ctx.waveBytesWritten = 0;
  ctx.audioDropBytes = 0;
  ctx.audioDupBytes = 0;
  g.audioDeliveredBytes = 0;
  g.audioWrittenBytes = 0;
  g.audioAdjusting = 0;
  ctx.driftDirection = 0;
  SetupSound(ctx);

  ctx.kScreen = std::make_unique<CScreenStreamBuffer>(streamcap::kScreen);
  if (!ctx.kScreen->InitInstance()) {
    TraceMessage("me->kScreen->InitInstance() failed!");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.kScreen.reset();
  }
  ctx.levelByteCounter = 16384;

  TraceMessage("//earOpen:");
  r.devices = MakeCaptureDevices();
  int32_t mode = r.devices ? r.devices->Open(ctx, g) : DEVICE_NONE;
  TraceMessage("//eyeOpen: mode=%d", mode);
  if (mode <= DEVICE_SOUND) ctx.cameraEnabled = 0;
  if (mode <= 0) {
    if (r.devices) r.devices->Close();
    if (mode < 0) SetErrorCode(ENCODER_INIT_FAILED);
    mode = DEVICE_NONE;
  }
  ctx.deviceMode = mode;
  TraceMessage("//mode=%d", mode);

  r.encoderReady = ctx.kWave && r.encoder.Init(zq::kSampleRate, ctx.codecBlock.audioKbps, 1, ctx.kWave.get());
  ctx.titlePool = std::make_unique<TitlePool>();

  r.screen = OpenRecordingScreen();
  r.cursorSource = OpenRecordingScreen();
  if (r.screen && ctx.kScreen) {
    screen::ScreenThreadEnv env;
    env.ctx = &ctx;
    env.globals = &g;
    env.source = r.screen.get();
    env.splashWaitMs = TheEngineTimings().splashWaitMs;
    env.elapsedMs = [&ctx] { return RecordingElapsedMs(ctx); };
    env.beforeFirstFrame = [&ctx] {
      ctx.fileStore = std::make_unique<CFileStore>(ctx);
      ctx.fileStore->InitInstance();  // a failure sets error 3
    };
    env.afterStarted = [&ctx] {
      if (ctx.systemSound) ctx.systemSound->Start();
    };
    r.screenThread = std::make_unique<screen::ScreenThread>(std::move(env));
    r.screenThread->Start();
  } else {
    TraceMessage("no screen to record");
    SetErrorCode(ENCODER_INIT_FAILED);
    ctx.hScreenEvent->Set();
    ctx.hGrabEvent->Set();
  }

  ctx.hDeviceEvent->Set();
  ctx.hGrabEvent->Wait();

  if (ctx.started.load()) {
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
  ctx.started = 0;
  if (ctx.systemSound) ctx.systemSound->Stop();
  if (r.devices) r.devices->Close();
  r.encoder.Destroy();
  if (r.screenThread) r.screenThread->Join();
  r.screenThread.reset();
  r.screen.reset();
  r.cursorSource.reset();
  TraceMessage("gnAudioDrop=%d gnAudioDup=%d gnWaveReal=%d gnWaveLen=%d dwWaveAccu=%d FrameTime=%d",
               static_cast<int>(ctx.audioDropBytes.load()), static_cast<int>(ctx.audioDupBytes.load()),
               static_cast<int>(g.audioDeliveredBytes.load()),
               static_cast<int>(g.audioWrittenBytes.load()),
               static_cast<int>(ctx.waveBytesWritten.load()), ctx.newestFrameTimeMs.load());
  if (ctx.systemSound) ctx.systemSound->Release();
  // The callers' waits must not outlast a thread that ended early.
  ctx.hDeviceEvent->Set();
  ctx.hScreenEvent->Set();
  ctx.hStartedEvent->Set();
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
  ctx->working = 0;
}

}  // namespace

void SetRecordingScreenFactory(ScreenFactory factory) { g_screenFactory = factory; }

std::unique_ptr<plat::screen::ScreenSource> OpenRecordingScreen() {
  if (ScreenFactory f = g_screenFactory.load()) return f();
  return plat::screen::OpenX11Screen();
}

uint32_t RecordingElapsedMs(const RecorderContext& ctx) { return AudioClockNow() - ctx.startTick; }

GrabThread::~GrabThread() { Stop(); }

bool GrabThread::Start(RecorderContext& ctx, RecorderGlobals& globals) {
  ctx.working = 1;
  ctx_ = &ctx;
  if (!thread_.Start(
          "zqGrab", [&ctx, &globals] { GrabMain(&ctx, &globals); }, [&ctx] { ctx.working = 0; })) {
    ctx.working = 0;
    return false;
  }
  return true;
}

void GrabThread::Join() { thread_.Join(); }

void GrabThread::Stop() {
  if (!thread_.Joinable()) return;
  if (ctx_ && ctx_->working.load()) {
    ctx_->started = 0;
    ctx_->closeRequested = 1;
    if (ctx_->hSplashEvent) ctx_->hSplashEvent->Set();
  }
  thread_.Join();
}
