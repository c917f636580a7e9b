#pragma once
// The camera track of a recording: VIDEO and VIDEX records decoded with the
// advanced-edit library's MPEG-4 decoder, scaled to the camera picture size,
// queued by time for the presentation thread, which moves each due frame
// into the camera window's picture.
//
// Threads: Begin, Decode, Push, ShowNow, QueueFull and Restart are the
// decode thread's; Step is the presentation thread's; Clear runs while
// neither runs; CopyPicture and HasPicture may be called from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CXvidDecoder;

namespace zqplayer {

inline constexpr int32_t kCameraSlots = 210;

class CameraTrack {
 public:
  CameraTrack();
  ~CameraTrack();
  CameraTrack(const CameraTrack&) = delete;
  CameraTrack& operator=(const CameraTrack&) = delete;

  // False when the decoder could not be made: the camera track is not shown.
  bool usable() const { return decoder_ != nullptr; }

  // A new run for pictures of w x h: the queue made anew, the stream waits
  // for a VIDEO record.  False for a size that is not a camera picture.
  bool Begin(int32_t w, int32_t h);
  // The next record must be a VIDEO record again (a new stream).
  void Restart() { needKey_ = true; }
  // Decodes one record's data; true when a picture came out (then held
  // until Push or ShowNow).  VIDEX records before a VIDEO are skipped.
  bool Decode(bool isVideo, const uint8_t* data, size_t n);
  // The decoded picture into the queue at time t; false when it is full.
  bool Push(int32_t t);
  // The decoded picture straight into the window's picture (a seek).
  void ShowNow(int32_t t);
  bool QueueFull() const { return (write_.load() + 1) % kCameraSlots == read_.load(); }

  // Moves every frame due by now into the picture; true in moved when one
  // was.  The next frame's time, or 2147483647 when none is queued.
  int32_t Step(int32_t now, bool& moved);
  void Clear();

  // The window's picture: w x h B, G, R pixels, bottom row first.
  bool CopyPicture(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const;
  bool HasPicture() const;

 private:
  struct Slot {
    int32_t time = 0;
    std::vector<uint8_t> pixels;
  };

  std::unique_ptr<CXvidDecoder> decoder_;
  int32_t w_ = 0, h_ = 0;
  bool needKey_ = true;
  std::vector<uint8_t> raw_, tmp_, scaled_;
  std::vector<Slot> slots_;
  std::atomic<int32_t> read_{0}, write_{0};

  mutable std::mutex pictureLock_;  // the camera-frame lock
  std::vector<uint8_t> picture_;
  int32_t picW_ = 0, picH_ = 0;
  bool hasPicture_ = false;
};

}  // namespace zqplayer
