#pragma once
// The recording's device open on the grab thread: the microphone (and the
// camera, when the profile asks for one) through a CAVDevice, with the
// recording's sound and picture callbacks.  The open devices are kept
// process-wide (one recording at a time) until eyeClose.
#include <cstdint>

struct RecorderContext;
class CAVDevice;
class WebcamTrack;

// The device mode (1 sound only, 2 DV camera, 3 sound and webcam), or -1
// with recorder error 9.  Grab thread.
int eyeOpen(RecorderContext& me);
// Releases the devices and the webcam track.  Grab thread.
void eyeClose(RecorderContext& me);

// The camera as the engine sees it: its picture size (0: no webcam thread),
// the webcam thread's start and the wait for its end, and the capture
// device's reset.  The thread starts with the device open; nothing calls the
// wait or the reset yet (the reset matters only for a DV camera's resample).
int32_t CameraFrameSize();
bool StartWebcamThread();
bool WaitWebcamThread(uint32_t timeoutMs);
void ResetCaptureDevice();

// The open capture device, webcam track and preview window, null when none.
CAVDevice* RecordingDevice();
WebcamTrack* RecordingWebcam();
namespace plat::camera {
class PreviewWindow;
}
plat::camera::PreviewWindow* RecordingPreview();
