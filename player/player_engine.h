#pragma once
// The player control's engine: the open, the seeks, the state and the
// wiring of the playback's stages (IntervalFetcher, RecordDecoder,
// Presenter with its PresentationClock, SoundOutput).  The control's COM
// members and window wrap it; they run on the host's UI thread.
//
// Threads: the public methods are for the UI thread, except the accessors
// marked "any thread".  Workers never call the host directly: they post the
// private messages of player_types.h to the host window; the host's handler
// calls OnErrorMessage and fires the events.  The presentation thread calls
// PlayerHost::invalidate after it has drawn.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/format/media_format.h"
#include "plat/audio/audio.h"
#include "plat/base/job_thread.h"
#include "plat/base/sync.h"
#include "plat/msg/msg.h"
#include "player/camera_track.h"
#include "player/interval_fetcher.h"
#include "player/media_source.h"
#include "player/play_list.h"
#include "player/playback_state.h"
#include "player/player_host.h"
#include "player/player_types.h"
#include "player/presentation_clock.h"
#include "player/presenter.h"
#include "player/record_decoder.h"
#include "player/sound_output.h"

namespace zqplayer {

class PlayerEngine {
 public:
  explicit PlayerEngine(PlayerHost host);
  ~PlayerEngine();
  PlayerEngine(const PlayerEngine&) = delete;
  PlayerEngine& operator=(const PlayerEngine&) = delete;

  // ---- open, play, stop (UI thread) ----
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& fileName() const { return fileName_; }
  int32_t InitFile(bool forceAbsolute);
  int32_t SetFile(const std::string& name);  // InitFile with the name as given
  int32_t doPlay();
  int32_t doSetPos(int32_t t, bool wait, bool notify);
  int32_t SetPos2(int32_t t);
  int32_t SetPos(int32_t t);
  int32_t Play();
  int32_t StopPlayback();
  int32_t PausePlayback();
  int32_t ResumePlayback();
  int32_t SetPlaybackSpeed(double factor);
  int32_t GotoNextFrame();
  int32_t GotoPrevFrame();
  void Terminator();
  // sources joined by '?'; counts as the caller gives them (the text decides).
  int32_t SetPlayList(const std::string& sources, int32_t sourceCount, const AudioSegRecord* audio,
                      int32_t audioCount, const FrameSegRecord* frames, int32_t frameCount);
  int32_t RefreshPlayList();
  // The second build's play list: series files joined by '?', segments.
  int32_t SetBvPlayList(const std::string& series, int32_t fileCount, const BvSegRecord* segs, int32_t segCount);
  int32_t RefreshBvPlayList();
  // The second build's seek completion for a host (its engine completes its
  // own seeks): shows or hides the camera window, ends the pending seek.
  void BvShowSeekedFrame(bool decodeVideo, bool haveVideo, bool notify);
  bool bv() const { return host_.build == EngineBuild::Bv; }
  // Where the timeline ends (the second build: its last segment's end).
  int32_t timelineEnd() const;
  // The host's handler of PlayerErrorMessage: stops the workers and returns
  // the text for the information window.
  std::string OnErrorMessage(int32_t code);

  // ---- properties ----
  void SetByteRange(bool on) { byteRange_ = on; }
  bool byteRange() const { return byteRange_; }
  void SetShowCursor(bool on) { showCursor_ = on; }
  void SetRealCursor(bool on) { realCursor_ = on; }
  // Volume of the control's own sound (0 .. 65535) and its mute switch;
  // the system's volume is never touched.  Any thread.
  void SetStreamVolume(uint32_t v) { sound_.SetVolume(v); }
  uint32_t streamVolume() const { return sound_.volume(); }
  void SetMuted(bool on) { sound_.SetMuted(on); }
  // The picture drawn for the cursor while RealCursor is off: width x height
  // B, G, R, A pixels, top-down (transparent where alpha is low).
  void SetSubstituteCursor(int32_t width, int32_t height, const uint8_t* bgra, size_t bytes);
  bool muted() const { return sound_.muted(); }
  // Size of the drawing area; takes effect at the next seek.
  void SetDisplaySize(int32_t w, int32_t h);
  // Whether the camera track is decoded and shown (a camera window or the
  // automatic camera picture exists, outside full screen), and its picture
  // size; both take effect at the next seek.  shown says whether the host
  // shows its camera window now: the engine asks it to show or hide the
  // window only when that is to change.
  void SetCameraOutput(bool on, bool shown) {
    cameraOutput_ = on;
    camShown_ = shown;
  }
  void SetCameraSize(int32_t w, int32_t h) {
    videoW_ = std::clamp(w, 0, 0xFFFF);
    videoH_ = std::clamp(h, 0, 0xFFFF);
  }
  int32_t cameraWidth() const { return videoW_.load(); }
  int32_t cameraHeight() const { return videoH_.load(); }
  const CameraTrack& camera() const { return camera_; }

  // ---- state (any thread) ----
  int32_t state() const { return openState_.load(); }
  int32_t playState() const { return playState_.load(); }
  int32_t currentTime() const { return state_.currentTime.load(); }
  int32_t decodedTime() const { return state_.decodedTime.load(); }
  int32_t lastFrameTime() const { return state_.lastFrameTime.load(); }
  int32_t baseTime() const { return state_.baseTime.load(); }
  int32_t duration() const;
  int32_t speed() const { return speed_.load(); }
  bool running() const { return state_.running.load(); }
  // A Play waits for its seek to start the playback (UI thread).
  bool playPending() const { return playPending_; }
  // The decode thread of the last seek has ended.
  bool decodeEnded() const { return decoder_.ended(); }
  const std::string& uri() const { return uri_; }
  const std::string& openErrorText() const { return openErrorText_; }
  const std::string& componentText() const { return decoder_.componentText(); }
  const ZQ_Header& header() const { return header_; }
  const std::vector<zqIndex>& index() const { return index_; }
  const std::string& cacheFolder() const { return cache_.folder(); }
  int32_t liveState() const { return liveState_.load(); }
  // The seek pictures the worker made ahead of the user (any thread).
  const SeekSnapshots& snapshots() const { return decoder_.ahead().snapshots(); }
  // Whether the worker has been through every piece of the open file.
  bool snapshotsComplete() const { return decoder_.ahead().complete(); }
  // While held the worker starts no piece (benchmarks time the seeks it
  // has not prepared).
  void HoldSnapshots(bool hold) { decoder_.ahead().Hold(hold); }
  // The pieces in the order the worker took them since the open.
  std::vector<int32_t> snapshotOrder() const { return decoder_.ahead().takenOrder(); }

  // A copy of the drawing surface (bottom-up B, G, R rows) and its size.
  void CopySurface(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const;
  Placement placement() const;

 private:
  // ---- a Play that waits for its seek (UI thread) ----
  // True once the pending start has been made or given up.
  bool TryPendingPlay();
  void CancelPendingPlay();
  // Opens the output and starts the sound and presentation threads.
  int32_t StartPlayback();
  plat::WindowId uiWindow_ = 0;  // the engine's own: timer of the pending start
  bool playPending_ = false;

  // The decoder's run for a seek, the clock's for a start (UI thread).
  DecodeRun MakeRun(bool notify) const;
  ClockRun MakeClockRun() const;
  void PostToHost(uint32_t msg, uintptr_t w);
  void UpdatePlayState(int32_t s);
  void NotifySeekDone(bool notify);

  // ---- camera ----
  void PostCamera(bool show);
  CameraTrack camera_;
  std::atomic<bool> cameraOutput_{false};
  std::atomic<int32_t> videoW_{0}, videoH_{0};
  std::atomic<bool> camShown_{false};
  // Whether each series file has a camera track (the decode thread's view,
  // for the clock's start).
  std::vector<uint8_t> bvCamera_;

  // ---- the second build ----
  int32_t InitBv();
  int32_t doSetPosBv(int32_t t, bool wait, bool notify);
  // Called only while no worker runs.
  void ApplyPendingAreaSize();
  void ClearPicturesFrom(int32_t t);
  // The second build's loop on the decoder's thread.
  void DecodeBvLoop(bool notify);
  void BvSeekDone(bool notify, bool seekHasCamera);
  int32_t bvQuality_ = 1;
  BvPlayList bvPending_, bvActive_;
  bool bvRefreshPending_ = false;

  // ---- open helpers ----
  // How the playback reads the source (stops with the workers).
  FetchContext PlaybackFetch();
  bool ReadHeaderAndIndex();
  int32_t StartLive();
  void StopLive();
  void StartSnapshots();
  void ClearQueue();

  PlayerHost host_;
  std::string fileName_;
  std::string uri_;
  bool local_ = true;
  std::atomic<bool> byteRange_{true};
  std::atomic<bool> showCursor_{true};
  std::atomic<bool> realCursor_{true};
  std::string openErrorText_;

  std::atomic<int32_t> openState_{kStateClosed};
  std::atomic<int32_t> playState_{PS_STOP};
  std::atomic<int32_t> liveState_{kNotLive};
  // What the stages share: the run flag, the seek, the times.
  PlaybackState state_;

  ZQ_Header header_{};
  std::vector<zqIndex> index_;  // entries and the sentinel behind them
  int32_t indexCount_ = 0;
  plat::audio::Format outFormat_;

  // The fetch stage: the source's pieces into the stream buffer (zqp-fetch).
  IntervalFetcher fetcher_;

  // The presentation stage: the queue from the decoder, the surface, the
  // cursor pictures and the back buffer.
  Presenter presenter_{showCursor_, realCursor_, host_.invalidate};
  // The area size asked for, taken at the next seek (UI thread).
  int32_t pendingW_ = 0, pendingH_ = 0;

  // The sound stage: the decoder's PCM in, the device out (zqp-audio).
  SoundOutput sound_;
  std::atomic<int32_t> speed_{10};
  bool seekInFrozen_ = false;
  std::atomic<bool> stepRunning_{false};
  plat::CriticalSection controlLock_;

  // Live download.
  plat::JobThread liveThread_;
  std::atomic<bool> liveAbort_{false};
  std::atomic<bool> liveHeaderLate_{false};

  // Play lists.
  PlayListSet pending_, active_;
  bool refreshPending_ = false;

  PieceCache cache_;
  // The clock of zqp-present, drawing the presenter's due entries.
  PresentationClock clock_{{presenter_, sound_, camera_, state_, host_, playState_, speed_,
                            [this](bool show) { PostCamera(show); }, [this](int32_t s) { UpdatePlayState(s); }}};
  // The record decoder (zqp-decode) with its seek snapshots (zqp-ahead);
  // after the cache its snapshots read, so that it stops before the cache goes.
  RecordDecoder decoder_{{fetcher_, presenter_, sound_, camera_, state_, host_, header_, index_, showCursor_,
                          realCursor_, [this](bool show) { PostCamera(show); }, cache_}};
};

}  // namespace zqplayer
