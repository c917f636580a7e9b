#pragma once
// The recording loop on the grab thread: each pass samples the cursor,
// encodes the sound captured so far (through the drift correction when one
// runs) and lets the record multiplexer write what is due, lagging the sound
// so that late screen items still go in order.  At the stop it closes the
// devices, encodes the rest, writes the last records (pictures only up to
// the stop time minus the stop trim, never before the last key frame) and
// closes the writer.
#include <cstdint>
#include <functional>

#include "plat/screen/screen_source.h"

struct RecorderContext;
struct EngineTimings;
class CaptureDevices;
class VorbisCOder;

struct RecordingLoopEnv {
  RecorderContext* ctx = nullptr;
  VorbisCOder* encoder = nullptr;          // null: no sound, so no records
  CaptureDevices* devices = nullptr;       // closed at the stop
  plat::screen::ScreenSource* cursorSource = nullptr;  // null: no cursor track
  const EngineTimings* timings = nullptr;
  std::function<uint32_t()> elapsedMs;     // since EncoderInitDevice
};

// Runs while ctx->run.started; returns after the writer is closed.  A capture
// device lost on the way ends it as a stop does, with error 14.
void RunRecordingLoop(const RecordingLoopEnv& env);
