#include "core/engine/capture_devices.h"

#include <atomic>

#include "core/audio/audio_callback.h"
#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "plat/audio/audio.h"

namespace {

std::atomic<CaptureDevicesFactory> g_factory{nullptr};

}  // namespace

struct SoundCaptureDevices::Impl {
  std::unique_ptr<plat::audio::CaptureStream> stream;
};

SoundCaptureDevices::SoundCaptureDevices() : impl_(std::make_unique<Impl>()) {}
SoundCaptureDevices::~SoundCaptureDevices() { Close(); }

int32_t SoundCaptureDevices::Open(RecorderContext& ctx, const RecorderGlobals& g) {
  Close();
  if (g.audioDeviceName.empty()) {
    TraceMessage("eyeOpen(): no audio device chosen");
    return DEVICE_NONE;
  }
  plat::audio::SourceInfo source;
  if (!plat::audio::FindSourceByDescription(g.audioDeviceName, source)) {
    TraceMessage("eyeOpen(): BindAVDevice(pAV) failed");
    return -1;
  }
  plat::audio::Format format;
  format.channels = 1;
  format.bits = 16;
  format.rate = zq::kSampleRate;
  RecorderContext* me = &ctx;
  std::string why;
  impl_->stream = plat::audio::CaptureStream::Open(
      source.name, format, zq::kPcmBytesPerAudioRecord,
      [me](const plat::audio::CapturedBlock& b) {
        OnAudioCB(b.data, static_cast<int32_t>(b.bytes), me);
      },
      &why);
  if (!impl_->stream) {
    TraceMessage("eyeOpen(): pAV->InitInstance() failed, mode=%d (%s)", 0, why.c_str());
    return -1;
  }
  if (!impl_->stream->Start()) {
    TraceMessage("eyeOpen(): pAV->Start() failed");
    impl_->stream.reset();
    return -1;
  }
  TraceMessage("use AVDevice audio, mode=%d", DEVICE_SOUND);
  return DEVICE_SOUND;
}

void SoundCaptureDevices::Close() {
  if (!impl_ || !impl_->stream) return;
  impl_->stream->Stop();
  impl_->stream.reset();
}

void SetCaptureDevicesFactory(CaptureDevicesFactory factory) { g_factory = factory; }

std::unique_ptr<CaptureDevices> MakeCaptureDevices() {
  if (CaptureDevicesFactory f = g_factory.load()) return f();
  return std::make_unique<SoundCaptureDevices>();
}
