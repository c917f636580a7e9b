#pragma once
// The screen thread's work on one picture: the key-frame decision, the
// difference step, coding and queueing in kScreen.  Above 10 frames per
// second the coding moves to a compress thread that takes one block at a
// time through a hand-off slot.
//
// Threads: every method runs on the screen thread; the compress thread is
// started and stopped here and touches only the slot, the pack buffer and
// the atomic counters of the context.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/screen/block_coder.h"
#include "core/screen/frame_diff.h"
#include "core/screen/key_frame_rules.h"
#include "core/screen/screen_grabber.h"
#include "core/writer/stream_items.h"
#include "plat/base/job_thread.h"
#include "plat/base/large_buffer.h"
#include "plat/base/sync.h"

namespace screen {

// Room kScreen must have before a pass grabs.
inline constexpr size_t kPassRoom = 3072000;
inline constexpr uint32_t kItemHeadSize = sizeof(ScreenItemHead);

enum class StepResult { NoChange, NoRoom, Block, KeyFrame, Skipped };

class ScreenCoder {
 public:
  // The screen part is the coder's; it stamps the camera's key time and the
  // pending title (titles may be null).  setError receives the recorder error
  // codes (8 a lost block).
  ScreenCoder(ScreenPart& screen, CameraPart& camera, TitlePool* titles, RecorderGlobals& globals,
              ScreenGrabber& grabber, zqcore::JpegComponent* jpeg, std::function<void(int)> setError);
  ~ScreenCoder();
  ScreenCoder(const ScreenCoder&) = delete;
  ScreenCoder& operator=(const ScreenCoder&) = delete;

  // Allocates the frame buffers (white in white-frame mode) and, with
  // useCompressThread, the slot.  False when memory is short.
  bool Init(bool useCompressThread);
  void StartCompressThread();
  // Ends the compress thread (waits up to 5000 ms for the block in hand).
  void StopCompressThread();

  // The picture the next grab fills.
  uint8_t* current() { return cur_; }
  const uint8_t* reference() const { return ref_; }

  // A title seen in the foreground becomes pending; the next frame takes it.
  void NoteTitle(const std::u16string& title);

  // The first picture of a recording: a key frame asked for (0x60) at time t.
  void FirstKeyFrame(int32_t t, int16_t cursorX, int16_t cursorY);
  // The difference step for the picture in current() at media time h.
  StepResult DiffStep(int32_t h, int16_t cursorX, int16_t cursorY);
  // The difference step against the screen itself: only `part` is compared
  // (the rest of the area is known unchanged) and only the changed pixels
  // are copied into the reference.  A key frame due asks for the whole area.
  StepResult DiffStepPart(int32_t h, int16_t cursorX, int16_t cursorY, const CapturedPart& part);
  // Whether the next step writes a key frame before any comparison (its
  // part must then be the whole area).
  bool KeyFrameDue() const;
  // A pass that knows the screen did not change and grabbed nothing.
  StepResult Unchanged(int32_t h);
  // Drawing mode: a square of sw x sh pixels whose bottom-left pixel is at
  // column x, row y of the picture (bottom-up rows), grabbed into square.
  StepResult DrawStep(int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh,
                      const uint8_t* square);

  bool compressThreadRunning() const { return compressThread_.Joinable(); }

 private:
  struct SlotBlock {
    BlockRect rect;
    int32_t timeMs = 0;
    uint8_t itemFlags = 0;
    bool key = false;
    int16_t cursorX = 0, cursorY = 0;
  };

  void WriteKeyFrame(const uint8_t* picture, int32_t time, uint8_t itemFlags, int16_t cursorX,
                     int16_t cursorY);
  KeyFrameState KeyState() const;
  void NoteTimeWithoutBlock(int32_t h);
  // Emits a block of `picture` (full picture of the area); scratch takes the
  // packed rows when the block is narrower than the picture.
  void Emit(const uint8_t* picture, uint8_t* scratch, const SlotBlock& b);
  void CodeAndQueue(const uint8_t* packed, const SlotBlock& b);
  void StampTitle(int32_t time);
  void CompressLoop();
  bool QueueHasRoom(size_t bytes) const;

  ScreenPart& screen_;
  CameraPart& camera_;
  TitlePool* titles_;
  RecorderGlobals& g_;
  ScreenGrabber& grabber_;
  std::function<void(int)> setError_;
  BlockCoder coder_;
  const int bpp_;
  const int pixelBytes_;
  int32_t width_ = 0, height_ = 0;

  plat::LargeBuffer bufA_, bufB_;
  uint8_t* ref_ = nullptr;
  uint8_t* cur_ = nullptr;
  plat::LargeBuffer pack_;   // item head + coded bytes

  // A block was lost: the next picture must be a key frame.
  std::atomic<bool> forceKey_{false};

  std::optional<std::u16string> pendingTitle_;
  std::u16string lastTitle_;

  // Compress thread hand-off.
  bool useSlot_ = false;
  plat::LargeBuffer slotPixels_;
  SlotBlock slot_;
  plat::Event blockReady_{false, false};
  plat::Event slotFree_{true, true};
  plat::Event compressDone_{true, false};
  std::atomic<bool> compressRun_{false};
  plat::JobThread compressThread_;
};

}  // namespace screen
