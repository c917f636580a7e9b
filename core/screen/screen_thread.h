#pragma once
// The screen thread of a recording: sets up the grabber, buffers and JPEG
// component, takes part in the start handshake (hScreenEvent, hSplashEvent,
// hGrabEvent), writes the first key frame, then grabs at the frame rate
// (or the drawing-mode square every 26 ms) until `started` drops.
//
// Threads: Start, Join and Stop are for the grab thread; the loop polls the
// context's flags, which the exports write from the caller's thread, and
// its own stop flag.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/engine/recorder_context.h"
#include "ext/zqtj/zqtj.h"
#include "plat/base/job_thread.h"
#include "plat/screen/screen_source.h"

namespace screen {

struct ScreenThreadEnv {
  RecorderContext* ctx = nullptr;
  RecorderGlobals* globals = nullptr;
  plat::screen::ScreenSource* source = nullptr;
  // Milliseconds since EncoderInitDevice.
  std::function<uint32_t()> elapsedMs;
  // Where the thread's failures go; null: noted in the screen part, which
  // the grab thread raises.
  void (*setError)(int) = nullptr;
  // Hooks of the owner: before the first frame (the engine creates the
  // writer there), once media time runs (it starts the system sound), and at
  // the end.  The camera and its webcam thread start with the device open.
  std::function<void()> beforeFirstFrame;
  std::function<void()> afterStarted;
  std::function<void()> atStop;
  const char* jpegLibrary = kZqtjLibraryName;
  uint32_t slicePauseMs = 2;   // between the slices of a screen copy
  uint32_t splashWaitMs = 15000;
};

class ScreenThread {
 public:
  explicit ScreenThread(ScreenThreadEnv env);
  ~ScreenThread();
  ScreenThread(const ScreenThread&) = delete;
  ScreenThread& operator=(const ScreenThread&) = delete;

  void Start();
  // Waits for the thread to end (the caller has cleared `started` or set
  // closeRequested and hSplashEvent).
  void Join();
  // Ends the thread whatever the context's flags say, and waits for it; the
  // destructor calls it.
  void Stop();

 private:
  void Run();
  bool Stopping() const { return thread_.StopRequested(); }

  ScreenThreadEnv env_;
  plat::JobThread thread_;
};

// The drawing-mode square: sw x sh pixels (256 x 256, or the area's size
// when smaller) whose top-left corner lies at (x, y) in screen pixels,
// centred on the cursor and kept inside the area: the centre lies from
// left + 128 to right - 128 and from top + 128 to bottom - 128.
struct DrawSquare {
  int32_t x, y, w, h;
};
DrawSquare DrawSquareAt(int32_t cursorX, int32_t cursorY, int32_t areaLeft, int32_t areaTop,
                        int32_t areaWidth, int32_t areaHeight);

}  // namespace screen
