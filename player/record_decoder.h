#pragma once
// The record decoder: takes whole records out of the fetcher's stream
// buffer (its one queue in) and turns them into pictures and cursor moves
// for the presenter's queue and PCM for the sound output's ring (its one
// queue out, in two kinds), on its own thread, zqp-decode.  A seek decodes
// from the key frame before its target, skipping what the target no longer
// shows (SeekPlan) and starting from the nearest snapshot that its
// SnapshotMaker (zqp-ahead) made after the open.
//
// Threads: the public members are for the UI thread while no run goes,
// except those marked otherwise.  Everything a run decodes with (the screen
// image, the seek plan, the snapshot, the sound decoder, the play list's
// track files, the cursor as the decoder sees it) is zqp-decode's; the
// picture and its placement change under the presenter's lock.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"
#include "plat/base/job_thread.h"
#include "player/camera_track.h"
#include "player/interval_fetcher.h"
#include "player/media_source.h"
#include "player/play_list.h"
#include "player/playback_state.h"
#include "player/player_host.h"
#include "player/presenter.h"
#include "player/screen_decoder.h"
#include "player/seek_plan.h"
#include "player/snapshot_maker.h"
#include "player/sound_output.h"

namespace zqaudio {
struct ZqAudioBinding;
}

namespace zqplayer {

// One run of the decoder, as the engine sets it up for a seek.
struct DecodeRun {
  bool notify = false;  // the seek's end is reported to the host
  int32_t indexCount = 0;
  const PlayListSet* list = nullptr;  // the active play list, maybe inactive
  std::string uri;
  bool local = true;
  bool seekInFrozen = false;  // the target lies in a frozen segment
  // The camera track is decoded at this size for a window that shows it.
  bool camera = false;
  int32_t cameraW = 0, cameraH = 0;
};

class RecordDecoder {
 public:
  // The engine's stages and what it owns that a run reads: the header (a
  // live one's is complete once its event is set) and the index entries
  // with the sentinel behind them.
  struct Wiring {
    IntervalFetcher& fetcher;
    Presenter& presenter;
    SoundOutput& sound;
    CameraTrack& camera;
    PlaybackState& state;
    const PlayerHost& host;
    const ZQ_Header& header;
    const std::vector<zqIndex>& index;
    const std::atomic<bool>& showCursor;
    const std::atomic<bool>& realCursor;
    // Asks the host to show or hide its camera window.
    std::function<void(bool)> showCamera;
    // The remote pieces the snapshot worker reads; must outlive the decoder.
    const PieceCache& cache;
  };

  explicit RecordDecoder(Wiring w);
  ~RecordDecoder();
  RecordDecoder(const RecordDecoder&) = delete;
  RecordDecoder& operator=(const RecordDecoder&) = delete;

  // Starts a run on zqp-decode; `loop` replaces the record loop (the second
  // build's series files), with the same start and end.
  void Start(DecodeRun run, std::function<void()> loop = {});
  void Join() { thread_.Join(); }
  // A run has started and not ended (any thread).
  bool Busy() const { return thread_.Joinable() && !done_; }
  // The last run has ended (any thread).
  bool ended() const { return done_.load(); }

  // The recording's picture size at the open; the live download sets it
  // before it sets the header's event.
  void SetPictureSize(int32_t w, int32_t h) {
    frameW_ = static_cast<uint16_t>(w);
    frameH_ = static_cast<uint16_t>(h);
  }
  int32_t pictureWidth() const { return frameW_; }
  int32_t pictureHeight() const { return frameH_; }
  // Nothing of the last run's picture or cursor stays.
  void ClearPicture();
  void ForgetCursorPoint() { lastCx_ = lastCy_ = 0xFF00; }
  // Where the picture lies on the surface (any thread).
  Placement placement() const;
  bool jpegUsable() const { return jpegUsable_; }
  // The text of a missing sound component (any thread, once posted).
  const std::string& componentText() const { return componentText_; }

  // The seek snapshots' worker.
  SnapshotMaker& ahead() { return ahead_; }
  const SnapshotMaker& ahead() const { return ahead_; }

  // ---- zqp-decode: helpers a run's loop shares ----
  // Waits that end as soon as the run is stopped.
  void Nap(uint32_t ms);
  // Into the sound output's ring, waiting for room while the run goes.
  void PutPcm(const uint8_t* pcm, int32_t n);
  // Sound decoded for time t.
  void NoteAudio(int32_t t);

 private:
  // What the record loop does with the record in hand.
  enum class Take { Record, Again, Stop };

  void Run(const std::function<void()>& loop);
  void End();
  // ---- the record loop (record_decoder.cpp) ----
  void DecodeLoop();
  void BeginRun();
  Take NextRecord(std::vector<uint8_t>& rec);
  void PlanSeekLocked(int32_t piece);
  // False when the loop ends at this record; `use` false when the play list
  // composes it without showing it.
  bool MapToTimeline(uint8_t tag, const uint8_t* payload, size_t plen, int32_t& t, bool& use);
  // False when the loop ends at this record.
  bool Dispatch(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t);

  // ---- pictures and cursor (record_decoder_picture.cpp) ----
  void ComputePlacement();
  void HandleFrame(const uint8_t* p, size_t n, int32_t t);
  void HandleCursor(const uint8_t* p, size_t n, int32_t t, bool withPicture);
  void HandleCamera(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t);
  void ShowSeekedFrame();

  // ---- sound and the play list (record_decoder_sound.cpp) ----
  bool OpenSound();
  void CloseSound();
  void OpenTracks();
  void CloseTracks();
  // True when this record completes a pending seek.
  bool HandleAudio(const uint8_t* p, size_t n, int32_t t);
  bool DecodePacket(const uint8_t* p, int32_t n, std::vector<uint8_t>& pcm);
  bool ReadTrackPacket(size_t source, int32_t t, std::vector<uint8_t>& packet);
  void LeaveSegment(size_t seg);
  void FillFrozen(const FrameSegRecord& seg, int32_t from);

  IntervalFetcher& fetcher_;
  Presenter& presenter_;
  SoundOutput& sound_;
  CameraTrack& camera_;
  PlaybackState& state_;
  const PlayerHost& host_;
  const ZQ_Header& header_;
  const std::vector<zqIndex>& index_;
  const std::atomic<bool>& showCursor_;
  const std::atomic<bool>& realCursor_;
  const std::function<void(bool)> showCamera_;

  // Bound once, on the UI thread, so that its missing-component message has
  // a thread that may show it.
  zqcore::JpegComponent jpeg_;
  bool jpegUsable_ = false;
  std::string componentText_;

  // The run's settings (set while no run goes).
  DecodeRun run_;
  std::atomic<bool> done_{false};

  // ---- zqp-decode's ----
  uint16_t frameW_ = 0, frameH_ = 0;
  ScreenDecoder screen_;
  Placement place_;  // under the presenter's lock
  // The blocks a seek need not decode, and whether the record in hand is
  // one of them.
  SeekPlan seekPlan_;
  bool skipCompose_ = false;
  size_t seekRecord_ = 0;
  // The snapshot a seek starts from, unpacked, and its record count (0 none).
  std::vector<uint8_t> snapImage_;
  size_t snapStart_ = 0;
  // The cursor as the decoder last placed it.
  int32_t placeholderPic_ = -1;
  int32_t decCursorPic_ = -1;
  int32_t lastCx_ = 0xFF00, lastCy_ = 0xFF00;
  int32_t lastComposedTime_ = 0;
  int32_t lastAudioTime_ = -1;
  bool seekHasCamera_ = false;
  bool cam_ = false;   // the run decodes the camera track
  bool list_ = false;  // the run follows an active play list
  size_t curSeg_ = 0;  // its frame segment
  int counter_ = 0;    // records since the last back-pressure nap
  // A seek in a file plans its blocks once its key frame's piece is in.
  int32_t seekPiece_ = 0;
  bool planned_ = true;
  // The sound decoder.
  void* opus_ = nullptr;
  std::unique_ptr<zqaudio::ZqAudioBinding> audioLib_;
  // The play list's sources, read again for their sound.
  std::vector<FILE*> trackFiles_;
  std::vector<int64_t> trackPos_;

  // Declared last: the workers stop before the members above go.
  SnapshotMaker ahead_;
  plat::JobThread thread_;
};

}  // namespace zqplayer
