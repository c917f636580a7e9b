#pragma once
// The recording control surface of the core library.  Call order of a
// recording: EncoderSetFilename (it resets everything the others set),
// SetCaptureArea, SetCaptureFrameRate, EncoderTransparent, EnableDunwick,
// SetVolumeMeter, then EncoderInitDevice, EncoderQueryDevice, EncoderStart;
// poll EncoderState; EncoderStop.  Every export returns within its bounded
// wait, so a GUI thread may call them.  Paths are UTF-8.
// Every entry here is the library's interface (BRV_EXPORT), whether or not a
// program binds it today.
#include <cstdint>

#include "plat/base/export.h"

struct CaptureMonitorRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

extern "C" {

// Setup.
BRV_EXPORT int32_t EncoderSetFilename(const char* mediaPath, const char* profilePath, const char* inteIndexPath);
BRV_EXPORT int32_t SetCaptureArea(int32_t left, int32_t top, int32_t right, int32_t bottom);
BRV_EXPORT int32_t SetCaptureFrameRate(int32_t fps);
BRV_EXPORT int32_t EncoderTransparent();
BRV_EXPORT int32_t EnableDunwick(int32_t flag);
BRV_EXPORT int32_t SetVolumeMeter(int32_t window);
BRV_EXPORT int32_t EncoderSetAllWhiteFrameMode(int32_t flag);

// Device choice, kept across recordings; names are matched in full.
BRV_EXPORT int32_t zqSetAudioDevice(const char* name);
BRV_EXPORT int32_t zqSetVideoDevice(const char* name);
BRV_EXPORT int32_t zqResetAVDevice();

// Running.
BRV_EXPORT int32_t EncoderInitDevice();
BRV_EXPORT int32_t EncoderQueryDevice();
BRV_EXPORT int32_t EncoderStart(int32_t unused);
BRV_EXPORT int32_t EncoderPause();
BRV_EXPORT int32_t EncoderResume();
BRV_EXPORT int32_t EncoderStop(int32_t stopTrimMs);
BRV_EXPORT int32_t EncoderCloseDevice();
BRV_EXPORT int32_t EncoderState();
// Time of a key frame the file holds (ms), or -1 when no recording runs.
BRV_EXPORT int32_t AddKeyFrame();
BRV_EXPORT int32_t StartDraw();
BRV_EXPORT int32_t EndDraw();
BRV_EXPORT int32_t EncoderNoop();
BRV_EXPORT int32_t EncoderDisableDD();
BRV_EXPORT int32_t zqdReady();

// Live mode: 1 when this call created the live-mode lock, 0 when another
// holder has it (or it cannot be made).
BRV_EXPORT int32_t zqdStart(int32_t unused);
BRV_EXPORT int32_t zqdStop();

// No display-driver switch exists here: always -1.
BRV_EXPORT int32_t SetHardAcceleration(int32_t level);

// The monitor that holds the capture rectangle (the rectangle itself when
// none does): 1, or 0 without a display.
BRV_EXPORT int32_t GetCaptureMonitorRect(CaptureMonitorRect* out);

}  // extern "C"
