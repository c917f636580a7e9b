#pragma once
// Puts the recording's streams into the media file in time order.
//
// The sound is the clock: before each AUDIO record every screen item, cursor
// node and camera record whose time has been reached is written, smallest
// time first (a screen item wins a tie with a cursor node, a camera record
// wins only when strictly earlier).  Key frames get their index entry and a
// piece switch; after a key frame other than the first, the cursor picture
// is sent again in slot 0; camera deltas that would refer to pictures
// before a key frame are dropped; titles stamped with a frame's time go to
// the index-points file.  Record times in the file never decrease: a key
// frame keeps its own time (the index and AddKeyFrame name it), unless it
// arrives after later records were written; then it is written at the
// file's end with its index entry at that time (an index lookup takes the
// first entry at or after a time), and the sound goes on behind it.  Runs
// on the recording loop's thread only.
#include <climits>
#include <cstdint>
#include <string>

#include "core/writer/record_sink.h"

class CStreamBuffer;
struct RecorderContext;
struct WriterPart;
struct ScreenPart;
struct CameraPart;
struct CursorPart;

// The parts the multiplexer reads and steers: the writer's times, offset,
// titles and index-points file; the screen's picture format, frame interval
// and byte count; the camera's size code and delta drop; the cursor pictures.
struct MuxParts {
  MuxParts(RecorderContext& ctx);  // the parts of one recording
  WriterPart& writer;
  ScreenPart& screen;
  CameraPart& camera;
  const CursorPart& cursor;
};

struct MuxQueues {
  CStreamBuffer* audio = nullptr;   // finished AUDIO records
  CStreamBuffer* screen = nullptr;  // screen items (kScreen)
  CStreamBuffer* cursor = nullptr;  // CURSOR_NODE items (kCursor)
  CStreamBuffer* video = nullptr;   // VIDEO / VIDEX records (kVideo); null without camera
};

struct MuxResult {
  bool lag = false;                 // the screen queue lags more than 3000 ms
  int32_t oldestScreenTimeMs = 0;   // oldest screen item seen (newestFrameTimeMs when none)
  bool keyFrameRetimed = false;     // a key frame older than the file's end went in at its end
};

class RecordMultiplexer {
 public:
  RecordMultiplexer(MuxParts parts, MuxQueues queues, RecordSink& sink);

  // Writes AUDIO records while ats < soundLimit, each after the items due
  // before it; pictures, cursor nodes and camera records later than
  // pictureLimit stay queued (the last key frame is never held back by the
  // caller's limit).
  MuxResult Run(int32_t soundLimit, int32_t pictureLimit = INT32_MAX);

  int32_t ats() const { return ats_; }
  int32_t lastWrittenTime() const { return lastWrittenTime_; }

 private:
  enum class Kind { None, Cursor, Screen, Camera };
  struct Candidate {
    Kind kind = Kind::None;
    uint8_t* item = nullptr;
    size_t size = 0;
    int32_t time = 0;       // the time it is written with
    int32_t queuedTime = 0; // the time it was queued with
    bool retimedKey = false;  // a key frame moved to the file's end
  };

  Candidate NextCursor(int32_t pictureLimit);
  Candidate NextScreen(int32_t pictureLimit);
  Candidate NextCamera(int32_t pictureLimit);
  void WriteCursor(const Candidate& c);
  void WriteScreen(const Candidate& c);
  bool WriteCamera(const Candidate& c);  // false when dropped
  void WriteFullCursorPic(int32_t time, int16_t x, int16_t y, uint16_t slot, int poolIndex);
  void AppendTitles(int32_t time);
  // Writes bytes and advances the output offset; `other` counts them as
  // non-screen bytes since the key frame.
  void Emit(const void* data, uint32_t length, bool other);

  MuxParts parts_;
  MuxQueues q_;
  RecordSink& sink_;

  int32_t ats_;
  int32_t lastWrittenTime_;
  int32_t fileTime_;  // largest record time in the file
  int32_t oldestScreenSeen_ = 0;
  bool sawScreen_ = false;
  bool resendCursorPicture_ = false;
  bool keyRetimed_ = false;  // traced once

  // Cursor pictures sent since the last key frame: slot -> pool index.
  int dictionary_[100] = {};
  int dictionaryCount_ = 0;
  int16_t lastCursorX_ = 0;
  int16_t lastCursorY_ = 0;
  int lastCursorPicture_ = 0;
};
