#include "core/screen/screen_thread.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/core_trace.h"
#include "core/format/jpeg_component.h"
#include "core/screen/screen_coder.h"
#include "plat/base/ticks.h"

namespace screen {
namespace {

constexpr int32_t kDrawSquare = 256;
constexpr uint32_t kDrawPassMs = 26;
constexpr uint32_t kPausePassMs = 150;
// The whole area is compared at least this often, whatever the server's
// damage reports say: drawing that bypasses them is seen within a second.
constexpr uint32_t kWholeCompareMs = 1000;
// A still screen waits for the server's damage report instead of passing on
// every frame; this bounds how late a stop, a pause or an asked key frame is
// seen meanwhile.
constexpr uint32_t kStillWaitMs = 100;

BlockRect Union(const BlockRect& a, const BlockRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

int16_t CursorInArea(int32_t pos, int32_t origin) {
  const int32_t v = pos - origin;
  return static_cast<int16_t>(v < 0 ? 0 : std::min<int32_t>(v, INT16_MAX));
}

}  // namespace

DrawSquare DrawSquareAt(int32_t cx, int32_t cy, int32_t left, int32_t top, int32_t w, int32_t h) {
  DrawSquare s;
  s.w = std::min(kDrawSquare, w);
  s.h = std::min(kDrawSquare, h);
  // The centre stays within 128 pixels of the area's last column and row
  // (right and bottom are inclusive), so the square's far edge stops one
  // pixel short of them; an area of 256 or fewer pixels is covered whole.
  s.x = std::clamp(cx - s.w / 2, left, left + std::max(0, w - 1 - s.w));
  s.y = std::clamp(cy - s.h / 2, top, top + std::max(0, h - 1 - s.h));
  return s;
}

ScreenThread::ScreenThread(ScreenThreadEnv env) : env_(std::move(env)) {}

ScreenThread::~ScreenThread() { Stop(); }

void ScreenThread::Start() {
  if (thread_.Joinable()) return;
  RecorderContext* ctx = env_.ctx;
  // A thread that cannot be made, or that fails, must not leave the grab
  // thread waiting for its handshake.
  auto failed = [this, ctx] {
    if (env_.setError) env_.setError(ENCODER_INIT_FAILED);
    else ctx->screen.fault.Note(ENCODER_INIT_FAILED);
    if (ctx->run.hScreenEvent) ctx->run.hScreenEvent->Set();
    if (ctx->run.hGrabEvent) ctx->run.hGrabEvent->Set();
    ctx->screen.screenThreadAlive = 0;
  };
  if (!thread_.Start("zqScreen", [this] { Run(); }, failed)) failed();
}

void ScreenThread::Join() { thread_.Join(); }

void ScreenThread::Stop() { thread_.Stop(); }

void ScreenThread::Run() {
  RecorderContext& ctx = *env_.ctx;
  RecorderGlobals& g = *env_.globals;
  plat::screen::ScreenSource& source = *env_.source;
  auto fail = [&ctx, this](int code) {
    if (env_.setError) env_.setError(code);
    else ctx.screen.fault.Note(code);
  };
  ctx.screen.screenThreadAlive = 1;

  ScreenGrabber grabber(source);
  const CaptureRect cr = ctx.screen.captureRect;
  bool ready = grabber.Setup(cr.left, cr.top, cr.right, cr.bottom, ctx.screen.screenWidthAtStart,
                             ctx.screen.screenHeightAtStart);
  if (!ready) fail(ENCODER_SCREEN_CHANGED);
  ctx.screen.screenWidthAtStart = static_cast<uint16_t>(grabber.monitorWidth());
  ctx.screen.screenHeightAtStart = static_cast<uint16_t>(grabber.monitorHeight());
  ctx.screen.bitsPerPixel = static_cast<uint16_t>(grabber.bitsPerPixel());
  ctx.screen.width = static_cast<uint16_t>(grabber.width());
  ctx.screen.height = static_cast<uint16_t>(grabber.height());

  const bool useCompress = ctx.screen.frameRate > 10;
  zqcore::JpegComponent jpeg(env_.jpegLibrary);
  std::unique_ptr<ScreenCoder> coder;
  if (ready) {
    coder = std::make_unique<ScreenCoder>(ctx.screen, ctx.camera, ctx.writer.titlePool.get(), g, grabber, &jpeg, fail);
    if (!coder->Init(useCompress)) {
      fail(ENCODER_INIT_FAILED);
      ready = false;
    }
  }
  if (ready && jpeg.Load(zqcore::JpegComponent::Side::Compress) != plat::BindStatus::Ok) {
    fail(ENCODER_FILE_ERROR);  // the recording goes on with zlib only
  }
  g.keyFrameResult = 0;

  TraceMessage("before hScreenEvent");
  if (ctx.run.hScreenEvent) ctx.run.hScreenEvent->Set();
  TraceMessage("after hScreenEvent");
  if (ctx.run.hSplashEvent) {
    // In slices, so that a stop need not wait out the splash.
    const uint64_t end = plat::GetTickCount64() + env_.splashWaitMs;
    for (uint64_t now = plat::GetTickCount64(); !Stopping() && now < end; now = plat::GetTickCount64())
      if (ctx.run.hSplashEvent->Wait(static_cast<uint32_t>(std::min<uint64_t>(50, end - now)))) break;
  }
  TraceMessage("after hSplashEvent");
  if (ctx.run.closeRequested.load() || !ready || Stopping()) {
    if (ctx.run.hGrabEvent) ctx.run.hGrabEvent->Set();
    jpeg.Unload();
    g.keyFrameResult = 0;
    ctx.screen.screenThreadAlive = 0;
    return;
  }

  if (env_.beforeFirstFrame) env_.beforeFirstFrame();
  if (useCompress) coder->StartCompressThread();

  const int32_t areaLeft = grabber.left(), areaTop = grabber.top();
  auto cursor = [&](int16_t& x, int16_t& y) {
    int32_t cx = 0, cy = 0;
    source.CursorPosition(cx, cy);
    x = CursorInArea(cx, areaLeft);
    y = CursorInArea(cy, areaTop);
  };
  auto grab = [&]() {
    if (g.whiteFrameMode.load()) return true;
    return grabber.GrabArea(coder->current(), env_.slicePauseMs);
  };

  // First picture: a key frame at the recording's start time.  Damage
  // before it is covered by it.
  BlockRect ignored;
  grabber.TakeChangedPart(ignored);
  if (!grab()) fail(ENCODER_SCREEN_CHANGED);
  coder->NoteTitle(source.ForegroundTitle());
  int16_t kx = 0, ky = 0;
  cursor(kx, ky);
  const int32_t t = static_cast<int32_t>(ctx.writer.startTimeMs);
  coder->FirstKeyFrame(t, kx, ky);

  ctx.writer.timeOffsetMs = static_cast<int32_t>(env_.elapsedMs()) - t;
  ctx.screen.frameInterval = FrameIntervalFor(ctx.screen.frameRate, false);
  ctx.run.started = 1;
  if (env_.afterStarted) env_.afterStarted();
  if (ctx.run.hGrabEvent) ctx.run.hGrabEvent->Set();
  TraceMessage("after hGrabEvent");

  bool halved = false;
  bool drawStarted = false;
  int32_t lastDrawX = 0, lastDrawY = 0;
  std::vector<uint8_t> square(static_cast<size_t>(kDrawSquare) * kDrawSquare * 4);
  auto mediaTime = [&]() {
    return static_cast<int32_t>(env_.elapsedMs()) - ctx.writer.timeOffsetMs.load();
  };
  // A changed part taken from the server but not yet in the reference (no
  // room, a failed capture) is compared again with the next one.
  std::optional<BlockRect> pending;
  uint32_t lastWholeMs = env_.elapsedMs();
  // The difference step straight on the screen's picture, over the part
  // that may have changed.
  auto diffPass = [&]() {
    auto noteTimeTitleCursor = [&](int32_t& h, int16_t& x, int16_t& y) {
      h = mediaTime();
      coder->NoteTitle(source.ForegroundTitle());
      cursor(x, y);
    };
    int32_t h = 0;
    int16_t x = 0, y = 0;
    if (g.whiteFrameMode.load()) {
      noteTimeTitleCursor(h, x, y);
      return coder->DiffStep(h, x, y);
    }
    BlockRect changed;
    if (grabber.TakeChangedPart(changed)) pending = pending ? Union(*pending, changed) : changed;
    const uint32_t now = env_.elapsedMs();
    BlockRect part;
    if (coder->KeyFrameDue() || now - lastWholeMs >= kWholeCompareMs) {
      part = grabber.wholeArea();
      lastWholeMs = now;
    } else if (pending) {
      part = *pending;
    } else {
      // Nothing to write: the title and cursor wait for a picture that
      // changed (a new active window changes pixels too).
      return coder->Unchanged(mediaTime());
    }
    CapturedPart captured;
    if (!grabber.CapturePart(part, captured)) {
      fail(ENCODER_SCREEN_CHANGED);
      plat::Sleep(5);
      return StepResult::NoRoom;
    }
    noteTimeTitleCursor(h, x, y);
    const StepResult r = coder->DiffStepPart(h, x, y, captured);
    if (r != StepResult::NoRoom) pending.reset();
    return r;
  };

  auto room = [&](size_t bytes) {
    CStreamBuffer* q = ctx.screen.kScreen.get();
    return q && q->Capacity() >= q->StoredBytes() && q->Capacity() - q->StoredBytes() >= bytes;
  };

  while (ctx.run.started.load() && !Stopping()) {
    const uint32_t passStart = env_.elapsedMs();
    if (ctx.run.paused.load()) {
      plat::Sleep(kPausePassMs);
      continue;
    }
    const bool nowHalved = ThrottleHalved(halved, ctx.screen.kScreen ? ctx.screen.kScreen->StoredBytes() : 0);
    if (nowHalved != halved) {
      halved = nowHalved;
      ctx.screen.frameInterval = FrameIntervalFor(ctx.screen.frameRate, halved);
    }
    uint32_t nextIn = static_cast<uint32_t>(std::max<int32_t>(ctx.screen.frameInterval.load(), 1));
    bool still = false;
    if (ctx.screen.drawingMode.load()) {
      nextIn = kDrawPassMs;
      if (room(kPassRoom)) {
        int32_t cx = 0, cy = 0;
        source.CursorPosition(cx, cy);
        if (!drawStarted) {
          lastDrawX = cx;
          lastDrawY = cy;
          drawStarted = true;
        }
        const int32_t mx = (cx + lastDrawX) / 2, my = (cy + lastDrawY) / 2;
        lastDrawX = cx;
        lastDrawY = cy;
        const DrawSquare sq =
            DrawSquareAt(mx, my, areaLeft, areaTop, grabber.width(), grabber.height());
        if (grabber.Grab(sq.x, sq.y, sq.w, sq.h, square.data(), 0)) {
          const int32_t col = sq.x - areaLeft;
          const int32_t row = areaTop + grabber.height() - (sq.y + sq.h);
          coder->DrawStep(mediaTime(), col, row, sq.w, sq.h, square.data());
        } else {
          fail(ENCODER_SCREEN_CHANGED);
        }
      }
    } else {
      drawStarted = false;
      if (room(kPassRoom) && (ctx.screen.frameInterval.load() <= 600 || g.keyFrameRequest.load())) {
        const StepResult r = diffPass();
        if (r == StepResult::KeyFrame) plat::Sleep(64);
        still = r == StepResult::NoChange && !pending && !g.whiteFrameMode.load();
      }
    }
    const uint32_t spent = env_.elapsedMs() - passStart;
    const uint32_t gap = spent + 5 < nextIn ? nextIn - spent : 5;
    const uint32_t sinceWhole = env_.elapsedMs() - lastWholeMs;
    const uint32_t stillWait =
        std::min(kStillWaitMs, sinceWhole < kWholeCompareMs ? kWholeCompareMs - sinceWhole : 0);
    if (still && stillWait > gap) {
      // Drawing wakes the thread at once, but the next pass still keeps to
      // the frame interval.
      grabber.WaitForChange(stillWait);
      const uint32_t waited = env_.elapsedMs() - passStart;
      if (waited < nextIn) plat::Sleep(nextIn - waited);
    } else {
      plat::Sleep(gap);
    }
  }

  coder->StopCompressThread();
  if (env_.atStop) env_.atStop();
  jpeg.Unload();
  coder.reset();
  g.keyFrameResult = 0;
  ctx.screen.screenThreadAlive = 0;
}

}  // namespace screen
