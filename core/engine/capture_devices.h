#pragma once
// The capture devices of a recording as the grab thread opens them.  The
// engine knows them only through this interface; the device side
// (core/devices) registers the factory that makes them.
//
// Threads: Open and Close run on the grab thread; the devices' callbacks
// run on their own threads and only write into the context's rings.
#include <cstdint>
#include <memory>

#include "core/core_results.h"

struct RecorderContext;
struct RecorderGlobals;

class CaptureDevices {
 public:
  virtual ~CaptureDevices() = default;
  // Opens and starts the chosen devices; their callbacks do nothing until
  // the recording starts.  Returns the device mode (negative on failure).
  virtual int32_t Open(RecorderContext& ctx, const RecorderGlobals& globals) = 0;
  // Stops and releases them; no callback runs afterwards.  Safe to repeat.
  virtual void Close() = 0;
  // An open device has ended for good (the sound server or the source gone,
  // the camera unplugged, a read error) or has delivered nothing for stallMs.
  virtual bool Lost(uint32_t stallMs) const = 0;
};

using CaptureDevicesFactory = std::unique_ptr<CaptureDevices> (*)();
void SetCaptureDevicesFactory(CaptureDevicesFactory factory);
// Null when no factory is registered: the recording then has no device.
std::unique_ptr<CaptureDevices> MakeCaptureDevices();
