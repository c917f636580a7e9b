#pragma once
// The grab thread of a recording (zqGrabFunc): sets up the rings and the
// sound encoder, opens the devices and the screen thread, takes part in the
// start handshake, runs the recording loop and releases everything.
//
// Threads: Start, Joinable, Join and Stop are for the caller's thread (the
// exports); the thread itself works on the context.
#include <memory>

#include "plat/base/job_thread.h"

#include "plat/screen/screen_source.h"

struct RecorderContext;
struct RecorderGlobals;

using ScreenFactory = std::unique_ptr<plat::screen::ScreenSource> (*)();
// Null restores the X11 display of $DISPLAY.
void SetRecordingScreenFactory(ScreenFactory factory);
std::unique_ptr<plat::screen::ScreenSource> OpenRecordingScreen();

// Milliseconds since EncoderInitDevice, on the sound path's clock.
uint32_t RecordingElapsedMs(const RecorderContext& ctx);

class GrabThread {
 public:
  GrabThread() = default;
  ~GrabThread();
  GrabThread(const GrabThread&) = delete;
  GrabThread& operator=(const GrabThread&) = delete;

  // False when the thread cannot be made (working is then cleared).
  bool Start(RecorderContext& ctx, RecorderGlobals& globals);
  bool Joinable() const { return thread_.Joinable(); }
  // Only once the context's working flag is clear.
  void Join();
  // Ends a recording still running or still starting, as a stop or a close
  // of the device does, and waits for the thread.  The destructor calls it,
  // so a recording running at exit is finished before the process ends.
  void Stop();

 private:
  RecorderContext* ctx_ = nullptr;
  plat::JobThread thread_;
};
