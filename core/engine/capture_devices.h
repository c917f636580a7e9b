#pragma once
// The capture devices of a recording as the grab thread opens them: a small
// interface so that the sound device opened here and a camera opened
// elsewhere form one device set.  The set is chosen by a factory that the
// camera side may replace.
//
// Threads: Open and Close run on the grab thread; the devices' callbacks
// run on their own threads and only write into the context's rings.
#include <cstdint>
#include <memory>
#include <string>

struct RecorderContext;
struct RecorderGlobals;

// Device modes: <= 0 no usable device, 1 sound only, 2 DV camera, 3 sound
// and webcam.
enum DeviceMode : int32_t {
  DEVICE_NONE = 0,
  DEVICE_SOUND = 1,
  DEVICE_DV = 2,
  DEVICE_SOUND_AND_WEBCAM = 3,
};

class CaptureDevices {
 public:
  virtual ~CaptureDevices() = default;
  // Opens and starts the chosen devices; their callbacks do nothing until
  // the recording starts.  Returns the device mode (negative on failure).
  virtual int32_t Open(RecorderContext& ctx, const RecorderGlobals& globals) = 0;
  // Stops and releases them; no callback runs afterwards.  Safe to repeat.
  virtual void Close() = 0;
};

// The microphone alone: the capture source whose listed name is the chosen
// audio device name, 16-bit mono at 32000 Hz in 64 ms blocks, fed to the
// recording's sound callback.  Without a chosen name no device opens.
class SoundCaptureDevices : public CaptureDevices {
 public:
  SoundCaptureDevices();
  ~SoundCaptureDevices() override;
  int32_t Open(RecorderContext& ctx, const RecorderGlobals& globals) override;
  void Close() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

using CaptureDevicesFactory = std::unique_ptr<CaptureDevices> (*)();
// Null restores the sound-only device set.
void SetCaptureDevicesFactory(CaptureDevicesFactory factory);
std::unique_ptr<CaptureDevices> MakeCaptureDevices();
