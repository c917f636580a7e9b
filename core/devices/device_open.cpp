#include "core/devices/device_open.h"

#include <memory>
#include <mutex>

#include "core/audio/audio_callback.h"
#include "core/core_trace.h"
#include "core/devices/av_device.h"
#include "core/devices/webcam_track.h"
#include "core/engine/recorder_context.h"
#include "plat/camera/preview_window.h"

namespace {

constexpr char kPreviewTitle[] = "_zqVideo Viewer_";
constexpr int kPreviewWidth = 120;
constexpr int kPreviewHeight = 90;

struct RecorderDevices {
  std::unique_ptr<CAVDevice> av;
  std::unique_ptr<WebcamTrack> webcam;
  std::unique_ptr<plat::camera::PreviewWindow> preview;
};

// Set and cleared on the grab thread while no picture can arrive; read by
// the camera's thread through the atomic pointer.
RecorderDevices g_devices;
std::atomic<WebcamTrack*> g_webcam{nullptr};

void CloseDevices() {
  g_webcam = nullptr;
  if (g_devices.av) g_devices.av->Close();  // no callback runs after this
  if (g_devices.webcam) g_devices.webcam->StopThread();
  g_devices.av.reset();
  g_devices.webcam.reset();
  g_devices.preview.reset();
}

int Fail(RecorderContext& me) {
  CloseDevices();
  me.camera.kVideo.reset();
  return -1;  // the grab thread makes it error 9
}

}  // namespace

int CameraPictureCB(const uint8_t* picture, int32_t bytes, void*) {
  if (WebcamTrack* w = g_webcam.load()) w->OnPicture(picture, bytes);
  return 0;
}

int eyeOpen(RecorderContext& me) {
  CloseDevices();
  g_devices.av = std::make_unique<CAVDevice>();
  CAVDevice& av = *g_devices.av;
  if (!BindAVDevice(av)) {
    TraceMessage("eyeOpen(): BindAVDevice(pAV) failed");
    return Fail(me);
  }
  if (!me.camera.cameraEnabled) {
    TraceMessage("eyeOpen InitDevice audio");
    const int mode = av.InitInstance(&me, 0, &OnAudioCB, nullptr);
    if (mode <= 0 || !av.Start()) {
      TraceMessage("eyeOpen(): pAV->Start() failed");
      return Fail(me);
    }
    TraceMessage("use AVDevice audio, mode=%d", mode);
    return mode;
  }

  TraceMessage("eyeOpen InitDevice AV");
  const RecorderCodecBlock& codec = me.writer.codecBlock;
  TraceMessage("//eyeOpen: vWidth=%d vHeight=%d", codec.cameraWidth, codec.cameraHeight);
  av.SetVideoParameter(codec.cameraWidth, codec.cameraHeight, codec.cameraFps);
  g_devices.webcam = std::make_unique<WebcamTrack>(me.camera, me.writer, me.run);
  g_webcam = g_devices.webcam.get();
  if (codec.cameraPreview) {
    g_devices.preview = plat::camera::PreviewWindow::Create(kPreviewTitle, 0, 0, kPreviewWidth, kPreviewHeight);
    if (!g_devices.preview) TraceMessage("eyeOpen(): no preview window");
  }
  const uint32_t preview = g_devices.preview ? g_devices.preview->id() : 0;
  const int mode = av.InitInstance(&me, preview, &OnAudioCB, &CameraPictureCB);
  if (mode < DEVICE_DV) {
    TraceMessage("eyeOpen(): pAV->InitInstance() failed, mode=%d", mode);
    return Fail(me);
  }
  int32_t w = 0, h = 0, space = 0;
  double fps = 0;
  av.GetVideoParameter(w, h, space, fps);
  TraceMessage("video: W%d H%d R%g F%08x", w, h, fps, space);
  if (mode == DEVICE_SOUND_AND_WEBCAM) g_devices.webcam->SetBlankCounter(w * h);
  if (!av.Start()) {
    TraceMessage("eyeOpen(): pAV->Start() failed");
    return Fail(me);
  }
  const char* failText = nullptr;
  if (!g_devices.webcam->Setup(w, h, fps, space, &failText)) {
    if (failText) TraceMessage("%s", failText);
    TraceMessage("eyeOpen(): InitVideoEncoder() failed");
    return Fail(me);
  }
  TraceMessage("//eyeOpen return mode=%d", mode);
  return mode;
}

void eyeClose(RecorderContext&) { CloseDevices(); }

int32_t CameraFrameSize() { return g_devices.webcam ? g_devices.webcam->frameSize() : 0; }

bool StartWebcamThread() { return g_devices.webcam && g_devices.webcam->StartThread(); }

bool WaitWebcamThread(uint32_t timeoutMs) { return !g_devices.webcam || g_devices.webcam->WaitThread(timeoutMs); }

void ResetCaptureDevice() {
  if (g_devices.av) g_devices.av->Reset();
}

namespace {

// The recording's device set: the capture device object with the sound and,
// when the profile asks for one, the camera and its webcam thread.
class AVCaptureDevices final : public CaptureDevices {
 public:
  ~AVCaptureDevices() override { Close(); }
  int32_t Open(RecorderContext& ctx, const RecorderGlobals&) override {
    ctx_ = &ctx;
    const int mode = eyeOpen(ctx);
    // The thread waits for the recording's start itself.
    if (mode > 0 && CameraFrameSize() > 0) StartWebcamThread();
    return mode;
  }
  void Close() override {
    if (ctx_) eyeClose(*ctx_);
    ctx_ = nullptr;
  }
  bool Lost(uint32_t stallMs) const override {
    const CAVDevice* av = ctx_ ? RecordingDevice() : nullptr;
    return av && av->Lost(stallMs);
  }

 private:
  RecorderContext* ctx_ = nullptr;
};

std::unique_ptr<CaptureDevices> MakeAVCaptureDevices() { return std::make_unique<AVCaptureDevices>(); }

// The library's recordings open their devices here.
[[maybe_unused]] const bool g_registered = [] {
  SetCaptureDevicesFactory(&MakeAVCaptureDevices);
  return true;
}();

}  // namespace

CAVDevice* RecordingDevice() { return g_devices.av.get(); }
plat::camera::PreviewWindow* RecordingPreview() { return g_devices.preview.get(); }
WebcamTrack* RecordingWebcam() { return g_devices.webcam.get(); }
