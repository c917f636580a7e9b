#pragma once
// The capture pipelines behind CAVDevice.  CAudioCapture runs a sound source
// into CDumpAudio, through CAudioResample when the source cannot deliver the
// requested format; CVideoCapture adds a camera into CDumpVideo.  For a DV
// camera the camera is also the sound source.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/audio/audio_resample.h"
#include "core/audio/capture_media.h"
#include "core/audio/dump_audio.h"
#include "core/audio/dump_video.h"
#include "plat/audio/audio.h"
#include "plat/camera/camera.h"
#include "plat/camera/window_preview.h"

class CBaseCapture {
 public:
  virtual ~CBaseCapture();
  // Builds the pipeline: 1 / 0.  Control thread.
  int Initialize() { return BuildGraph(); }
  virtual int Run() = 0;
  virtual int Stop() = 0;
  virtual void Reset() {}
  // While running: a source has ended for good (the sound server or the
  // source gone, the camera unplugged) or has delivered nothing for stallMs
  // (0: no bound).  Any thread.
  virtual bool Lost(uint32_t stallMs) const = 0;
  // While running: the camera has stopped delivering for good.  Any thread.
  virtual bool CameraLost() const { return false; }

 protected:
  virtual int BuildGraph() = 0;

  PcmCallback m_pAudioCB = nullptr;
  FrameCallback m_pVideoCB = nullptr;
  std::unique_ptr<CDumpVideo> m_pDumpVideo;
  std::unique_ptr<CDumpAudio> m_pDumpAudio;
  void* user_ = nullptr;
};

class CAudioCapture : public CBaseCapture {
 public:
  // source: a sound device; camera: a DV camera that is the sound source
  // (then source is empty).  The camera stays owned by the caller.
  CAudioCapture(std::optional<plat::audio::SourceInfo> source, plat::camera::Camera* dvCamera,
                PcmCallback audio, void* user, uint16_t channels, uint16_t bits, uint32_t rate);
  ~CAudioCapture() override;

  int Run() override;
  int Stop() override;
  void Reset() override;
  bool Lost(uint32_t stallMs) const override;

  uint16_t m_nChannels, m_nSampleSize;
  uint32_t m_nSampleRate;
  bool resampling() const { return m_pAudioResample != nullptr; }

 protected:
  int BuildGraph() override;
  // Sound from the DV camera's thread.
  void OnCameraSound(const uint8_t* pcm, uint32_t bytes);
  plat::camera::Camera* dvCamera_;

 private:
  void OnBlock(const uint8_t* pcm, uint32_t bytes, int64_t start, int64_t stop);
  int AddTransformFilter(uint16_t channels, uint16_t bits, uint32_t rate);
  int AddRenderingFilter();
  int CheckAudioFormat();

  std::optional<plat::audio::SourceInfo> source_;
  std::unique_ptr<CAudioResample> m_pAudioResample;
  std::unique_ptr<plat::audio::CaptureStream> stream_;
  std::mutex flow_;  // the resample filter between the streaming thread and Reset
  uint16_t inChannels_ = 0, inBits_ = 0;
  uint32_t inRate_ = 0;
  uint64_t soundBytes_ = 0;
  std::atomic<bool> soundRunning_{false};
  std::atomic<uint32_t> lastSoundTick_{0};
};

class CVideoCapture : public CAudioCapture {
 public:
  // camera: the webcam, or the DV camera when source is empty.
  CVideoCapture(plat::camera::Camera* camera, std::optional<plat::audio::SourceInfo> source,
                PcmCallback audio, FrameCallback video, void* user, uint16_t channels, uint16_t bits,
                uint32_t rate, uint32_t previewWindow, int32_t width, int32_t height, double frameRate);
  ~CVideoCapture() override;

  int Run() override;
  int Stop() override;
  bool Lost(uint32_t stallMs) const override;
  bool CameraLost() const override { return running_.load() && camera_->Lost(); }

  int32_t width = 0, height = 0;
  double m_dFrameRate = 0;
  int32_t m_nCSP = 0;
  uint32_t previewWindow() const { return previewWindow_; }

 protected:
  int BuildGraph() override;

 private:
  void SetParameter();
  int CheckVideoFormat();

  plat::camera::Camera* camera_;
  uint32_t previewWindow_;
  // Draws into previewWindow_; it outlives the camera's run.
  std::unique_ptr<plat::camera::WindowPreview> preview_;
  plat::camera::Capability format_;
  std::atomic<bool> running_{false};
  std::atomic<uint32_t> lastPictureTick_{0};
};
