#pragma once
// The webcam track of a recording: the picture callback fills a ring of
// four pictures on the camera's thread; the webcam thread decodes (JPEG),
// resizes and codes them with xvidcore into VIDEO (key) and VIDEX records in
// kVideo.  A screen key frame (cameraKeyTimeMs) makes the next camera
// picture a key picture with the key frame's time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/devices/xvid_encoder.h"
#include "plat/base/job_thread.h"
#include "plat/base/sync.h"

struct CameraPart;
struct RunPart;
struct WriterPart;

class WebcamTrack {
 public:
  // A picture is blank unless more than this many of its first words are
  // not zero.
  static constexpr int32_t kBlankWords = 512;
  static constexpr int32_t kRingSlots = 4;
  static constexpr int32_t kMinPictureGapMs = 67;  // about 15 per second
  static constexpr uint32_t kGrabWaitMs = 15000;
  static constexpr int32_t kDumpedFailures = 10;

  // The camera part is the track's; the writer part gives the codec block,
  // start time and folder, the run part whether the recording runs.
  WebcamTrack(CameraPart& camera, const WriterPart& writer, const RunPart& run);
  ~WebcamTrack();
  WebcamTrack(const WebcamTrack&) = delete;
  WebcamTrack& operator=(const WebcamTrack&) = delete;

  // Coding set-up for the camera's actual format: the encoder, the ring,
  // kVideo in the context and the resize buffer.  On failure *failText is
  // the trace text and the result 0.  Control thread, before pictures count.
  int Setup(int32_t cameraWidth, int32_t cameraHeight, double cameraFps, int32_t cameraCsp,
            const char** failText);
  // Cameras deliver black pictures first: skip until one has content.
  void SetBlankCounter(int32_t n) { blank_ = n; }

  // The picture callback's body.  Camera thread.
  void OnPicture(const uint8_t* picture, int32_t bytes);

  // Starts and ends the webcam thread; it also ends by itself when the
  // recording stops.  Control threads.
  bool StartThread();
  // Waits up to timeoutMs for the thread to end by itself; true when it did.
  bool WaitThread(uint32_t timeoutMs);
  void StopThread();

  int32_t frameSize() const { return frameSize_; }
  int32_t taken() const { return taken_.load(); }
  int32_t failures() const { return failures_; }

 private:
  struct SlotHead {
    int32_t keyTimeMs;
    int32_t timeMs;
    int32_t length;
  };
  void Run();
  // False when kVideo has no room (the track ends; error 5 noted in the
  // camera part).
  bool Code(const SlotHead& head, const uint8_t* picture, int32_t keyTime);
  void DumpFailure(const uint8_t* picture, int32_t keyTime, int32_t time);

  CameraPart& camera_;
  const WriterPart& writer_;
  const RunPart& run_;
  std::unique_ptr<CXvidEncoder> encoder_;
  int32_t cameraW_ = 0, cameraH_ = 0, cameraCsp_ = 0, codingCsp_ = 0;
  int32_t codingW_ = 0, codingH_ = 0;
  int32_t frameSize_ = 0;
  std::vector<uint8_t> ring_;
  std::vector<uint8_t> resize_;
  std::vector<uint8_t> decode_;
  std::atomic<bool> ready_{false};
  std::atomic<int32_t> blank_{0};
  std::atomic<int32_t> queued_{0};
  std::atomic<int32_t> taken_{0};
  std::atomic<uint32_t> writeIndex_{0};
  uint32_t readIndex_ = 0;
  int32_t failures_ = 0;
  int32_t carriedKey_ = -1;
  plat::Event pictureQueued_{false, false};
  std::atomic<bool> stop_{false};
  plat::Event ended_{true, false};
  plat::JobThread thread_;
};

// The picture callback of the recording's capture device (context: the
// RecorderContext).  Camera thread.
int CameraPictureCB(const uint8_t* picture, int32_t bytes, void* context);
