#pragma once
// The one process-wide recording state block, in parts by owner, and the
// recorder-wide error code.
//
// Only one recording exists at a time.  EncoderSetFilename resets the block
// to its default values at the start of every recording setup
// (ResetRecorderContext), so every field carries its default in its
// declaration.  Fields polled by other threads are std::atomic; the rest are
// written by one thread before the others start.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/core_results.h"
#include "core/engine/fault_slot.h"
#include "core/format/media_format.h"
#include "core/writer/cursor_picture_pool.h"
#include "core/writer/stream_buffer.h"
#include "core/writer/title_pool.h"
#include "plat/base/sync.h"

class CFileStore;
class SystemSoundComponent;

// Capture rectangle in screen pixels; right and bottom inclusive.
struct CaptureRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

// The default recording parameters ("Opus" 32 kbps 32000 Hz mono, 64 ms and
// 4096 bytes per record, "XViD" 96 kbps, no camera size, 15 fps, no preview).
RecorderCodecBlock DefaultCodecBlock();

// Times and the file: the multiplexer's and the file store's.
struct WriterPart {
  uint32_t startTimeMs = 0;                 // 0, or the duration of the file continued
  std::atomic<int32_t> timeOffsetMs{0};     // elapsed minus media time
  uint32_t nextPieceTimeMs = 0;
  uint32_t pieceIntervalMs = 60000;         // a new piece at the first key frame after this
  uint32_t startTick = 0;                   // tick count at EncoderInitDevice
  uint32_t startDelayMs = 0;

  ZQ_Header header{};                       // in-memory header of the current piece
  std::vector<zqIndex> headerOverflow;      // its index entries 201..n
  RecorderCodecBlock codecBlock = DefaultCodecBlock();
  uint64_t outputOffset = zq::kHeaderSize;  // where the next record lands in the target
  std::string mediaPath;
  std::string folderPath;
  std::string tempFolder;                   // mediaPath + "._tmp/"
  std::string inteIndexPath;
  std::string currentPiecePath;
  std::unique_ptr<CFileStore> fileStore;
  std::unique_ptr<TitlePool> titlePool;     // titles on their way to the index-points file
  FaultSlot fault;

  WriterPart();
  ~WriterPart();
};

// The screen picture, its queue and the key-frame counters the screen
// coder and the multiplexer share.
struct ScreenPart {
  uint16_t bitsPerPixel = 0;                // the capture picture, as the grabber sees it
  uint16_t width = 0;
  uint16_t height = 0;
  CaptureRect captureRect;                  // all zero: the whole monitor
  uint16_t screenWidthAtStart = 0;
  uint16_t screenHeightAtStart = 0;
  int32_t frameRate = 10;
  std::atomic<int32_t> frameInterval{100};  // ms between grabs, steered by the multiplexer
  std::atomic<uint32_t> jpegFramesSinceKey{0};
  std::atomic<uint32_t> frameBytesSinceKey{0};  // bytes of screen items since the key frame
  std::atomic<uint32_t> otherBytesSinceKey{0};  // non-screen bytes written since the key frame
  std::atomic<int32_t> newestFrameTimeMs{0};
  std::atomic<int32_t> lastKeyTimeWritten{0};
  std::unique_ptr<CStreamBuffer> kScreen;
  std::atomic<int32_t> screenThreadAlive{0};
  std::atomic<int32_t> drawingMode{0};
  int32_t captureLayered = 0;
  FaultSlot fault;
};

// Microphone and system sound, their rings and the drift counters.
struct SoundPart {
  std::unique_ptr<CSyncBuffer> kWave;
  std::unique_ptr<CSyncBuffer> kSysWave;
  int32_t systemAudioEnabled = 0;
  std::unique_ptr<SystemSoundComponent> systemSound;  // libDunwick's object, when on
  int32_t volumeMeterWindow = -1;           // plat window id, negative: none
  std::atomic<int32_t> levelByteCounter{0};
  std::atomic<int64_t> waveBytesWritten{0};
  std::atomic<int32_t> driftDirection{0};   // 1 too much sound, -1 too little
  std::atomic<int64_t> audioDropBytes{0};
  std::atomic<int64_t> audioDupBytes{0};
  int32_t stopTrimMs = 0;
  FaultSlot fault;

  SoundPart();
  ~SoundPart();
};

struct CameraPart {
  int32_t cameraEnabled = 0;
  uint8_t cameraSizeCode = 0;               // 1, 2 or 4
  std::atomic<int32_t> cameraKeyTimeMs{-1};  // screen key frame the camera must match; -1 none
  std::unique_ptr<CStreamBuffer> kVideo;
  std::atomic<int32_t> webcamThreadAlive{0};
  std::atomic<int32_t> dropCameraDeltas{0};
  FaultSlot fault;
};

struct CursorPart {
  std::unique_ptr<CStreamBuffer> kCursor;
  std::unique_ptr<CursorPicturePool> cursorPictures;
};

// Whether the recording runs, and the events its threads meet at.
struct RunPart {
  // manual reset, made by EncoderInitDevice
  std::unique_ptr<plat::Event> hGrabEvent;
  std::unique_ptr<plat::Event> hDeviceEvent;
  std::unique_ptr<plat::Event> hScreenEvent;
  std::unique_ptr<plat::Event> hSplashEvent;
  std::unique_ptr<plat::Event> hStartedEvent;

  std::atomic<int32_t> started{0};
  std::atomic<int32_t> paused{0};
  std::atomic<int32_t> working{0};
  std::atomic<int32_t> closeRequested{0};
  std::atomic<int32_t> deviceMode{0};       // what the device open gave (<= 0 none)
};

// One recording's state by owner; each component is handed its part.
struct RecorderContext {
  WriterPart writer;
  ScreenPart screen;
  SoundPart sound;
  CameraPart camera;
  CursorPart cursor;
  RunPart run;

  RecorderContext();
  ~RecorderContext();
  RecorderContext(const RecorderContext&) = delete;
  RecorderContext& operator=(const RecorderContext&) = delete;
};

// Process-wide state kept across recordings (not reset by EncoderSetFilename).
struct RecorderGlobals {
  std::string audioDeviceName;              // "" none chosen; at most 80 characters
  std::string videoDeviceName;
  int32_t webcamChosen = 0;
  std::atomic<int32_t> recorderErrorCode{0};
  std::atomic<int32_t> addKeyFrameBusy{0};
  std::atomic<int32_t> keyFrameRequest{0};
  std::atomic<int32_t> keyFrameResult{0};
  std::atomic<int32_t> lastKeyFrameTime{0};
  std::atomic<int32_t> whiteFrameMode{0};
  std::atomic<int32_t> driftCorrectionEnabled{1};
  // Sound path: CDumpAudio keeps time by the tick clock; a drift correction
  // runs or is being checked; totals traced at the end of a recording.
  std::atomic<int32_t> tickTimedAudio{0};
  std::atomic<int32_t> audioAdjusting{0};
  std::atomic<int64_t> audioDeliveredBytes{0};
  std::atomic<int64_t> audioWrittenBytes{0};
};

RecorderContext& TheRecorder();
RecorderGlobals& TheRecorderGlobals();

// Back to the defaults; only while no recording thread runs.
void ResetRecorderContext();

// Raises what the parts noted into the recorder-wide code (the grab thread's
// and the exports' call).
void RaisePartFaults(RecorderContext& ctx);

// Stores the recorder-wide error code; 0 clears it.  The last code wins,
// except that a file failure (3) stays until the code is cleared: it tells
// the recorder to keep the pieces, and a later code must not hide it.
void SetErrorCode(int code);
int RecorderErrorCode();
