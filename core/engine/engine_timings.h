#pragma once
// Every wait and time-out of the recording engine, in one place, so that
// tests can shorten them.  Read when a recording is set up or started;
// change them only while no recording runs.
#include <cstdint>

struct EngineTimings {
  uint32_t initWaitMs = 20000;      // EncoderInitDevice: devices and screen ready
  uint32_t startWaitMs = 12000;     // EncoderStart: the recording loop runs
  uint32_t splashWaitMs = 15000;    // the screen thread waits this long for EncoderStart
  uint32_t stopPollMs = 150;        // EncoderStop: polls for the grab thread's end ...
  uint32_t stopPolls = 400;         // ... at most this often (60 s)
  uint32_t pieceIntervalMs = 60000; // a new piece at the first key frame after this
  uint32_t passMs = 30;             // one pass of the recording loop
  uint32_t pausePassMs = 150;       // a pass while paused
  int32_t fileLagMs = 1200;         // the file lags the sound encoder by this much
  uint32_t recordFlushMs = 250;     // buffered records reach the piece at least this often
  uint32_t screenEndPollMs = 100;   // the loop's end waits for the screen thread ...
  uint32_t screenEndPolls = 31;     // ... at most this often
  uint32_t keyFramePollMs = 40;     // AddKeyFrame polls for its key frame
  uint32_t closeTrimMs = 700;       // EncoderCloseDevice after a start stops with this trim
  uint32_t deviceStallMs = 5000;    // a device silent this long while recording is lost
};

EngineTimings& TheEngineTimings();
