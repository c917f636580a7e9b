// The engine's UI-thread side: construction, open, play, seek, steps, stop,
// play lists and the error handler.
#include "player/player_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/format/header_index.h"
#include "core/format/media_reader.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/ticks.h"
#include "plat/net/http.h"
#include "player/authorise_media.h"
#include "player/interval_source.h"
#include "player/player_trace.h"

namespace zqplayer {

namespace {

// Longest a host's call waits for the workers: about a frame.  A seek or a
// start that takes longer finishes later and reports through the events.
constexpr uint32_t kHostWaitMs = 40;
// Longest wait for a local seek (a stuck worker must not hang the host).
constexpr uint32_t kLocalSeekWaitMs = 30000;
// How often a pending start looks whether its seek is ready.
constexpr uint32_t kPendingPlayTimer = 1;
constexpr uint32_t kPendingPlayPollMs = 20;
// Longest a live open waits for the stream's header.
constexpr uint64_t kLiveHeaderWaitMs = 15000;

}  // namespace

PlayerEngine::PlayerEngine(PlayerHost host)
    : host_(std::move(host)), sound_(host_.sinkName, host_.build == EngineBuild::Bv) {
  PlayerTrace("[CocxPlayer::CocxPlayer] version %s, build on %s %s\n", "6.0", __DATE__, __TIME__);
  uiWindow_ = plat::CreateWindow("zqplayer-engine", "", [this](plat::WindowId, uint32_t m, uintptr_t w, intptr_t) {
    if (m == plat::WM_TIMER && w == kPendingPlayTimer) {
      plat::CsLock l(controlLock_);
      TryPendingPlay();
    }
    return intptr_t{0};
  });
}

PlayerEngine::~PlayerEngine() {
  decoder_.ahead().Stop();
  StopLive();
  Terminator();
  if (uiWindow_) plat::DestroyWindow(uiWindow_);
  PlayerTrace("[CocxPlayer::~CocxPlayer] ~CocxPlayer\n");
}

void PlayerEngine::PostToHost(uint32_t msg, uintptr_t w) { host_.Post(msg, w); }

int32_t PlayerEngine::duration() const {
  if (!bv() && active_.Active()) return active_.Duration();
  return static_cast<int32_t>(std::min<uint32_t>(uint32_t{header_.durationMs}, kEndOfTime));
}

int32_t PlayerEngine::timelineEnd() const { return bv() ? bvActive_.End() : duration(); }

void PlayerEngine::SetDisplaySize(int32_t w, int32_t h) {
  pendingW_ = std::clamp(w, 0, kMaxSurfaceSide);
  pendingH_ = std::clamp(h, 0, kMaxSurfaceSide);
}

Placement PlayerEngine::placement() const { return decoder_.placement(); }

void PlayerEngine::CopySurface(std::vector<uint8_t>& out, int32_t& w, int32_t& h) const { presenter_.Copy(out, w, h); }

void PlayerEngine::SetSubstituteCursor(int32_t width, int32_t height, const uint8_t* bgra, size_t bytes) {
  presenter_.SetSubstitute(width, height, bgra, bytes);
}

void PlayerEngine::UpdatePlayState(int32_t s) {
  const int32_t old = playState_.exchange(s);
  if (old != s) PostToHost(PlayStateChangeMessage, static_cast<uintptr_t>(s));
}

void PlayerEngine::PostCamera(bool show) {
  if (camShown_.exchange(show) != show) PostToHost(CameraWindowMessage, show ? 1 : 0);
}

void PlayerEngine::NotifySeekDone(bool notify) {
  if (notify) PostToHost(SeekFinishMessage, 0);
}

std::string PlayerEngine::OnErrorMessage(int32_t code) {
  PlayerTrace("[CocxPlayer::OnErrorMessage] wParam=%d m_bRunning=%d\n", code, state_.running.load() ? 1 : 0);
  state_.running = false;
  // The second build knows the texts of codes 0 to 4 only.
  if (bv() && code >= kErrNoMemory && code < 100) return kBvUnknownErrorText;
  char buf[64];
  return ErrorText(code, buf, sizeof buf);
}

// ---- open ----

FetchContext PlayerEngine::PlaybackFetch() {
  FetchContext c;
  c.uri = uri_;
  c.local = local_;
  c.byteRange = byteRange_;
  c.cache = &cache_;
  c.running = [this] { return state_.running.load(); };
  c.postError = [this](int32_t code) { PostToHost(PlayerErrorMessage, static_cast<uintptr_t>(code)); };
  return c;
}

bool PlayerEngine::ReadHeaderAndIndex() {
  // The index must fit the stream buffer with the header.
  IntervalSource src(PlaybackFetch(), header_.endOfData & 0xFFFFFFFFu);
  zq::HeaderAndIndex hi;
  hi.header = header_;
  zq::LoadPlayableIndex(src, hi, kStreamBufferBytes - zq::kHeaderSize);
  header_.indexCount = hi.header.indexCount;
  indexCount_ = hi.count();
  index_ = std::move(hi.entries);
  zqIndex& sentinel = index_.emplace_back();
  sentinel.timeMs = header_.durationMs;
  sentinel.offset = static_cast<uint32_t>(header_.endOfData);
  fetcher_.SetSource(index_, indexCount_, PlaybackFetch());
  for (int32_t i = 0; i < indexCount_; ++i) {
    const zqIndex& e = index_[static_cast<size_t>(i)];
    PlayerTrace("MAP-%d t=%d O=%d c=%d w=%d h=%d v=%d x=%d y=%d", i, e.timeMs, e.offset, e.cameraFlags, e.width,
                e.height, e.bitsPerPixel, e.cursorX, e.cursorY);
  }
  return true;
}

int32_t PlayerEngine::SetFile(const std::string& name) {
  fileName_ = name;
  return InitFile(true);
}

int32_t PlayerEngine::InitFile(bool forceAbsolute) {
  if (bv()) return InitBv();
  decoder_.ahead().Clear();
  StopLive();
  Terminator();
  openState_ = kStateClosed;
  state_.lastFrameTime = 0;
  openErrorText_.clear();
  state_.running = true;
  fetcher_.Restart(0);
  fetcher_.SetSource({}, 0, {});
  PlayerTrace("[CocxPlayer::InitFile] %s\n", fileName_.c_str());
  uri_ = ResolveSource(fileName_, forceAbsolute, host_.containerName);
  if (uri_.empty()) return openState_;
  PlayerTrace("[CocxPlayer::InitFile] URI=%s\n", uri_.c_str());
  state_.dataEnded = false;
  liveState_ = kNotLive;
  state_.live = false;
  state_.liveHeader.Reset();
  header_ = ZQ_Header{};
  index_.clear();
  indexCount_ = 0;
  local_ = IsLocalSource(uri_);
  if (local_) {
    PlayerTrace("[CocxPlayer::InitFile] local file\n");
  } else if (IsLiveSource(uri_)) {
    state_.streamEnded = false;
    liveState_ = kLiveWaiting;
    state_.live = true;
    state_.baseTime = -1;
    return StartLive();
  }
  {
    IntervalSource src(PlaybackFetch(), 0);
    if (!zq::LoadHeader(src, header_)) {
      openState_ = kStateNoHeader;
      return openState_;
    }
  }
  fetcher_.PutHeader(header_);
  // A picture the file could not hold gets no buffer.
  const bool fits = zq::PictureFitsFile(header_.width, header_.height, static_cast<int64_t>(header_.endOfData));
  decoder_.SetPictureSize(fits ? header_.width : 0, fits ? header_.height : 0);

  const uint16_t v = header_.version;
  const uint16_t major = v & 0xFF00;
  if (major > zq::kVersion) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The file is incompatible.(version: %d.%d) Please install corresponding zqplayer!", v >> 8,
                  v & 0xFF);
    if (host_.messageBox) host_.messageBox(text, "CheckVersion");
    return openState_;
  }
  if (major == zq::kVersion && (v & 0xFF) != 0 && host_.messageBox) host_.messageBox(kOlderPlayerText, "CheckVersion");

  if (!zq::IsUnlocked(header_)) {
    bool allowed = false;
    if (!local_) allowed = AuthoriseMedia(header_.lockWord, uri_, [this] { return !state_.running.load(); }) == 1;
    if (!allowed) {
      std::optional<std::string> pw = host_.askPassword ? host_.askPassword() : std::nullopt;
      std::string text = pw.value_or("");
      if (text.size() > 20) text.resize(20);
      if (zq::LockedWord(header_.durationMs, text) != header_.lockWord) {
        openErrorText_ = kWrongPasswordText;
        openState_ = kStateWrongPassword;
        return openState_;
      }
    }
  }
  ReadHeaderAndIndex();

  const uint16_t kbps = header_.codec.audioKbps;
  const uint16_t rate = header_.codec.sampleRate;
  const uint8_t channels = header_.codec.channels;
  if ((kbps != 32 && kbps != 48 && kbps != 64 && kbps != 96) || rate < 8000 || rate > 48000 || channels < 1 ||
      channels > 2) {
    if (host_.messageBox) host_.messageBox(kAudioInfoErrorText, "Error");
    return openState_;
  }
  outFormat_.channels = channels;
  outFormat_.rate = rate;
  outFormat_.bits = 16;
  SetCameraSize(header_.codec.cameraWidth, header_.codec.cameraHeight);
  camShown_ = false;
  openState_ = kStateOpen;
  StartSnapshots();
  return openState_;
}

// ---- seek snapshots ----

void PlayerEngine::StartSnapshots() {
  if (state_.live) {
    decoder_.ahead().Clear();
    return;
  }
  decoder_.ahead().Start(index_, indexCount_, uri_, local_, byteRange_, decoder_.jpegUsable());
}

int32_t PlayerEngine::StartLive() {
  fetcher_.Restart(0);
  liveAbort_ = false;
  liveHeaderLate_ = false;
  const std::string url = fileName_ + "," + ".zqdcs";
  liveThread_.Start("zqp-live", [this, url] {
    try {
      plat::net::Request q;
      q.url = url;
      q.userAgent = "zqPlayer";
      q.stallTimeoutMs = 30000;
      // A live stream lasts until it is stopped; what it keeps is bounded
      // below, not by its length.
      q.totalTimeoutMs = 0;
      q.maxReplyBytes = 0;
      // A server that sends no header in time is a dead one: the decode
      // thread waiting for it is told so below.
      const uint64_t headerBy = plat::GetTickCount64() + kLiveHeaderWaitMs;
      q.abort = [this, headerBy] {
        if (liveAbort_.load()) return true;
        if (liveState_ == kLiveWaiting && plat::GetTickCount64() > headerBy) {
          liveHeaderLate_ = true;
          return true;
        }
        return false;
      };
      q.onData = [this](long status, const uint8_t* d, size_t n) {
        if (status != 200 && status != 206) return false;
        return fetcher_.AppendLive(d, n, liveAbort_, [this](const uint8_t* unread, size_t have) -> size_t {
          zq::MemoryByteSource arrived(unread, have);
          if (liveState_ != kLiveWaiting || !zq::LoadHeader(arrived, header_)) return 0;
          decoder_.SetPictureSize(header_.width, header_.height);
          // A live header carries the stream's start time as its duration.
          state_.baseTime = static_cast<int32_t>(std::min<uint32_t>(uint32_t{header_.durationMs}, kEndOfTime));
          header_.durationMs = kEndOfTime;
          if (header_.codec.channels >= 1 && header_.codec.channels <= 2 && header_.codec.sampleRate >= 8000 &&
              header_.codec.sampleRate <= 48000) {
            outFormat_.channels = header_.codec.channels;
            outFormat_.rate = header_.codec.sampleRate;
          }
          index_.assign(1, zqIndex{});
          indexCount_ = 0;
          liveState_ = kLiveHeader;
          state_.liveHeader.Set();
          PostToHost(LoadingFinishMessage, 0);
          return zq::kHeaderSize;
        });
      };
      const plat::net::Response r = plat::net::Perform(q);
      if (liveState_ == kLiveWaiting && !liveAbort_.load()) {
        const bool status = r.status >= 100 && r.status != 200 && r.status != 206;
        const int32_t code = status ? static_cast<int32_t>(r.status)
                             : liveHeaderLate_ || r.result == plat::net::Result::Timeout ? kErrNetworkSlow
                                                                                       : kErrNetworkLoad;
        PostToHost(PlayerErrorMessage, static_cast<uintptr_t>(code));
      }
    } catch (...) {
    }
    state_.dataEnded = true;
    PostToHost(DataFinishMessage, 0);
  });
  openState_ = kStateOpen;
  return openState_;
}

void PlayerEngine::StopLive() {
  liveAbort_ = true;
  liveThread_.Join();
}

// ---- workers' start and stop ----

void PlayerEngine::Terminator() {
  PlayerTrace("[CocxPlayer::Terminator] Terminator\n");
  CancelPendingPlay();
  state_.running = false;
  sound_.Stop();
  decoder_.Join();
  clock_.Join();
  PlayerTrace("[CocxPlayer::Terminator] ~Terminator\n");
}

void PlayerEngine::ClearQueue() {
  presenter_.ClearQueue();
  state_.decodedTime = -1;
  decoder_.ForgetCursorPoint();
}

// A new area size is taken once no worker draws any more.
void PlayerEngine::ApplyPendingAreaSize() {
  if (pendingW_ > 0 && pendingH_ > 0) {
    plat::CsLock l(presenter_.lock());
    presenter_.ResizeLocked(pendingW_, pendingH_);
    pendingW_ = pendingH_ = 0;
  }
}

// Nothing of the last run stays on screen or in the queues; the clock is at t.
void PlayerEngine::ClearPicturesFrom(int32_t t) {
  {
    plat::CsLock l(presenter_.lock());
    decoder_.ClearPicture();
    presenter_.ClearLocked();
  }
  ClearQueue();
  camera_.Clear();
  state_.currentTime = t;
}

DecodeRun PlayerEngine::MakeRun(bool notify) const {
  DecodeRun r;
  r.notify = notify;
  // A live stream has no index; its download thread may be setting that.
  r.indexCount = state_.live ? 0 : indexCount_;
  r.list = &active_;
  r.uri = uri_;
  r.local = local_;
  r.seekInFrozen = seekInFrozen_;
  r.camera = cameraOutput_;
  r.cameraW = videoW_;
  r.cameraH = videoH_;
  return r;
}

// The clock follows the stretches of the camera track: the file's key-frame
// intervals, or the second build's segments (a media play list maps times,
// so its stretches are not the index's).
ClockRun PlayerEngine::MakeClockRun() const {
  ClockRun r;
  r.live = state_.live;
  r.end = timelineEnd();
  r.camera = state_.cameraRun;
  r.track = r.camera && (bv() || !active_.Active());
  r.bySegment = bv();
  if (!r.track) return r;
  if (bv()) {
    for (const BvSegRecord& s : bvActive_.segs) {
      const int32_t f = s.fileIndex;
      const bool cam = f >= 0 && static_cast<size_t>(f) < bvCamera_.size() && bvCamera_[static_cast<size_t>(f)] != 0;
      r.stretches.push_back({s.pos, int64_t{s.pos} + s.len, cam});
    }
    return r;
  }
  for (int32_t k = 0; k < indexCount_; ++k) {
    const zqIndex& e = index_[static_cast<size_t>(k)];
    const int64_t end = k + 1 < indexCount_ ? int64_t{index_[static_cast<size_t>(k) + 1].timeMs} : INT64_MAX;
    r.stretches.push_back({static_cast<int32_t>(e.timeMs), end, (e.cameraFlags & zq::kIndexCameraMask) != 0});
  }
  return r;
}

int32_t PlayerEngine::doSetPos(int32_t t, bool wait, bool notify) {
  {
    // A live header may be arriving on the download thread.
    plat::CsLock l(fetcher_.lock());
    PlayerTrace("[CocxPlayer::doSetPos] m_FrameInfo.width=%d, m_FrameInfo.height=%d", decoder_.pictureWidth(),
                decoder_.pictureHeight());
  }
  if (bv()) return doSetPosBv(t, wait, notify);
  if (openState_ < kStateOpen) return 0;
  Terminator();
  ApplyPendingAreaSize();
  if (refreshPending_) {
    active_ = std::move(pending_);
    pending_ = PlayListSet{};
    refreshPending_ = false;
  }
  ClearPicturesFrom(t);
  seekInFrozen_ = false;
  if (!state_.live) {
    const int32_t tt = t < 1 ? 0 : (t + 63) / 64 * 64;
    state_.baseTime = tt;
    state_.seek = tt;
    int32_t s = tt;
    if (active_.Active()) {
      s = active_.TimelineToSource(tt);
      const int32_t seg = active_.SegmentOfTimeline(tt);
      if (seg >= 0 && KindOf(active_.frames[static_cast<size_t>(seg)]) == SegKind::Frozen) {
        seekInFrozen_ = true;
        if (active_.frames[static_cast<size_t>(seg)].slideStart != 1) s -= 1;
      }
    }
    int32_t k = 0;
    while (k + 1 < indexCount_ && static_cast<int64_t>(index_[static_cast<size_t>(k) + 1].timeMs) <= s) ++k;
    fetcher_.Restart(k);
  }
  state_.ready.Reset();
  state_.running = true;
  decoder_.Start(MakeRun(notify));
  // Only a local seek is waited for: it takes a few milliseconds from the
  // nearest key frame.  One over the network ends with its seek event.
  if (wait && local_) {
    const uint64_t until = plat::GetTickCount64() + kLocalSeekWaitMs;
    while (!state_.ready.Wait(20) && state_.running && plat::GetTickCount64() < until) plat::PumpMessages();
  }
  return 1;
}

int32_t PlayerEngine::SetPos2(int32_t t) {
  plat::CsLock l(controlLock_);
  doSetPos(t, false, false);
  doPlay();
  return 1;
}

int32_t PlayerEngine::SetPos(int32_t t) {
  plat::CsLock l(controlLock_);
  return doSetPos(t, false, true);
}

int32_t PlayerEngine::Play() {
  plat::CsLock l(controlLock_);
  return doPlay();
}

// Playback starts once the seek has shown its picture and a few seconds of
// sound are decoded.  The host waits about a frame for that; a seek over a
// slow link, or a live stream whose header has not come, starts later from
// the engine's timer and reports its start as a play-state change.
int32_t PlayerEngine::doPlay() {
  if (openState_ < kStateOpen || !state_.running) return 0;
  playPending_ = true;
  const uint64_t until = plat::GetTickCount64() + kHostWaitMs;
  while (!TryPendingPlay()) {
    if (plat::GetTickCount64() >= until) {
      if (uiWindow_ && plat::SetTimer(uiWindow_, kPendingPlayTimer, kPendingPlayPollMs)) return 1;
      // Without a timer the start can only be waited for.
      while (!TryPendingPlay()) plat::Sleep(20);
      break;
    }
    plat::Sleep(2);
  }
  return state_.running ? 1 : 0;
}

void PlayerEngine::CancelPendingPlay() {
  if (!playPending_) return;
  playPending_ = false;
  if (uiWindow_) plat::KillTimer(uiWindow_, kPendingPlayTimer);
}

bool PlayerEngine::TryPendingPlay() {
  if (!playPending_) return true;
  if (!state_.running) {
    CancelPendingPlay();
    return true;
  }
  if (!state_.ready.IsSet()) return false;
  if (state_.live && !state_.liveHeader.IsSet()) {
    // The stream ended before its header: nothing to play.
    CancelPendingPlay();
    return true;
  }
  const int32_t n = state_.live ? state_.currentTime + 2000 : std::min(state_.currentTime + 4000, timelineEnd() - 64);
  // A decoder that has ended brings no more audio.
  if (state_.decodedTime < n && decoder_.Busy()) {
    PlayerTrace("[CocxPlayer::doPlay] Play wait m_lDecodedFrameTime=%d < n=%d\n", state_.decodedTime.load(), n);
    return false;
  }
  CancelPendingPlay();
  StartPlayback();
  return true;
}

int32_t PlayerEngine::StartPlayback() {
  if (!state_.running) return 0;
  if (playState_ == PS_PAUSE && sound_.IsOpen()) {
    ResumePlayback();
    return 1;
  }
  if (clock_.Busy()) {
    PlayerTrace("[CocxPlayer::doPlay] re-enter Play\n");
    return 1;
  }
  if (!sound_.Open(outFormat_, speed_)) {
    PostToHost(PlayerErrorMessage, kErrNoAudioDevice);
    openState_ = kStateNoAudio;
    return 1;
  }
  sound_.BeginRun();
  sound_.Fill(false);
  sound_.Start(state_.running);
  clock_.Start(MakeClockRun());
  UpdatePlayState(PS_PLAY);
  openState_ = kStatePlayed;
  return 1;
}

int32_t PlayerEngine::StopPlayback() {
  plat::CsLock l(controlLock_);
  if (openState_ < kStateOpen) return 0;
  Terminator();
  UpdatePlayState(PS_STOP);
  return 1;
}

int32_t PlayerEngine::PausePlayback() {
  plat::CsLock l(controlLock_);
  if (playPending_) {
    // Paused before it started: the start is dropped.
    CancelPendingPlay();
    UpdatePlayState(PS_PAUSE);
    return 1;
  }
  if (openState_ < kStatePlayed) return 0;
  sound_.Pause(true);
  UpdatePlayState(PS_PAUSE);
  return 1;
}

int32_t PlayerEngine::ResumePlayback() {
  plat::CsLock l(controlLock_);
  if (openState_ < kStatePlayed) return 0;
  sound_.Pause(false);
  UpdatePlayState(PS_PLAY);
  return 1;
}

int32_t PlayerEngine::SetPlaybackSpeed(double factor) {
  plat::CsLock l(controlLock_);
  const int32_t n = std::clamp(static_cast<int32_t>(factor * 10 + 0.5), 1, 40);
  if (bv()) {
    // The second build restarts the run at the new rate once a test open of
    // the device at that rate succeeds.
    speed_ = n;
    plat::audio::Format f = outFormat_;
    f.rate = outFormat_.rate * static_cast<uint32_t>(n) / 10;
    if (!plat::audio::PlaybackStream::Open(host_.sinkName, f, nullptr)) return 1;
    const int32_t at = std::max(0, std::min(state_.currentTime.load(), timelineEnd() - 128));
    doSetPos(at, true, false);
    doPlay();
    return 1;
  }
  if (n == speed_) return 0;
  const bool playing = playState_ == PS_PLAY;
  const bool hadDevice = sound_.ThreadStarted();
  if (playing) PausePlayback();
  sound_.Stop();
  speed_ = n;
  if (hadDevice) {
    if (sound_.Open(outFormat_, speed_)) {
      if (!playing) sound_.Pause(true);
      const int32_t elapsed = state_.currentTime - state_.baseTime - 64;
      sound_.SetTimeAdjust(elapsed / 512 * 512);
      sound_.Fill(true);
      sound_.Start(state_.running);
    }
    if (playing) ResumePlayback();
  }
  return 1;
}

// ---- frame steps ----

int32_t PlayerEngine::GotoNextFrame() {
  plat::CsLock l(controlLock_);
  if (openState_ < kStateOpen || stepRunning_) return -2;
  if (bv()) {
    Terminator();  // no file to step through
    return -1;
  }
  state_.running = false;
  stepRunning_ = true;
  int32_t r = -1;
  if (state_.lastFrameTime < static_cast<int32_t>(std::min<uint32_t>(uint32_t{header_.durationMs}, kEndOfTime)) &&
      local_) {
    PlayerTrace("[CocxPlayer::FrameSeeker] ts=%d\n", state_.lastFrameTime.load());
    r = zq::SeekSideFrameTs(uri_.c_str(), state_.lastFrameTime, true);
  }
  if (r >= 0) {
    doSetPos(r, true, true);
    state_.lastFrameTime = r;
  } else {
    Terminator();
  }
  stepRunning_ = false;
  return r;
}

int32_t PlayerEngine::GotoPrevFrame() {
  plat::CsLock l(controlLock_);
  if (openState_ < kStateOpen || stepRunning_) return -2;
  if (bv()) {
    Terminator();
    return -1;
  }
  state_.running = false;
  stepRunning_ = true;
  int32_t r = -1;
  if (state_.lastFrameTime >= 1 && local_) {
    PlayerTrace("[CocxPlayer::FrameSeeker] ts=%d\n", state_.lastFrameTime.load());
    r = zq::SeekSideFrameTs(uri_.c_str(), state_.lastFrameTime, false);
  }
  if (r >= 0) {
    doSetPos(r, true, true);
    state_.lastFrameTime = r;
  } else {
    Terminator();
  }
  stepRunning_ = false;
  return r;
}

// ---- play lists ----

int32_t PlayerEngine::SetPlayList(const std::string& sources, int32_t, const AudioSegRecord* audio,
                                  int32_t audioCount, const FrameSegRecord* frames, int32_t frameCount) {
  pending_ = PlayListSet{};
  pending_.sources = SplitSources(sources);
  if (audio && audioCount > 0) pending_.audio.assign(audio, audio + audioCount);
  if (frames && frameCount > 0) pending_.frames.assign(frames, frames + frameCount);
  for (auto& a : pending_.audio) a.volPercent = std::max(a.volPercent, 0);
  return 1;
}

int32_t PlayerEngine::RefreshPlayList() {
  if (pending_.sources.empty()) return 0;
  // The decode thread reads the active set: swap it only while none runs,
  // else at the next seek, which stops the workers first.
  if (decoder_.Busy()) {
    refreshPending_ = true;
    return 1;
  }
  decoder_.Join();
  active_ = std::move(pending_);
  pending_ = PlayListSet{};
  return 1;
}

}  // namespace zqplayer
