#include "core/devices/volume_exports.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/audio/audio_level.h"
#include "core/audio/audio_track.h"
#include "core/core_trace.h"
#include "core/devices/audio_mixer.h"
#include "core/devices/av_device.h"
#include "core/devices/test_playback.h"
#include "core/engine/recorder_context.h"
#include "plat/base/ticks.h"

namespace {

constexpr int32_t kMeterBytes = 16384;
constexpr int32_t kTrackMeterBytes = 8192;
constexpr int32_t kPcmBytesPerMs = 64;
constexpr uint32_t kTestWriteWaitMs = 100;
constexpr double kCheckFrameRate = 15.0;

// The exports' one capture device and what its callbacks measure.  The
// callbacks run on the capture thread; the counters are atomics and the
// test file sits with its lock.
struct AudioDeviceState {
  std::atomic<int32_t> mode{0};
  uint32_t previewWindow = 0;
  std::unique_ptr<CAVDevice> device;
  std::atomic<int32_t> inputLevel{0};
  std::atomic<int32_t> byteCounter{0};
  std::atomic<int32_t> levelBytes{kMeterBytes};

  std::mutex testLock;
  std::FILE* testFile = nullptr;
  std::atomic<int32_t> testRecording{0};
  std::atomic<int32_t> testRecordTime{0};
  std::atomic<int32_t> recordedLength{0};
};

AudioDeviceState& State() {
  static AudioDeviceState s;
  return s;
}

TestPlayback& Playback() {
  static TestPlayback p;
  return p;
}

void Measure(AudioDeviceState& s, const uint8_t* pcm, int32_t length) {
  if (length <= 0 || s.mode < 0) return;
  if (s.byteCounter.fetch_add(length) + length < s.levelBytes) return;
  s.byteCounter = 0;
  s.inputLevel = static_cast<int32_t>(LevelOfPeak(BlockPeak(pcm, length)));
}

int MeterAudioCallback(const uint8_t* pcm, int32_t length, void* user) {
  auto& s = *static_cast<AudioDeviceState*>(user);
  if (s.testRecording && pcm && length > 0) {
    std::lock_guard lock(s.testLock);
    if (s.testFile && std::fwrite(pcm, 1, static_cast<size_t>(length), s.testFile) == static_cast<size_t>(length))
      s.testRecordTime += length / kPcmBytesPerMs;
  }
  Measure(s, pcm, length);
  return 1;
}

int AudioTrackCallback(const uint8_t* pcm, int32_t length, void* user) {
  auto& s = *static_cast<AudioDeviceState*>(user);
  if (TrackRecording() && WriteTrackPcm(pcm, length)) s.recordedLength += length / 32;
  Measure(s, pcm, length);
  return 1;
}

int IgnoreVideoCallback(const uint8_t*, int32_t, void*) { return 1; }

void CloseCaptureDevice() {
  AudioDeviceState& s = State();
  if (s.device) s.device->Close();
  s.device.reset();
  s.mode = 0;
  s.previewWindow = 0;
  s.inputLevel = 0;
  s.byteCounter = 0;
  CloseRecordingMixer();
}

int OpenDevice(AudioDeviceState& s, bool withVideo, int32_t width, int32_t height, PcmCallback audio,
               int32_t levelBytes, const char* bindFailText) {
  auto device = std::make_unique<CAVDevice>();
  if (!BindAVDevice(*device)) {
    TraceMessage("%s", bindFailText);
    return -1;
  }
  FrameCallback video = nullptr;
  if (withVideo && TheRecorderGlobals().webcamChosen) {
    device->SetVideoParameter(width, height, kCheckFrameRate);
    video = &IgnoreVideoCallback;
  }
  const uint32_t t0 = plat::GetTickCount();
  const int mode = device->InitInstance(&s, withVideo ? s.previewWindow : 0, audio, video);
  TraceMessage("hAV->InitInstance take %d, mode=%d", static_cast<int>(plat::GetTickCount() - t0), mode);
  if (mode <= 0) {
    TraceMessage("deviceOpen(): pAV->InitInstance() mode=%d", mode);
    device->Close();
    return -1;
  }
  TraceMessage("hAV->InitInstance. mode=%d %p", mode, reinterpret_cast<void*>(uintptr_t{s.previewWindow}));
  s.levelBytes = levelBytes;
  s.byteCounter = levelBytes;  // the first block is measured
  s.device = std::move(device);
  if (!s.device->Start()) {
    TraceMessage(withVideo ? "deviceOpen(): pAV->Start() failed" : "AudioDeviceOpen(): hAV->Start() failed");
    s.device->Close();
    s.device.reset();
    return -1;
  }
  return mode;
}

int deviceOpen(int32_t width, int32_t height) {
  AudioDeviceState& s = State();
  return OpenDevice(s, true, width, height, &MeterAudioCallback, kMeterBytes, "deviceOpen(): BindAVDevice(pAV) failed");
}

int AudioDeviceOpen() {
  AudioDeviceState& s = State();
  return OpenDevice(s, false, 0, 0, &AudioTrackCallback, kTrackMeterBytes,
                    "AudioDeviceOpen(): BindAVDevice(hAV) failed");
}

// The names text into the caller's buffer, cut to what its smallest size holds.
void WriteNames(char* buffer) {
  if (!buffer) return;
  const std::string names = MixerNames();
  const size_t n = std::min(names.size(), static_cast<size_t>(kSourceNamesBytes) - 1);
  std::memcpy(buffer, names.data(), n);
  buffer[n] = 0;
}

void ClearNames(char* buffer) {
  if (buffer) buffer[0] = 0;
}

}  // namespace

extern "C" int32_t OpenVolume() {
  TraceMessage("OpenVolume:");
  CloseCaptureDevice();
  const int mode = deviceOpen(0, 0);
  if (mode <= 0) return -1;
  State().mode = mode;
  TraceMessage("OpenVolume.");
  return 0;
}

extern "C" int32_t CloseVolume() {
  TraceMessage("CloseVolume:");
  CloseCaptureDevice();
  TraceMessage("CloseVolume.");
  return 0;
}

extern "C" int32_t CheckAVDevice(uint32_t previewWindow, int32_t width, int32_t height, char* sourceNames) {
  AudioDeviceState& s = State();
  TraceMessage("CheckAVDevice:%p", static_cast<void*>(s.device.get()));
  CloseCaptureDevice();
  ClearNames(sourceNames);
  s.previewWindow = previewWindow;
  const int mode = deviceOpen(width, height);
  if (mode <= 0) return mode;
  s.mode = mode;
  TraceMessage("CheckAVDevice rc=%d", mode);
  if (OpenRecordingMixer(32000, "CheckAVDevice open default device")) WriteNames(sourceNames);
  return mode;
}

extern "C" int32_t CloseAVDevice() {
  TraceMessage("CloseAVDevice:");
  CloseRecordingMixer();
  CloseCaptureDevice();
  TraceMessage("CloseAVDevice.");
  return 0;
}

extern "C" int32_t zqVideoDeviceLost() {
  const AudioDeviceState& s = State();
  return s.device && s.device->CameraLost() ? 1 : 0;
}

extern "C" int32_t CreateAudioMixer(char* sourceNames) {
  ClearNames(sourceNames);
  if (OpenRecordingMixer(32000, "CheckAVDevice open default device")) WriteNames(sourceNames);
  return 0;
}

extern "C" int32_t DeleteAudioMixer() {
  TraceMessage("CloseAudioMixer");
  CloseRecordingMixer();
  return 0;
}

extern "C" int32_t MixerGet(int32_t control) { return MixerGetControl(control); }

extern "C" int32_t MixerSet(int32_t control, int32_t value) { return MixerSetControl(control, value); }

extern "C" int32_t GetVolumeScale() { return MixerOpen() ? MixerGetControl(kMixerVolume) : -1; }

extern "C" int32_t SetVolumeScale(int32_t level) { return MixerSetControl(kMixerVolume, level); }

extern "C" int32_t GetAudioVolume() { return State().inputLevel; }

extern "C" int32_t StartTestRecordAudio(const char* path) {
  if (!path || !*path) return 0;
  AudioDeviceState& s = State();
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  std::lock_guard lock(s.testLock);
  if (s.testFile) std::fclose(s.testFile);
  s.testFile = f;
  s.testRecordTime = 0;
  s.testRecording = 1;
  return 1;
}

extern "C" int32_t StopTestRecordAudio() {
  AudioDeviceState& s = State();
  s.testRecording = 0;
  // The lock lets a block being written finish; the wait keeps the Part's pace.
  plat::Sleep(kTestWriteWaitMs);
  std::lock_guard lock(s.testLock);
  if (s.testFile) {
    if (std::fclose(s.testFile) != 0) TraceMessage("StopTestRecordAudio: write failed");
    s.testFile = nullptr;
  }
  return 1;
}

extern "C" int32_t GetTestRecordTime() { return State().testRecordTime; }

extern "C" int32_t PlayTestAudio(const char* path) { return Playback().Play(path); }

extern "C" void StopTestAudio() { Playback().Stop(); }

extern "C" int32_t GetPlayTestTime() { return Playback().PlayedMs(); }

extern "C" int32_t CheckAudioDevice(char* sourceNames, const char* trackPath, int32_t kbps) {
  AudioDeviceState& s = State();
  TraceMessage("CheckAudioDevice:%p", static_cast<void*>(s.device.get()));
  CloseCaptureDevice();
  s.recordedLength = 0;
  StopRecordAudio();
  // Without its file the track would record nowhere.
  if (!trackPath || std::strlen(trackPath) > 259 || OpenAudioTrack(trackPath, kbps) < 0) {
    TraceMessage("CheckAudioDevice: cannot create %s", trackPath ? trackPath : "");
    ClearNames(sourceNames);
    return -1;
  }
  ClearNames(sourceNames);
  const int mode = AudioDeviceOpen();
  if (mode <= 0) {
    FinishAudioTrack();
    return mode;
  }
  s.mode = mode;
  TraceMessage("CheckAudioDevice rc=%d", mode);
  if (OpenRecordingMixer(16000, "CheckAudioDevice open default device")) WriteNames(sourceNames);
  return mode;
}

extern "C" int32_t CloseAudioDevice() {
  TraceMessage("CloseAVDevice:");
  CloseRecordingMixer();
  CloseCaptureDevice();
  FinishAudioTrack();
  TraceMessage("CloseAVDevice.");
  return State().recordedLength;
}
