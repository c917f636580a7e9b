#include "core/devices/capture_graph.h"

#include "core/core_trace.h"
#include "core/devices/capture_formats.h"
#include "plat/base/ticks.h"

namespace {

// The sound server converts any format it is asked for.
AudioCapability ServerCapability() {
  AudioCapability c;
  c.type = PcmMediaType(2, 16, 48000);
  c.minChannels = 1;
  c.maxChannels = 8;
  c.minBits = 8;
  c.maxBits = 16;
  c.minRate = 1000;
  c.maxRate = 192000;
  return c;
}

// A DV camera's sound comes in the one format it records.
AudioCapability FixedCapability(const plat::camera::SoundFormat& f) {
  AudioCapability c;
  c.type = PcmMediaType(f.channels, f.bits, f.rate);
  c.minChannels = c.maxChannels = f.channels;
  c.minBits = c.maxBits = f.bits;
  c.minRate = c.maxRate = f.rate;
  return c;
}

int ColourSpaceOfSubtype(uint32_t subtype) { return ColourSpaceOf(subtype); }

}  // namespace

CBaseCapture::~CBaseCapture() = default;

CAudioCapture::CAudioCapture(std::optional<plat::audio::SourceInfo> source, plat::camera::Camera* dvCamera,
                             PcmCallback audio, void* user, uint16_t channels, uint16_t bits, uint32_t rate)
    : m_nChannels(channels), m_nSampleSize(bits), m_nSampleRate(rate), dvCamera_(dvCamera),
      source_(std::move(source)) {
  m_pAudioCB = audio;
  user_ = user;
}

CAudioCapture::~CAudioCapture() {
  // The stream's thread must be gone before the filters it feeds.
  if (stream_) stream_->Stop();
  stream_.reset();
}

int CAudioCapture::AddTransformFilter(uint16_t channels, uint16_t bits, uint32_t rate) {
  m_pAudioResample = std::make_unique<CAudioResample>(m_nChannels, m_nSampleSize, m_nSampleRate);
  if (m_pAudioResample->SetInputType(PcmMediaType(channels, bits, rate)) != CaptureResult::Ok) {
    TraceMessage("CAudioCapture::AddTransformFilter() : m_pAudioResample = new CAudioResample(NULL, &hr, %d, %d, %d) failed",
                 m_nChannels, m_nSampleSize, m_nSampleRate);
    m_pAudioResample.reset();
    return 0;
  }
  return 1;
}

int CAudioCapture::AddRenderingFilter() {
  m_pDumpAudio = std::make_unique<CDumpAudio>(m_pAudioCB, user_, m_nChannels, m_nSampleSize, m_nSampleRate);
  return 1;
}

int CAudioCapture::CheckAudioFormat() {
  const MediaType connected = PcmMediaType(m_nChannels, m_nSampleSize, m_nSampleRate);
  WaveFormatEx w;
  if (!m_pDumpAudio || connected.formatType != FormatType::WaveFormatEx || !connected.FormatAs(w)) {
    TraceMessage("CAudioCapture::CheckAudioFormat() : GetPin(m_pDumpAudio->m_pFilter, PINDIR_INPUT, 0, &pPin)");
    return 0;
  }
  m_pDumpAudio->SetFormat(w.nChannels, w.wBitsPerSample, w.nSamplesPerSec);
  return 1;
}

int CAudioCapture::BuildGraph() {
  AudioCapability cap;
  if (dvCamera_) {
    const plat::camera::SoundFormat f = dvCamera_->Sound();
    if (f.channels == 0) {
      TraceMessage("CAudioCapture::BuildGraph() : FindPinByType(m_pAudioDevice, MEDIATYPE_Audio) failed");
      return 0;
    }
    cap = FixedCapability(f);
  } else if (source_) {
    cap = ServerCapability();
  } else {
    return 0;
  }
  MediaType chosen;
  const bool fitted = BestAudioFormat({cap}, m_nChannels, m_nSampleSize, m_nSampleRate, &chosen) >= 0;
  WaveFormatEx in;
  (fitted ? chosen : cap.type).FormatAs(in);
  inChannels_ = in.nChannels;
  inBits_ = in.wBitsPerSample;
  inRate_ = in.nSamplesPerSec;
  if (!fitted && !AddTransformFilter(inChannels_, inBits_, inRate_)) return 0;
  if (!AddRenderingFilter()) return 0;
  if (source_) {
    const uint32_t block = static_cast<uint32_t>(AudioBufferBytes(inChannels_, inBits_, inRate_));
    std::string error;
    stream_ = plat::audio::CaptureStream::Open(
        source_->name, plat::audio::Format{inChannels_, inBits_, inRate_}, block,
        [this](const plat::audio::CapturedBlock& b) { OnBlock(b.data, b.bytes, b.startTime, b.stopTime); },
        &error);
    if (!stream_) {
      TraceMessage("CAudioCapture::BuildGraph() : m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pAudioDevice, %d, m_pDumpAudio->m_pFilter) failed",
                   m_pAudioResample ? 1 : 0);
      m_pDumpAudio.reset();
      m_pAudioResample.reset();
      return 0;
    }
  }
  return CheckAudioFormat();
}

void CAudioCapture::OnCameraSound(const uint8_t* pcm, uint32_t bytes) {
  const uint32_t frameBytes = uint32_t{inChannels_} * inBits_ / 8;
  if (!frameBytes || !inRate_) return;
  const int64_t start = static_cast<int64_t>(soundBytes_ / frameBytes * 10000000ull / inRate_);
  soundBytes_ += bytes;
  const int64_t stop = static_cast<int64_t>(soundBytes_ / frameBytes * 10000000ull / inRate_);
  OnBlock(pcm, bytes, start, stop);
}

void CAudioCapture::OnBlock(const uint8_t* pcm, uint32_t bytes, int64_t start, int64_t stop) {
  MediaSample s;
  s.data = pcm;
  s.length = static_cast<int32_t>(bytes);
  s.hasTime = true;
  s.start = start;
  s.stop = stop;
  lastSoundTick_ = plat::GetTickCount();
  std::lock_guard lock(flow_);
  if (!m_pDumpAudio) return;
  if (!m_pAudioResample) {
    m_pDumpAudio->Receive(s);
    return;
  }
  OutputSample out;
  if (m_pAudioResample->Transform(s, &out) != CaptureResult::Ok) return;
  MediaSample converted;
  converted.data = out.data.data();
  converted.length = static_cast<int32_t>(out.data.size());
  converted.hasTime = out.hasTime;
  converted.start = out.start;
  converted.stop = out.stop;
  m_pDumpAudio->Receive(converted);
}

int CAudioCapture::Run() {
  lastSoundTick_ = plat::GetTickCount();
  if (stream_ && !stream_->Start()) return 0;  // without a stream the DV camera runs its own sound
  soundRunning_ = true;
  return 1;
}

int CAudioCapture::Stop() {
  soundRunning_ = false;
  if (stream_) stream_->Stop();
  return 1;
}

bool CAudioCapture::Lost(uint32_t stallMs) const {
  if (!soundRunning_.load()) return false;
  if ((stream_ && stream_->Lost()) || (dvCamera_ && dvCamera_->Lost())) return true;
  return stallMs && plat::GetTickCount() - lastSoundTick_.load() > stallMs;
}

void CAudioCapture::Reset() {
  std::lock_guard lock(flow_);
  if (m_pAudioResample) m_pAudioResample->Reset();
}

CVideoCapture::CVideoCapture(plat::camera::Camera* camera, std::optional<plat::audio::SourceInfo> source,
                             PcmCallback audio, FrameCallback video, void* user, uint16_t channels,
                             uint16_t bits, uint32_t rate, uint32_t previewWindow, int32_t w, int32_t h,
                             double frameRate)
    : CAudioCapture(source, source ? nullptr : camera, audio, user, channels, bits, rate),
      width(w), height(h), m_dFrameRate(frameRate), camera_(camera), previewWindow_(previewWindow) {
  m_pVideoCB = video;
}

CVideoCapture::~CVideoCapture() { Stop(); }

void CVideoCapture::SetParameter() {
  std::vector<VideoCapability> caps;
  for (const plat::camera::Capability& c : camera_->Capabilities())
    caps.push_back({VideoMediaType(c.fourcc, c.width, c.height, c.minInterval), c.minInterval, c.maxInterval});
  MediaType chosen;
  if (BestVideoFormat(caps, width, height, m_dFrameRate, &chosen) < 0) {
    TraceMessage("CVideoCapture::DoSetParameter() : BestVideoFormat(pConfig, &vscc) failed");
    return;  // the camera keeps its current format
  }
  camera_->SetFormat(chosen.subtype, VideoWidth(chosen), VideoHeight(chosen), VideoInterval(chosen));
}

int CVideoCapture::CheckVideoFormat() {
  const plat::camera::Capability now = camera_->Current();
  if (now.width <= 0 || now.height <= 0) {
    TraceMessage("CVideoCapture::CheckVideoFormat() : GetPin(m_pDumpVideo->m_pFilter, PINDIR_INPUT, 0, &pPin)");
    return 0;
  }
  format_ = now;
  width = now.width;
  height = now.height;
  m_nCSP = ColourSpaceOf(now.fourcc);
  return m_pDumpVideo->SetFormat(width, height, m_dFrameRate);
}

int CVideoCapture::BuildGraph() {
  if (!camera_) {
    TraceMessage("CVideoCapture::BuildGraph() : FindPinByType(m_pVideoDevice, MEDIATYPE_Video) failed");
    return 0;
  }
  m_pDumpVideo = std::make_unique<CDumpVideo>(user_, m_pVideoCB, &ColourSpaceOfSubtype);
  SetParameter();
  if (!CheckVideoFormat()) return 0;
  if (previewWindow_) {
    // A window we cannot draw into costs the preview, not the capture.
    preview_ = plat::camera::WindowPreview::Attach(previewWindow_);
    if (!preview_) TraceMessage("CVideoCapture::BuildPreviewGraph() : no preview in window %u", previewWindow_);
  }
  return CAudioCapture::BuildGraph();
}

int CVideoCapture::Run() {
  if (running_) return 1;
  m_pDumpVideo->Run();
  lastPictureTick_ = plat::GetTickCount();
  auto pictures = [this](const uint8_t* data, uint32_t bytes) {
    lastPictureTick_ = plat::GetTickCount();
    MediaSample s;
    s.data = data;
    s.length = static_cast<int32_t>(bytes);
    m_pDumpVideo->Receive(s);
    if (preview_) preview_->Offer(format_.fourcc, format_.width, format_.height, data, bytes);
  };
  plat::camera::Camera::SoundCallback sound;
  if (dvCamera_) sound = [this](const uint8_t* pcm, uint32_t bytes) { OnCameraSound(pcm, bytes); };
  if (!camera_->Start(pictures, sound)) return 0;
  running_ = true;
  if (!CAudioCapture::Run()) {
    Stop();
    return 0;
  }
  return 1;
}

int CVideoCapture::Stop() {
  CAudioCapture::Stop();
  if (running_.exchange(false)) camera_->Stop();
  return 1;
}

bool CVideoCapture::Lost(uint32_t stallMs) const {
  if (CAudioCapture::Lost(stallMs)) return true;
  if (!running_.load()) return false;
  return camera_->Lost() || (stallMs && plat::GetTickCount() - lastPictureTick_.load() > stallMs);
}
