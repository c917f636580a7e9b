#include "core/devices/webcam_track.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/audio/audio_callback.h"
#include "core/core_trace.h"
#include "core/devices/capture_formats.h"
#include "core/devices/video_resize.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "core/picture/jpeg_memory.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"

namespace {
constexpr int32_t kSlotHead = 12;
constexpr int32_t kMaxKeyInterval = 89999999;
}  // namespace

WebcamTrack::WebcamTrack(CameraPart& camera, const WriterPart& writer, const RunPart& run)
    : camera_(camera), writer_(writer), run_(run) {}

WebcamTrack::~WebcamTrack() { StopThread(); }

int WebcamTrack::Setup(int32_t cameraWidth, int32_t cameraHeight, double cameraFps, int32_t cameraCsp,
                       const char** failText) {
  const char* dummy = nullptr;
  const char*& fail = failText ? *failText : dummy;
  const RecorderCodecBlock& codec = writer_.codecBlock;
  cameraW_ = cameraWidth;
  cameraH_ = cameraHeight;
  cameraCsp_ = cameraCsp;
  codingCsp_ = cameraCsp == csp::kJpeg ? csp::kBgr : cameraCsp;
  codingW_ = codec.cameraWidth;
  codingH_ = codec.cameraHeight;
  TraceMessage("xvid vWidth=%d vHeight=%d vFrameRate=%.1lf", codingW_, codingH_, cameraFps);
  encoder_ = std::make_unique<CXvidEncoder>(codingW_, codingH_, cameraFps, int32_t{codec.cameraKbps} * 1000,
                                            kMaxKeyInterval, codingCsp_);
  if (!encoder_->Initialize()) {
    fail = "InitVideoEncoder(): pXvid->Initialize() FAIL";
    encoder_.reset();
    return 0;
  }
  camera_.cameraSizeCode = codingW_ == 240 ? zq::kCamera240 : codingW_ == 320 ? zq::kCamera320 : zq::kCamera160;
  // Ring slots hold the camera's own pictures.
  frameSize_ = static_cast<int32_t>(RawPictureBytes(codingCsp_, cameraW_, cameraH_));
  TraceMessage("InitVideoEncoder(): csp=%d size=%d m_nVideoX=%d m_nVideoY=%d", cameraCsp_, frameSize_, cameraW_,
               cameraH_);
  if (frameSize_ <= 0) return 1;  // no camera pictures
  ring_.assign(static_cast<size_t>(kRingSlots) * (kSlotHead + frameSize_), 0);
  queued_ = 0;
  writeIndex_ = 0;
  readIndex_ = 0;
  taken_ = static_cast<int32_t>(writer_.startTimeMs / 100);
  camera_.kVideo = std::make_unique<CRecordStreamBuffer>(
      streamcap::Camera(codingW_, codingH_, std::max(1, static_cast<int>(cameraFps))));
  if (!camera_.kVideo->InitInstance()) {
    fail = "InitVideoEncoder(): me->kVideo->InitInstance() failed!";
    camera_.kVideo.reset();
    return 0;
  }
  if (codingCsp_ == csp::kBgr)
    resize_.assign(static_cast<size_t>(codingW_) * codingH_ * 3 + 16, 0);
  else if (cameraW_ != codingW_ || cameraH_ != codingH_)
    resize_.assign(static_cast<size_t>(codingW_) * codingH_ * 2 + 16, 0);
  if (cameraCsp_ == csp::kJpeg) decode_.assign(static_cast<size_t>(frameSize_) + 16, 0);
  ready_.store(true, std::memory_order_release);
  return 1;
}

void WebcamTrack::OnPicture(const uint8_t* picture, int32_t bytes) {
  if (!ready_.load(std::memory_order_acquire) || !picture || bytes <= 0) return;
  if (blank_ > 0) {
    const int32_t words = std::min(bytes, blank_.load()) / 4;
    int32_t nonZero = 0;
    for (int32_t i = 0; i < words && nonZero <= kBlankWords; ++i) {
      uint32_t w;
      std::memcpy(&w, picture + static_cast<size_t>(i) * 4, 4);
      nonZero += w != 0;
    }
    if (nonZero <= kBlankWords) return;
    blank_ = 0;
  }
  if (!run_.started || run_.paused || queued_ >= kRingSlots) return;
  // A raw picture must be whole; a JPEG must fit a slot.
  if (cameraCsp_ == csp::kJpeg ? bytes > frameSize_ : bytes < frameSize_) return;
  const int32_t vts = RecordingMediaTimeMs(writer_);
  if (taken_ > vts / kMinPictureGapMs) {
    TraceMessage("Video too hurry: count=%d vts=%d", taken_.load(), vts);
    return;
  }
  const uint32_t index = writeIndex_.load() % kRingSlots;
  uint8_t* slot = ring_.data() + static_cast<size_t>(index) * (kSlotHead + frameSize_);
  const SlotHead head{camera_.cameraKeyTimeMs.exchange(-1), vts, std::min(bytes, frameSize_)};
  std::memcpy(slot, &head, sizeof head);
  std::memcpy(slot + kSlotHead, picture, static_cast<size_t>(head.length));
  writeIndex_ = writeIndex_ + 1;
  ++taken_;
  queued_.fetch_add(1, std::memory_order_release);
  pictureQueued_.Set();
}

bool WebcamTrack::StartThread() {
  if (thread_.Joinable() || frameSize_ <= 0) return false;
  stop_ = false;
  ended_.Reset();
  camera_.webcamThreadAlive = 1;
  const bool started = thread_.Start(
      "webcam", [this] { Run(); }, [] { TraceMessage("webcam thread failed"); },
      [this] {
        camera_.webcamThreadAlive = 0;
        ended_.Set();
      });
  if (!started) {
    camera_.webcamThreadAlive = 0;
    ended_.Set();
  }
  return started;
}

bool WebcamTrack::WaitThread(uint32_t timeoutMs) { return !thread_.Joinable() || ended_.Wait(timeoutMs); }

void WebcamTrack::StopThread() {
  stop_ = true;
  pictureQueued_.Set();
  thread_.Join();
}

void WebcamTrack::Run() {
  if (run_.hGrabEvent) run_.hGrabEvent->Wait(kGrabWaitMs);
  // The recording starts a moment after the release: the screen thread's
  // first key frame comes first.
  for (uint32_t waited = 0; !run_.started && !stop_ && waited < kGrabWaitMs; waited += 10) plat::Sleep(10);
  while (run_.started && !stop_) {
    if (queued_.load(std::memory_order_acquire) <= 0) {
      pictureQueued_.Wait(100);
      continue;
    }
    const uint8_t* slot = ring_.data() + static_cast<size_t>(readIndex_ % kRingSlots) * (kSlotHead + frameSize_);
    SlotHead head;
    std::memcpy(&head, slot, sizeof head);
    int32_t keyTime = head.keyTimeMs;
    if (keyTime < 0 && carriedKey_ >= 0) keyTime = carriedKey_;
    carriedKey_ = -1;
    const uint8_t* picture = slot + kSlotHead;
    bool usable = true;
    if (cameraCsp_ == csp::kJpeg) {
      int32_t w = 0, h = 0;
      const size_t n = picture::JpegDecodeFromMemory(picture, static_cast<size_t>(head.length), decode_.data(),
                                                     decode_.size(), w, h);
      if (n == 0 || w != cameraW_ || h != cameraH_) {
        usable = false;
      } else {
        // The decoder gives R, G, B; the coder takes B, G, R.
        for (size_t i = 0; i + 2 < n; i += 3) std::swap(decode_[i], decode_[i + 2]);
        picture = decode_.data();
      }
    }
    if (usable && !resize_.empty()) {
      ResizePicture(codingCsp_, picture, cameraW_, cameraH_, resize_.data(), codingW_, codingH_);
      picture = resize_.data();
    }
    if (!usable) carriedKey_ = keyTime;  // the key request waits for a picture that decodes
    if (usable && !Code(head, picture, keyTime)) break;
    ++readIndex_;
    queued_.fetch_sub(1, std::memory_order_acq_rel);
    plat::Sleep(3);
  }
}

bool WebcamTrack::Code(const SlotHead& head, const uint8_t* picture, int32_t keyTime) {
  uint8_t* out = nullptr;
  if (camera_.kVideo->Reserve(&out, static_cast<size_t>(frameSize_)) < static_cast<size_t>(frameSize_)) {
    TraceMessage("webcam: kVideo full");
    camera_.fault.Note(ENCODER_CAMERA_OVERFLOW);
    return false;
  }
  bool isKey = false;
  const int n = encoder_->Encode(picture, out + zq::kRecordHeadSize,
                                 frameSize_ - static_cast<int32_t>(zq::kRecordHeadSize), keyTime >= 0, &isKey);
  if (n <= 0) {
    if (failures_ < kDumpedFailures) DumpFailure(picture, keyTime, head.timeMs);
    ++failures_;
    carriedKey_ = keyTime;
    return true;
  }
  const RecordHead rh{isKey ? VIDEO : VIDEX, static_cast<uint32_t>(n) + zq::kRecordHeadSize,
                      static_cast<uint32_t>(keyTime >= 0 ? keyTime : head.timeMs)};
  std::memcpy(out, &rh, sizeof rh);
  camera_.kVideo->Commit(out, rh.length);
  failures_ = 0;
  return true;
}

void WebcamTrack::DumpFailure(const uint8_t* picture, int32_t keyTime, int32_t time) {
  const std::string folder = plat::PathJoin(writer_.folderPath, "VErrLog");
  mkdir(folder.c_str(), 0755);
  char name[48];
  std::snprintf(name, sizeof name, "%c.%d.fr", keyTime >= 0 ? 'I' : 'P', keyTime >= 0 ? keyTime : time);
  const std::string path = plat::PathJoin(folder, name);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const size_t bytes = RawPictureBytes(codingCsp_, codingW_, codingH_);
  const bool ok = std::fwrite(picture, 1, bytes, f) == bytes;
  if (std::fclose(f) != 0 || !ok) TraceMessage("write %s failed", path.c_str());
}
