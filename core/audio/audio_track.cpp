#include "audio_track.h"

#include <fcntl.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "core/audio/vorbis_coder.h"
#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/format/media_format.h"
#include "core/writer/file_handle.h"
#include "core/writer/stream_buffer.h"
#include "plat/base/job_thread.h"
#include "plat/base/sync.h"

namespace {

struct TrackState {
  std::mutex control;  // the control calls among themselves
  FileHandle file;
  uint64_t writePos = 0;
  AudioTrackHeader header{};
  std::unique_ptr<CSyncBuffer> kWav;
  std::unique_ptr<VorbisCOder> encoder;
  uint32_t timeMs = 0;
  std::atomic<int> trackRecording{0};
  std::atomic<int> callbacksInside{0};  // device callbacks inside WriteTrackPcm
  std::atomic<int> trackThreadRunning{0};
  plat::Event dataReady{false, false};  // auto-reset: the callback stored a block
  plat::JobThread thread;
  FaultSlot fault;  // the thread's failures; the track's exports raise them
  // A track still recording at exit, or a thread that ended by itself and
  // was never collected, is ended and joined here.
  ~TrackState() {
    trackThreadRunning = 0;
    dataReady.Set();
    thread.Join();
  }
};

TrackState& Track() {
  static TrackState t;
  return t;
}

// Encodes what kWav holds and appends the records; false on a write failure.
bool EncodeAndWrite(TrackState& t) {
  if (!t.encoder || !t.kWav) return true;
  t.encoder->Encode(*t.kWav, t.timeMs, nullptr);
  CStreamBuffer* q = t.encoder->stream();
  if (!q) return true;
  for (;;) {
    uint8_t* item = nullptr;
    const size_t n = q->Peek(&item, zq::kRecordHeadSize);
    if (n == 0) return true;
    if (!t.file.WriteAt(item, n, t.writePos)) {
      q->Consume(item, n);
      return false;
    }
    t.writePos += n;
    q->Consume(item, n);
  }
}

void EncodeLoop() {
  TrackState& t = Track();
  while (t.trackThreadRunning) {
    // Waits for the callback's next block instead of spinning.
    t.dataReady.Wait(100);
    if (!EncodeAndWrite(t)) {
      t.fault.Note(ENCODER_FILE_ERROR);
      break;
    }
  }
  if (!EncodeAndWrite(t)) t.fault.Note(ENCODER_FILE_ERROR);
}

void EncodeThread() {
  if (!zqcore::NoThrow("doAudioEcode", true, [] {
        EncodeLoop();
        return true;
      }))
    Track().fault.Note(ENCODER_SOUND_ENCODE);
  TrackState& t = Track();
  t.header.durationMs = t.timeMs;
}

void StopLocked(TrackState& t) {
  t.trackRecording = 0;
  // A callback that saw the track recording finishes its write before the
  // ring may go; later ones see it stopped.
  while (t.callbacksInside.load() > 0) std::this_thread::yield();
  if (t.trackThreadRunning.exchange(0)) {
    t.dataReady.Set();
    t.thread.Join();
  } else {
    t.thread.Join();  // ended by itself after a write failure
  }
  // The track's exports come through here: what the thread and the encoder
  // noted becomes the recorder's code.
  if (const int code = t.fault.Take()) SetErrorCode(code);
  if (t.encoder)
    if (const int code = t.encoder->faults().Take()) SetErrorCode(code);
}

void FinishLocked(TrackState& t) {
  StopLocked(t);
  if (t.file.IsOpen()) {
    bool ok = t.file.WriteAt(zq::kEofDelimiter, zq::kEofDelimiterSize, t.writePos);
    t.header.endOfData = static_cast<uint32_t>(t.writePos + zq::kEofDelimiterSize);
    ok = ok && t.file.WriteAt(&t.header, sizeof t.header, 0);
    ok = ok && t.file.Sync();
    ok = t.file.Close() && ok;
    if (!ok) {
      TraceMessage("FinishAudioTrack: write failed");
      SetErrorCode(ENCODER_FILE_ERROR);
    }
  }
  t.encoder.reset();
  t.kWav.reset();
}

}  // namespace

int OpenAudioTrack(const char* path, int32_t kbps) {
  TrackState& t = Track();
  std::lock_guard lock(t.control);
  // A track left open is finished, so its file stays valid and nothing leaks.
  FinishLocked(t);
  if (!path || !*path) return -1;
  t.file = FileHandle::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (!t.file.IsOpen()) return -1;
  t.header = AudioTrackHeader{};
  t.header.version = zq::kAudioTrackVersion;
  t.timeMs = 0;
  if (!t.file.WriteAt(&t.header, sizeof t.header, 0)) {
    t.file.Close();
    return -1;
  }
  t.writePos = zq::kAudioTrackHeaderSize;
  t.kWav = std::make_unique<CSyncBuffer>(syncblocks::kPcmBlock, syncblocks::kAudioTrack);
  if (!t.kWav->InitInstance()) {
    TraceMessage("g_kWav->InitInstance() failed");
    SetErrorCode(ENCODER_INIT_FAILED);
    t.kWav.reset();
    return -2;
  }
  t.encoder = std::make_unique<VorbisCOder>();
  if (!t.encoder->Init(zq::kSampleRate, kbps, 1, t.kWav.get())) t.encoder.reset();
  return 0;
}

int WriteTrackPcm(const uint8_t* pcm, int32_t bytes) {
  TrackState& t = Track();
  if (!pcm || bytes <= 0) return 0;
  t.callbacksInside.fetch_add(1);
  int ok = 0;
  if (t.trackRecording.load() && t.kWav) {
    ok = t.kWav->Write(pcm, static_cast<uint32_t>(bytes));
    t.dataReady.Set();
  }
  t.callbacksInside.fetch_sub(1);
  return ok;
}

bool TrackRecording() { return Track().trackRecording != 0; }

void FinishAudioTrack() {
  TrackState& t = Track();
  std::lock_guard lock(t.control);
  FinishLocked(t);
}

extern "C" int32_t StartRecordAudio() {
  TrackState& t = Track();
  std::lock_guard lock(t.control);
  if (t.trackThreadRunning) return 1;
  t.thread.Join();
  t.trackRecording = 1;
  t.trackThreadRunning = 1;
  TraceMessage("doAudioEcode thread open");
  if (!t.thread.Start("zqAudioTrack", EncodeThread)) {
    t.trackRecording = 0;
    t.trackThreadRunning = 0;
    return 0;
  }
  return 1;
}

extern "C" int32_t StopRecordAudio() {
  TrackState& t = Track();
  std::lock_guard lock(t.control);
  StopLocked(t);
  return 1;
}
