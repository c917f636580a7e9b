#pragma once
// The capture device object: a sound device and optionally a camera, bound
// by their listed names, set to a format and run as one capture pipeline
// (source, optional resample filter, sink filter, callback) that stands in
// for a filter graph.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/capture_media.h"
#include "core/engine/capture_devices.h"  // DeviceMode
#include "plat/audio/audio.h"
#include "plat/camera/camera.h"

class CBaseCapture;


class CAVDevice {
 public:
  CAVDevice();
  ~CAVDevice();
  CAVDevice(const CAVDevice&) = delete;
  CAVDevice& operator=(const CAVDevice&) = delete;

  // Bind the device whose listed name is exactly `name` (whole name, case
  // matters); the device bound before is released.  1 / 0.
  int BindAudioDevice(const std::string& name);
  int BindVideoDevice(const std::string& name);

  // Width, height, rate in that order, stopping at the first that is not
  // positive: 1 when all three were set.
  int SetVideoParameter(int32_t width, int32_t height, double frameRate);
  // Builds the pipeline; the device mode (0 failure).
  int InitInstance(void* user, uint32_t previewWindow, PcmCallback audio, FrameCallback video);
  void GetVideoParameter(int32_t& width, int32_t& height, int32_t& colourSpace, double& frameRate) const;
  int Start();
  int Stop();
  // Drops what the resample filter collected (a recording starts).
  void Reset();
  void Close();
  // Started, and a device has ended for good or delivered nothing for
  // stallMs (0: no bound).  The thread that starts and stops it.
  bool Lost(uint32_t stallMs) const;
  // Started, and the camera has stopped delivering for good (unplugged).
  bool CameraLost() const;

  bool audioBound() const { return audioDevice_.has_value(); }
  bool videoBound() const { return videoDevice_ != nullptr; }

  int32_t running = 0;
  uint16_t m_nChannels = 1;
  uint16_t m_nSampleSize = 16;
  uint32_t m_nSampleRate = 32000;
  int32_t videoWidth = 160;
  int32_t videoHeight = 120;
  int32_t m_nCSP = 0;
  double m_dFrameRate = 10.0;

 private:
  std::optional<plat::audio::SourceInfo> audioDevice_;
  std::unique_ptr<plat::camera::Camera> videoDevice_;
  bool videoInterleaved_ = false;
  std::unique_ptr<CBaseCapture> capture_;
};

// Binds the chosen device names (process-wide choice) to the device: an
// empty name binds nothing, a name that binds no device fails.  1 / 0.
int BindAVDevice(CAVDevice& device);
