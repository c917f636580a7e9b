// The record decoder's run and its record loop: whole records out of the
// stream buffer, a seek's plan once its key frame's piece is in, the play
// list's timeline, and each record to its handler.
#include "player/record_decoder.h"

#include <algorithm>
#include <cstring>

#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/ticks.h"
#include "player/player_trace.h"
#include "player/seek_compose.h"

namespace zqplayer {

RecordDecoder::RecordDecoder(Wiring w)
    : fetcher_(w.fetcher),
      presenter_(w.presenter),
      sound_(w.sound),
      camera_(w.camera),
      state_(w.state),
      host_(w.host),
      header_(w.header),
      index_(w.index),
      showCursor_(w.showCursor),
      realCursor_(w.realCursor),
      showCamera_(std::move(w.showCamera)),
      ahead_(w.cache) {
  if (jpeg_.Load(zqcore::JpegComponent::Side::Decompress) == plat::BindStatus::Ok) {
    screen_.SetJpeg(&jpeg_);
    jpegUsable_ = true;
  }
}

RecordDecoder::~RecordDecoder() {
  thread_.Join();
  ahead_.Stop();
  CloseTracks();
}

void RecordDecoder::Start(DecodeRun run, std::function<void()> loop) {
  thread_.Join();
  run_ = std::move(run);
  list_ = run_.list && run_.list->Active();
  lastAudioTime_ = -1;
  done_ = false;
  thread_.Start("zqp-decode", [this, loop = std::move(loop)] { Run(loop); });
}

void RecordDecoder::Run(const std::function<void()>& loop) {
  try {
    if (loop)
      loop();
    else
      DecodeLoop();
  } catch (...) {
    host_.Post(PlayerErrorMessage, kErrNoMemory);
  }
  End();
}

void RecordDecoder::End() {
  PlayerTrace("[CocxPlayer::DecodeToFrame] SetEnd\n");
  state_.decodedTime = std::max(state_.decodedTime.load(), lastAudioTime_ + 64);
  static const uint8_t silence[3 * kPcmPerRecord] = {};
  PutPcm(silence, sizeof silence);
  sound_.pcm().SetEnd(true);
  CloseSound();
  fetcher_.JoinFetch();
  CloseTracks();
  done_ = true;
  state_.ready.Set();
  PlayerTrace("[CocxPlayer::DecodeToFrame] ~DecodeToFrame\n");
}

void RecordDecoder::Nap(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms && state_.running; slept += 10) plat::Sleep(std::min<uint32_t>(10, ms - slept));
}

void RecordDecoder::DecodeLoop() {
  if (!OpenSound()) return;
  BeginRun();
  std::vector<uint8_t> rec;
  while (state_.running) {
    const Take take = NextRecord(rec);
    if (take == Take::Stop) break;
    if (take == Take::Again) continue;
    if (state_.seek >= 0 && snapStart_ > 0 && seekRecord_ == snapStart_) {
      // The snapshot is the picture every record before it made.
      plat::CsLock l(presenter_.lock());
      screen_.SwapImage(snapImage_);
      snapStart_ = 0;
    }
    skipCompose_ = state_.seek >= 0 && seekPlan_.Skip(seekRecord_++);
    const uint8_t tag = rec[0];
    const uint8_t* payload = rec.data() + 5;
    const size_t plen = rec.size() - 5;
    uint32_t time;
    std::memcpy(&time, payload, sizeof time);
    int32_t t = static_cast<int32_t>(time);
    bool use = true;
    if (list_ && !MapToTimeline(tag, payload, plen, t, use)) break;
    if (!use) continue;
    if (!Dispatch(tag, payload, plen, t)) break;
    // Until the playback runs, nothing waits on this thread's pauses but
    // the start itself.
    if (++counter_ % 30 == 0 && state_.seek < 0 && state_.presenting) Nap(20);
  }
  if (list_ && state_.running) {
    // Frozen stretches behind the source's end still sound.
    const size_t nseg = run_.list->frames.size();
    for (; curSeg_ < nseg && state_.running; ++curSeg_)
      if (KindOf(run_.list->frames[curSeg_]) == SegKind::Frozen) LeaveSegment(curSeg_);
  }
  if (state_.seek >= 0 && state_.running) ShowSeekedFrame();
}

void RecordDecoder::BeginRun() {
  sound_.pcm().Reset();
  fetcher_.BeginRun();
  PlayerTrace("[CocxPlayer::DecodeToFrame] W%d H%d\n", presenter_.width(), presenter_.height());
  {
    plat::CsLock l(presenter_.lock());
    if (presenter_.width() == 0 || presenter_.height() == 0) presenter_.ResizeLocked(800, 600);
    presenter_.ForgetCursorsLocked();
  }
  decCursorPic_ = -1;
  placeholderPic_ = -1;
  if (frameW_ > 0 && frameH_ > 0) ComputePlacement();
  // Camera pictures are decoded only for a window that shows them.
  cam_ = run_.camera && camera_.usable() && camera_.Begin(run_.cameraW, run_.cameraH);
  state_.cameraRun = cam_;
  seekHasCamera_ = false;
  if (cam_) PlayerTrace("[CocxPlayer::DecodeToFrame] ---bDecodeVideo:glen = %d\n", run_.cameraW * run_.cameraH);
  curSeg_ = 0;
  if (list_) {
    OpenTracks();
    const int32_t start = run_.list->SegmentOfTimeline(state_.baseTime);
    curSeg_ = start < 0 ? run_.list->frames.size() : static_cast<size_t>(start);
  }
  counter_ = 0;
  seekPiece_ = fetcher_.nextPiece();
  planned_ = state_.live || list_ || state_.seek < 0;
  seekRecord_ = 0;
  seekPlan_.Clear();
  snapStart_ = 0;
}

RecordDecoder::Take RecordDecoder::NextRecord(std::vector<uint8_t>& rec) {
  if (sound_.pcm().Fill() >= kPcmHighWater || presenter_.QueueFull() || (cam_ && camera_.QueueFull())) {
    Nap(150);
    return Take::Again;
  }
  const bool live = state_.live;
  bool got = false, eof = false, damaged = false, waitPiece = false;
  {
    plat::CsLock l(fetcher_.lock());
    if (!live && !fetcher_.FetchAheadLocked()) damaged = true;
    if (!damaged && !planned_) {
      if (fetcher_.PieceInLocked(seekPiece_))
        PlanSeekLocked(seekPiece_);
      else
        waitPiece = true;
    }
    if (!damaged && !waitPiece) got = fetcher_.TakeRecordLocked(rec, eof, damaged);
  }
  if (waitPiece) {
    Nap(fetcher_.pending() ? 1 : 5);
    return Take::Again;
  }
  if (damaged) {
    PlayerTrace("[CocxPlayer::DecodeToFrame] damaged record\n");
    host_.Post(PlayerErrorMessage, kErrFileAccess);
    return Take::Stop;
  }
  if (!got) {
    if (live) {
      if (state_.dataEnded) {
        state_.streamEnded = true;
        return Take::Stop;
      }
      Nap(100);
      return Take::Again;
    }
    if (fetcher_.failed()) return Take::Stop;
    // Every piece is in and still no whole record: the file ends early.
    if (fetcher_.allFetched()) {
      if (fetcher_.unreadBytes() > 0) host_.Post(PlayerErrorMessage, kErrFileAccess);
      return Take::Stop;
    }
    Nap(fetcher_.pending() ? 5 : 100);
    return Take::Again;
  }
  if (eof) {
    PlayerTrace("[CocxPlayer::DecodeToFrame] EOF_DELIMITER\n");
    return Take::Stop;
  }
  return Take::Record;
}

void RecordDecoder::PlanSeekLocked(int32_t piece) {
  const int32_t count = run_.indexCount;
  // The key frame may bring the picture size of its piece.
  const zqIndex& key = index_[static_cast<size_t>(std::min(piece, count))];
  const bool sized = piece < count && key.width > 0 && key.height > 0;
  const int32_t w = sized ? key.width : frameW_, h = sized ? key.height : frameH_;
  const int32_t seek = state_.seek;
  std::vector<size_t> starts;
  if (sized) starts = ahead_.snapshots().RecordsOf(piece, w, h);
  // The next seeks are likely near this one: its piece's snapshots first.
  if (piece < count) ahead_.Prefer(piece);
  seekPlan_.Make(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seek, w, h, jpegUsable_, starts);
  snapStart_ = seekPlan_.start();
  if (snapStart_ > 0) {
    snapImage_.resize(static_cast<size_t>(w) * h * 3);
    if (!ahead_.snapshots().Restore(piece, snapStart_, snapImage_.data(), w, h)) {
      seekPlan_.Make(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seek, w, h, jpegUsable_);
      snapStart_ = 0;
    }
  }
  if (ComposeSeekStretch(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seekPlan_, w, h, screen_,
                         presenter_.lock(), snapStart_ > 0 ? &snapImage_ : nullptr))
    snapStart_ = 0;
  planned_ = true;
}

bool RecordDecoder::MapToTimeline(uint8_t tag, const uint8_t* payload, size_t plen, int32_t& t, bool& use) {
  const PlayListSet& list = *run_.list;
  const size_t nseg = list.frames.size();
  // Segments are walked in order; a frozen one is left once the source
  // reaches its picture's time.
  while (curSeg_ < nseg) {
    const FrameSegRecord& s = list.frames[curSeg_];
    const bool passed = KindOf(s) == SegKind::Frozen ? t >= s.srcPos : t >= s.srcPosEnd;
    if (!passed) break;
    LeaveSegment(curSeg_);
    ++curSeg_;
  }
  if (curSeg_ >= nseg || !state_.running) return false;  // past the last segment
  const FrameSegRecord& cs = list.frames[curSeg_];
  const bool inside = t >= cs.srcPos;
  const bool cut = KindOf(cs) == SegKind::CutMarker;
  if (!inside || cut) {
    // Cut away, or inside a cut marker: pictures are composed, not shown;
    // a marker's sound is that of its last record.
    if (tag == FRAME && plen >= 4 + sizeof(ScreenBlock)) {
      ScreenBlock b;
      std::memcpy(&b, payload + 4, sizeof b);
      plat::CsLock l(presenter_.lock());
      if (screen_.Compose(b, payload + 16, plen - 16)) lastComposedTime_ = t;
    }
    if (!inside || (tag != AUDIO && tag != AUDIO_MEND) || t != cs.srcPosEnd - 1) {
      use = false;
      return true;
    }
  }
  t = list.SourceToTimeline(t);
  return true;
}

bool RecordDecoder::Dispatch(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t) {
  switch (tag) {
    case FRAME:
      if (plen >= 4 + sizeof(ScreenBlock)) HandleFrame(payload, plen, t);
      break;
    case CURSOR:
      HandleCursor(payload, plen, t, false);
      break;
    case CURSOR_PIC:
      HandleCursor(payload, plen, t, true);
      break;
    case AUDIO:
    case AUDIO_MEND:
      if (list_ && t >= run_.list->Duration()) {
        lastAudioTime_ = run_.list->Duration() - 128;
        return false;
      }
      if (HandleAudio(payload, plen, t)) {
        ShowSeekedFrame();
        counter_ = 0;
      }
      break;
    case VIDEO:
    case VIDEX:
      if (cam_) HandleCamera(tag, payload, plen, t);
      break;
    default:
      break;  // CMD
  }
  return true;
}

}  // namespace zqplayer
