#include "core/devices/av_device.h"

#include "core/core_trace.h"
#include "core/devices/capture_graph.h"
#include "core/engine/recorder_context.h"

CAVDevice::CAVDevice() = default;
CAVDevice::~CAVDevice() { Close(); }

int CAVDevice::BindAudioDevice(const std::string& name) {
  audioDevice_.reset();
  std::vector<plat::audio::SourceInfo> sources;
  if (!plat::audio::ListSources(sources)) return 0;
  for (const auto& s : sources) {
    if (s.description == name) {
      audioDevice_ = s;
      return 1;
    }
  }
  return 0;
}

int CAVDevice::BindVideoDevice(const std::string& name) {
  capture_.reset();  // it may run the camera released here
  videoDevice_.reset();
  videoInterleaved_ = false;
  for (const auto& c : plat::camera::ListCameras()) {
    if (c.name != name) continue;
    std::string error;
    videoDevice_ = plat::camera::Camera::Open(c, &error);
    if (!videoDevice_) {
      TraceMessage("BindVideoDevice: %s", error.c_str());
      continue;
    }
    videoInterleaved_ = c.interleaved;
    return 1;
  }
  return 0;
}

int CAVDevice::SetVideoParameter(int32_t width, int32_t height, double frameRate) {
  if (width <= 0) return 0;
  videoWidth = width;
  if (height <= 0) return 0;
  videoHeight = height;
  if (!(frameRate > 0)) return 0;
  m_dFrameRate = frameRate;
  return 1;
}

int CAVDevice::InitInstance(void* user, uint32_t previewWindow, PcmCallback audio, FrameCallback video) {
  capture_.reset();
  const bool isDV = videoDevice_ && videoInterleaved_;
  std::unique_ptr<CAudioCapture> c;
  if (!video) {
    if (isDV)
      c = std::make_unique<CVideoCapture>(videoDevice_.get(), std::nullopt, audio, nullptr, user, m_nChannels,
                                          m_nSampleSize, m_nSampleRate, 0, videoWidth, videoHeight, m_dFrameRate);
    else if (audioDevice_)
      c = std::make_unique<CAudioCapture>(audioDevice_, nullptr, audio, user, m_nChannels, m_nSampleSize,
                                          m_nSampleRate);
  } else if (videoDevice_) {
    if (isDV)
      c = std::make_unique<CVideoCapture>(videoDevice_.get(), std::nullopt, audio, video, user, m_nChannels,
                                          m_nSampleSize, m_nSampleRate, previewWindow, videoWidth, videoHeight,
                                          m_dFrameRate);
    else if (audioDevice_)
      c = std::make_unique<CVideoCapture>(videoDevice_.get(), audioDevice_, audio, video, user, m_nChannels,
                                          m_nSampleSize, m_nSampleRate, previewWindow, videoWidth, videoHeight,
                                          m_dFrameRate);
  }
  if (!c || !c->Initialize()) return DEVICE_NONE;

  TraceMessage("--- audio m_nChannels=%d, m_nSampleSize=%d, m_nSampleRate=%d", m_nChannels, m_nSampleSize,
               m_nSampleRate);
  m_nChannels = c->m_nChannels;
  m_nSampleSize = c->m_nSampleSize;
  m_nSampleRate = c->m_nSampleRate;
  TraceMessage("=== audio m_nChannels=%d, m_nSampleSize=%d, m_nSampleRate=%d", m_nChannels, m_nSampleSize,
               m_nSampleRate);
  if (!video) {
    capture_ = std::move(c);
    return isDV ? DEVICE_DV : DEVICE_SOUND;
  }
  auto* v = static_cast<CVideoCapture*>(c.get());
  TraceMessage("--- video w=%d h=%d m_nCSP=%d m_dFrameRate=%lf", videoWidth, videoHeight, m_nCSP, m_dFrameRate);
  videoWidth = v->width;
  videoHeight = v->height;
  m_nCSP = v->m_nCSP;
  m_dFrameRate = v->m_dFrameRate;
  TraceMessage("=== video w=%d h=%d m_nCSP=%d m_dFrameRate=%lf", videoWidth, videoHeight, m_nCSP, m_dFrameRate);
  if (m_nCSP == 16) return DEVICE_NONE;  // UYVY pictures are not taken
  capture_ = std::move(c);
  return isDV ? DEVICE_DV : DEVICE_SOUND_AND_WEBCAM;
}

void CAVDevice::GetVideoParameter(int32_t& width, int32_t& height, int32_t& colourSpace, double& frameRate) const {
  width = videoWidth;
  height = videoHeight;
  colourSpace = m_nCSP;
  frameRate = m_dFrameRate;
}

int CAVDevice::Start() {
  running = 1;
  return capture_ && capture_->Run() ? 1 : 0;
}

int CAVDevice::Stop() {
  running = 0;
  return capture_ && capture_->Stop() ? 1 : 0;
}

void CAVDevice::Reset() {
  if (capture_) capture_->Reset();
}

bool CAVDevice::Lost(uint32_t stallMs) const { return running && capture_ && capture_->Lost(stallMs); }

bool CAVDevice::CameraLost() const { return running && capture_ && capture_->CameraLost(); }

void CAVDevice::Close() {
  Stop();
  capture_.reset();
  videoDevice_.reset();
  audioDevice_.reset();
}

int BindAVDevice(CAVDevice& device) {
  const RecorderGlobals& g = TheRecorderGlobals();
  if (!g.audioDeviceName.empty() && !device.BindAudioDevice(g.audioDeviceName)) return 0;
  if (!g.videoDeviceName.empty() && !device.BindVideoDevice(g.videoDeviceName)) return 0;
  return 1;
}
