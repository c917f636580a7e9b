#pragma once
// The player control's engine: the open source, the worker threads (decode,
// fetch, presentation, audio) and the drawing surface.  The control's COM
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

#include "core/format/jpeg_component.h"
#include "core/format/media_format.h"
#include "plat/audio/audio.h"
#include "plat/base/job_thread.h"
#include "plat/base/sync.h"
#include "plat/ext/zqAudio/zqaudio_binding.h"
#include "plat/msg/msg.h"
#include "player/camera_track.h"
#include "player/interval_fetcher.h"
#include "player/media_source.h"
#include "player/play_list.h"
#include "player/player_types.h"
#include "player/presenter.h"
#include "player/screen_decoder.h"
#include "player/seek_plan.h"
#include "player/seek_snapshots.h"
#include "player/snapshot_maker.h"
#include "player/sound_output.h"
#include "player/vring_buffer.h"

namespace zqplayer {

// Which build of the player the engine serves: the media player, or the
// second build that plays series play lists of Vorbis sound and camera.
enum class EngineBuild { Player6, Bv };

struct PlayerHost {
  EngineBuild build = EngineBuild::Player6;
  plat::WindowId window = 0;  // receives the private messages
  // The password for a locked file; nullopt when the prompt could not run.
  // Called on the UI thread during InitFile.
  std::function<std::optional<std::string>()> askPassword;
  // Message boxes of the open (UI thread): text, title.
  std::function<void(const std::string&, const std::string&)> messageBox;
  // The surface changed inside the rectangle (top-down pixels; presentation
  // or decode thread, never under the engine's locks).
  std::function<void(int32_t x, int32_t y, int32_t w, int32_t h)> invalidate;
  // Decoded sound at its media time as it goes to the output (meters,
  // tests); decode thread.
  std::function<void(int32_t t, const int16_t* samples, size_t count)> pcmDecoded;
  // Display name of the hosting document, for relative file names.
  std::string containerName;
  // Sink of the sound output ("" the default sink).
  std::string sinkName;
};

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
  int32_t state() const { return state_.load(); }
  int32_t playState() const { return playState_.load(); }
  int32_t currentTime() const { return currentTime_.load(); }
  int32_t decodedTime() const { return decodedFrameTime_.load(); }
  int32_t lastFrameTime() const { return lastFrameTime_.load(); }
  int32_t baseTime() const { return baseTime_.load(); }
  int32_t duration() const;
  int32_t speed() const { return speed_.load(); }
  bool running() const { return running_.load(); }
  // A Play waits for its seek to start the playback (UI thread).
  bool playPending() const { return playPending_; }
  // The decode thread of the last seek has ended.
  bool decodeEnded() const { return decodeDone_.load(); }
  const std::string& uri() const { return uri_; }
  const std::string& openErrorText() const { return openErrorText_; }
  const std::string& componentText() const { return componentText_; }
  const ZQ_Header& header() const { return header_; }
  const std::vector<zqIndex>& index() const { return index_; }
  const std::string& cacheFolder() const { return cache_.folder(); }
  int32_t liveState() const { return liveState_.load(); }
  // The seek pictures the worker made ahead of the user (any thread).
  const SeekSnapshots& snapshots() const { return ahead_.snapshots(); }
  // Whether the worker has been through every piece of the open file.
  bool snapshotsComplete() const { return ahead_.complete(); }
  // While held the worker starts no piece (benchmarks time the seeks it
  // has not prepared).
  void HoldSnapshots(bool hold) { ahead_.Hold(hold); }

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

  // ---- threads ----
  void DecodeToFrame(bool notify);
  void DecodeLoop(bool notify);
  void DecodeEnd();
  void ShowFrameFunc();

  // ---- decode helpers ----
  void HandleFrame(const uint8_t* p, size_t n, int32_t t);
  void HandleCursor(const uint8_t* p, size_t n, int32_t t, bool withPicture);
  // True when this record completes a pending seek.
  bool HandleAudio(const uint8_t* p, size_t n, int32_t t);
  void LeaveSegment(size_t seg, bool notify);
  void PutPcm(const uint8_t* pcm, int32_t n);
  void Nap(uint32_t ms);
  void ShowSeekedFrame(bool notify);
  void FillFrozen(const FrameSegRecord& seg, int32_t from);
  bool ReadTrackPacket(size_t source, int32_t t, std::vector<uint8_t>& packet);
  bool DecodePacket(const uint8_t* p, int32_t n, std::vector<uint8_t>& pcm);
  void ComputePlacement();
  void PostToHost(uint32_t msg, uintptr_t w);
  void UpdatePlayState(int32_t s);
  void NotifySeekDone(bool notify);

  // ---- camera ----
  void PostCamera(bool show);
  void HandleCamera(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t);
  CameraTrack camera_;
  std::atomic<bool> cameraOutput_{false};
  std::atomic<int32_t> videoW_{0}, videoH_{0};
  std::atomic<bool> camRun_{false};  // this run decodes the camera track
  std::atomic<bool> camShown_{false};
  bool seekHasCamera_ = false;
  // Whether each series file has a camera track (the decode thread's view,
  // for the presentation thread).
  std::vector<uint8_t> bvCamera_;

  // ---- the second build ----
  int32_t InitBv();
  int32_t doSetPosBv(int32_t t, bool wait, bool notify);
  // Called only while no worker runs.
  void ApplyPendingAreaSize();
  void ClearPicturesFrom(int32_t t);
  void DecodeBvLoop(bool notify);
  void BvSeekDone(bool notify);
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
  std::string openErrorText_, componentText_;

  std::atomic<int32_t> state_{kStateClosed};
  std::atomic<int32_t> playState_{PS_STOP};
  std::atomic<int32_t> liveState_{kNotLive};
  std::atomic<bool> running_{false};
  std::atomic<bool> live_{false};

  ZQ_Header header_{};
  std::vector<zqIndex> index_;  // entries and the sentinel behind them
  int32_t indexCount_ = 0;
  uint16_t frameW_ = 0, frameH_ = 0, frameBpp_ = 0;
  plat::audio::Format outFormat_;

  // The fetch stage: the source's pieces into the stream buffer (zqp-fetch).
  IntervalFetcher fetcher_;

  // The presentation stage: the queue from the decoder, the surface, the
  // cursor pictures and the back buffer.
  Presenter presenter_{showCursor_, realCursor_, host_.invalidate};
  // The area size asked for, taken at the next seek (UI thread).
  int32_t pendingW_ = 0, pendingH_ = 0;
  ScreenDecoder screen_;
  bool jpegUsable_ = false;
  // The blocks a seek need not decode (decode thread), and whether the
  // record in hand is one of them.
  SeekPlan seekPlan_;
  bool skipCompose_ = false;
  // The snapshot a seek starts from, unpacked, and its record count (0 none).
  std::vector<uint8_t> snapImage_;
  size_t snapStart_ = 0;
  // Where the picture lies on the surface (under the presenter's lock).
  Placement place_;
  int32_t placeholderPic_ = -1;
  // Decode thread's view of the cursor.
  int32_t decCursorPic_ = -1;
  int32_t lastCx_ = 0xFF00, lastCy_ = 0xFF00;

  // Audio.
  zqcore::JpegComponent jpeg_;
  // The sound stage: the decoder's PCM in, the device out (zqp-audio).
  SoundOutput sound_;
  std::atomic<int32_t> speed_{10};
  std::atomic<bool> showRunning_{false};
  std::atomic<bool> decodeDone_{false};
  int32_t lastComposedTime_ = 0;
  int32_t cutSegment_ = -1;

  // Times.
  std::atomic<int32_t> decodedFrameTime_{-1};
  std::atomic<int32_t> currentTime_{0};
  std::atomic<int32_t> seek_{-1};
  std::atomic<int32_t> baseTime_{0};
  std::atomic<int32_t> lastFrameTime_{0};
  std::atomic<int32_t> lastAudioTime_{-1};
  std::atomic<bool> dataEnded_{false}, streamEnded_{false};
  plat::Event ready_{true, false};
  plat::Event liveHeader_{true, false};
  std::atomic<bool> stepRunning_{false};
  bool seekInFrozen_ = false;

  plat::JobThread decodeThread_, showThread_;
  plat::CriticalSection controlLock_;

  // Live download.
  plat::JobThread liveThread_;
  std::atomic<bool> liveAbort_{false};
  std::atomic<bool> liveHeaderLate_{false};

  // Play lists.
  PlayListSet pending_, active_;
  bool refreshPending_ = false;
  std::vector<FILE*> trackFiles_;
  std::vector<int64_t> trackPos_;

  // Decoder of the decode thread.
  void* opus_ = nullptr;
  std::unique_ptr<zqaudio::ZqAudioBinding> audioLib_;

  PieceCache cache_;
  // Snapshots of the open file's pieces, made from the open on (zqp-ahead);
  // after the cache it reads, so that it is stopped before the cache goes.
  SnapshotMaker ahead_{cache_};
};

}  // namespace zqplayer
