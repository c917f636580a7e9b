// The decode thread: records from the stream buffer to the presentation
// queue and the PCM ring; the fetch thread that fills the stream buffer.
#include <algorithm>
#include <cstring>

#include "core/format/cursor_picture.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "plat/base/ticks.h"
#include "plat/ext/zqAudio/zqaudio_binding.h"
#include "player/player_engine.h"
#include "player/player_trace.h"
#include "player/seek_compose.h"

namespace zqplayer {

namespace {

template <typename T>
T LoadAt(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The cache holds top-down rows of 4 bytes a pixel.
bool UnpackCursor(const uint8_t* payload, size_t n, std::vector<uint8_t>& out) {
  zq::CursorImage image;
  if (!zq::UnpackCursorPicture(payload, n, image)) return false;
  const size_t w = static_cast<size_t>(image.width);
  out.resize(w * static_cast<size_t>(image.height) * 4);
  for (int32_t r = 0; r < image.height; ++r) {
    const uint8_t* src = image.rows.data() + static_cast<size_t>(r) * image.rowBytes;
    uint8_t* dst = out.data() + static_cast<size_t>(r) * w * 4;
    for (size_t c = 0; c < w; ++c, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0xFF;
    }
  }
  return true;
}

}  // namespace

// The decode thread's waits end as soon as the workers are stopped, so that
// a seek never waits out a back-pressure pause.
void PlayerEngine::Nap(uint32_t ms) {
  for (uint32_t slept = 0; slept < ms && running_; slept += 10) plat::Sleep(std::min<uint32_t>(10, ms - slept));
}

void PlayerEngine::PutPcm(const uint8_t* pcm, int32_t n) {
  while (sound_.pcm().Put(pcm, n) == 0) {
    if (!running_) return;
    plat::Sleep(20);
  }
}

void PlayerEngine::ComputePlacement() {
  plat::CsLock l(presenter_.lock());
  if (screen_.width() != frameW_ || screen_.height() != frameH_) screen_.SetPictureSize(frameW_, frameH_);
  place_ = KeepRatio(frameW_, frameH_, presenter_.width(), presenter_.height(), false);
  screen_.SetPlacement(place_);
  presenter_.ClearLocked();
}

bool PlayerEngine::DecodePacket(const uint8_t* p, int32_t n, std::vector<uint8_t>& pcm) {
  pcm.assign(16384, 0);
  const int32_t got = audioLib_->decode(p, n, reinterpret_cast<int16_t*>(pcm.data()), opus_);
  if (got <= 0) {
    pcm.assign(kPcmPerRecord, 0);  // a damaged packet plays as silence, keeping time
    return false;
  }
  pcm.resize(static_cast<size_t>(std::min(got, 16384)));
  return true;
}

void PlayerEngine::DecodeToFrame(bool notify) {
  decodeDone_ = false;
  try {
    if (bv())
      DecodeBvLoop(notify);
    else
      DecodeLoop(notify);
  } catch (...) {
    PostToHost(PlayerErrorMessage, kErrNoMemory);
  }
  DecodeEnd();
}

void PlayerEngine::DecodeLoop(bool notify) {
  audioLib_ = std::make_unique<zqaudio::ZqAudioBinding>();
  if (!audioLib_->Load()) {
    componentText_ = kZqAudioMissingText;
    PostToHost(ComponentMessage, 0);
    audioLib_.reset();
    return;
  }
  // A live stream's header, with the sound's format, arrives in the stream.
  if (live_) {
    // A download that ended without a header brings none.
    while (running_ && !liveHeader_.Wait(50) && !dataEnded_) {
    }
    if (!running_ || !liveHeader_.IsSet()) return;
    seek_ = baseTime_.load();
    PlayerTrace("[CocxPlayer::DecodeToFrame] m_tSeek=%d\n", seek_.load());
  }
  if (audioLib_->initDec(std::max<int32_t>(int32_t{header_.codec.channels}, 1), header_.codec.sampleRate, 16,
                              int32_t{header_.codec.audioKbps} * 1000, &opus_) < 0) {
    opus_ = nullptr;
    return;
  }
  sound_.pcm().Reset();
  fetcher_.BeginRun();
  lastAudioTime_ = -1;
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
  const bool cam = cameraOutput_ && camera_.usable() && camera_.Begin(videoW_, videoH_);
  camRun_ = cam;
  seekHasCamera_ = false;
  if (cam) PlayerTrace("[CocxPlayer::DecodeToFrame] ---bDecodeVideo:glen = %d\n", videoW_.load() * videoH_.load());

  const bool list = active_.Active();
  const size_t nseg = active_.frames.size();
  size_t curSeg = 0;
  if (list) {
    for (FILE* f : trackFiles_)
      if (f) std::fclose(f);
    trackFiles_.assign(active_.sources.size(), nullptr);
    trackPos_.assign(active_.sources.size(), 0);
    for (size_t i = 0; i < active_.sources.size(); ++i) {
      // The media's own records can be read again only from a local file.
      if (i > 0 || local_) trackFiles_[i] = std::fopen(i == 0 ? uri_.c_str() : active_.sources[i].c_str(), "rb");
    }
    const int32_t start = active_.SegmentOfTimeline(baseTime_);
    curSeg = start < 0 ? nseg : static_cast<size_t>(start);
  }
  std::vector<uint8_t> rec;
  int counter = 0;
  // A seek in a file plans its blocks once the key frame's piece is in.
  const int32_t seekPiece = fetcher_.nextPiece();
  bool planned = live_ || list || seek_ < 0;
  size_t seekRecord = 0;
  seekPlan_.Clear();
  snapStart_ = 0;
  while (running_) {
    if (sound_.pcm().Fill() >= kPcmHighWater || presenter_.QueueFull() || (cam && camera_.QueueFull())) {
      Nap(150);
      continue;
    }
    bool got = false, eof = false, damaged = false, waitPiece = false;
    {
      plat::CsLock l(fetcher_.lock());
      if (!live_ && !fetcher_.FetchAheadLocked()) damaged = true;
      if (!damaged && !planned) {
        if (fetcher_.PieceInLocked(seekPiece)) {
          // The key frame may bring the picture size of its piece.
          const zqIndex& key = index_[static_cast<size_t>(std::min(seekPiece, indexCount_))];
          const bool sized = seekPiece < indexCount_ && key.width > 0 && key.height > 0;
          const int32_t w = sized ? key.width : frameW_, h = sized ? key.height : frameH_;
          std::vector<size_t> starts;
          if (sized) starts = ahead_.snapshots().RecordsOf(seekPiece, w, h);
          seekPlan_.Make(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seek_, w, h, jpegUsable_, starts);
          snapStart_ = seekPlan_.start();
          if (snapStart_ > 0) {
            snapImage_.resize(static_cast<size_t>(w) * h * 3);
            if (!ahead_.snapshots().Restore(seekPiece, snapStart_, snapImage_.data(), w, h)) {
              seekPlan_.Make(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seek_, w, h, jpegUsable_);
              snapStart_ = 0;
            }
          }
          if (ComposeSeekStretch(fetcher_.unreadLocked(), fetcher_.unreadBytes(), seekPlan_, w, h, screen_,
                                 presenter_.lock(), snapStart_ > 0 ? &snapImage_ : nullptr))
            snapStart_ = 0;
          planned = true;
        } else {
          waitPiece = true;
        }
      }
      if (!damaged && !waitPiece) got = fetcher_.TakeRecordLocked(rec, eof, damaged);
    }
    if (waitPiece) {
      Nap(fetcher_.pending() ? 1 : 5);
      continue;
    }
    if (damaged) {
      PlayerTrace("[CocxPlayer::DecodeToFrame] damaged record\n");
      PostToHost(PlayerErrorMessage, kErrFileAccess);
      break;
    }
    if (!got) {
      if (live_) {
        if (dataEnded_) {
          streamEnded_ = true;
          break;
        }
        Nap(100);
        continue;
      }
      if (fetcher_.failed()) break;
      // Every piece is in and still no whole record: the file ends early.
      if (fetcher_.allFetched()) {
        if (fetcher_.unreadBytes() > 0) PostToHost(PlayerErrorMessage, kErrFileAccess);
        break;
      }
      Nap(fetcher_.pending() ? 5 : 100);
      continue;
    }
    if (eof) {
      PlayerTrace("[CocxPlayer::DecodeToFrame] EOF_DELIMITER\n");
      break;
    }
    if (seek_ >= 0 && snapStart_ > 0 && seekRecord == snapStart_) {
      // The snapshot is the picture every record before it made.
      plat::CsLock l(presenter_.lock());
      screen_.SwapImage(snapImage_);
      snapStart_ = 0;
    }
    skipCompose_ = seek_ >= 0 && seekPlan_.Skip(seekRecord++);
    const uint8_t tag = rec[0];
    const uint8_t* payload = rec.data() + 5;
    const size_t plen = rec.size() - 5;
    int32_t t = static_cast<int32_t>(LoadAt<uint32_t>(payload));

    if (list) {
      // Segments are walked in order; a frozen one is left once the source
      // reaches its picture's time.
      while (curSeg < nseg) {
        const FrameSegRecord& s = active_.frames[curSeg];
        const bool passed = KindOf(s) == SegKind::Frozen ? t >= s.srcPos : t >= s.srcPosEnd;
        if (!passed) break;
        LeaveSegment(curSeg, notify);
        ++curSeg;
      }
      if (curSeg >= nseg || !running_) break;  // past the last segment
      const FrameSegRecord& cs = active_.frames[curSeg];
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
        if (!inside || (tag != AUDIO && tag != AUDIO_MEND) || t != cs.srcPosEnd - 1) continue;
      }
      t = active_.SourceToTimeline(t);
    }

    bool stop = false;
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
        if (list && t >= active_.Duration()) {
          lastAudioTime_ = active_.Duration() - 128;
          stop = true;
          break;
        }
        if (HandleAudio(payload, plen, t)) {
          ShowSeekedFrame(notify);
          counter = 0;
        }
        break;
      case VIDEO:
      case VIDEX:
        if (cam) HandleCamera(tag, payload, plen, t);
        break;
      default:
        break;  // CMD
    }
    if (stop) break;
    // Until the playback runs, nothing waits on this thread's pauses but
    // the start itself.
    if (++counter % 30 == 0 && seek_ < 0 && showRunning_) Nap(20);
  }
  if (list && running_) {
    // Frozen stretches behind the source's end still sound.
    for (; curSeg < nseg && running_; ++curSeg)
      if (KindOf(active_.frames[curSeg]) == SegKind::Frozen) LeaveSegment(curSeg, notify);
  }
  if (seek_ >= 0 && running_) ShowSeekedFrame(notify);
}

void PlayerEngine::LeaveSegment(size_t seg, bool notify) {
  const FrameSegRecord& s = active_.frames[seg];
  switch (KindOf(s)) {
    case SegKind::Frozen:
      if (seek_ >= 0 && seekInFrozen_) ShowSeekedFrame(notify);
      FillFrozen(s, baseTime_);
      break;
    case SegKind::CutMarker:
      if (seek_ < 0) {
        PresentEntry e;
        {
          plat::CsLock l(presenter_.lock());
          screen_.WholePicture(e.patch);
        }
        e.time = s.pos;
        e.full = true;
        presenter_.Queue(std::move(e), running_);
      }
      break;
    case SegKind::Moving:
      break;
  }
}

void PlayerEngine::DecodeEnd() {
  PlayerTrace("[CocxPlayer::DecodeToFrame] SetEnd\n");
  decodedFrameTime_ = std::max(decodedFrameTime_.load(), lastAudioTime_.load() + 64);
  static const uint8_t silence[3 * kPcmPerRecord] = {};
  PutPcm(silence, sizeof silence);
  sound_.pcm().SetEnd(true);
  if (audioLib_ && opus_) audioLib_->destroyDec(opus_);
  opus_ = nullptr;
  audioLib_.reset();
  fetcher_.JoinFetch();
  for (FILE*& f : trackFiles_)
    if (f) {
      std::fclose(f);
      f = nullptr;
    }
  decodeDone_ = true;
  ready_.Set();
  PlayerTrace("[CocxPlayer::DecodeToFrame] ~DecodeToFrame\n");
}

void PlayerEngine::HandleFrame(const uint8_t* p, size_t n, int32_t t) {
  ScreenBlock b;
  std::memcpy(&b, p + 4, sizeof b);
  const uint8_t* data = p + 4 + sizeof b;
  const size_t size = n - 4 - sizeof b;
  if (!live_ && indexCount_ > 0) {
    const uint32_t bt = LoadAt<uint32_t>(p);
    const auto it = std::lower_bound(index_.begin(), index_.begin() + indexCount_, bt,
                                     [](const zqIndex& e, uint32_t v) { return e.timeMs < v; });
    if (it != index_.begin() + indexCount_) {
      const zqIndex& e = *it;
      if (zq::BlockMatchesIndexEntry(b, bt, e)) {
        frameBpp_ = e.bitsPerPixel;
        if (e.width != frameW_ || e.height != frameH_ || screen_.width() != e.width) {
          frameW_ = e.width;
          frameH_ = e.height;
          ComputePlacement();
        }
      }
    }
  }
  if (screen_.width() == 0) return;
  if (seek_ >= 0) {
    // Painted over before the seek's target: its time counts, its pixels not.
    if (skipCompose_) {
      lastComposedTime_ = t;
      return;
    }
    PlayerTrace("[CocxPlayer::DecodeToFrame] m_Decoder.decoder2: %d %d\n", b.left, b.top);
    plat::CsLock l(presenter_.lock());
    if (screen_.Compose(b, data, size)) lastComposedTime_ = t;
    return;
  }
  PlayerTrace("[CocxPlayer::DecodeToFrame] m_Decoder.decoder: %d %d\n", b.left, b.top);
  PresentEntry e;
  bool ok;
  {
    plat::CsLock l(presenter_.lock());
    ok = screen_.ComposeAndCut(b, data, size, e.patch);
  }
  if (!ok) return;  // the block did not decode: its rectangle stays as it was
  lastComposedTime_ = t;
  e.time = t;
  e.full = e.patch.width == place_.width && e.patch.height == place_.height;
  presenter_.Queue(std::move(e), running_);
}

void PlayerEngine::HandleCamera(uint8_t tag, const uint8_t* payload, size_t plen, int32_t t) {
  if (plen <= 4 || !camera_.Decode(tag == VIDEO, payload + 4, plen - 4)) return;
  if (seek_ >= 0) {
    camera_.ShowNow(t);
    seekHasCamera_ = true;
  } else {
    camera_.Push(t);
  }
}

void PlayerEngine::HandleCursor(const uint8_t* p, size_t n, int32_t t, bool withPicture) {
  if (!showCursor_ || n < 8) return;
  const int16_t x = LoadAt<int16_t>(p + 4), y = LoadAt<int16_t>(p + 6);
  int32_t newPic = -1;
  if (withPicture) {
    if (n < 10) return;
    const uint16_t slot = LoadAt<uint16_t>(p + 8);
    if (slot >= zq::kCursorSlots) return;
    if (n > 10) {
      CursorPicture pic;
      bool ok = false;
      CursorPicInfo info;
      if (zq::ReadCursorPicInfo(p + 4, n - 4, info) == zq::CursorPicForm::Full) {
        pic.hotX = info.hotspotX;
        pic.hotY = info.hotspotY;
        ok = UnpackCursor(p + 4, n - 4, pic.pixels);
        if (ok) {
          pic.width = info.picWidth;
          pic.height = info.picHeight;
        }
      }
      if (!ok) {
        pic = CursorPicture{};
        pic.width = pic.height = 4;
        pic.pixels.assign(4 * 4 * 4, 0xFF);
        placeholderPic_ = slot;
      }
      plat::CsLock l(presenter_.lock());
      presenter_.StoreCursorLocked(slot, std::move(pic));
    }
    decCursorPic_ = slot;
    newPic = slot;
  }
  if (frameW_ == 0 || frameH_ == 0) return;
  int32_t sx = static_cast<int32_t>(int64_t{x} * place_.width / frameW_) + place_.x;
  int32_t sy = static_cast<int32_t>(int64_t{y} * place_.height / frameH_) + place_.y;
  int32_t hx = 0, hy = 0;
  if (decCursorPic_ >= 0) {
    plat::CsLock l(presenter_.lock());
    presenter_.HotSpotLocked(static_cast<size_t>(decCursorPic_), hx, hy);
  }
  if (decCursorPic_ >= 0 && decCursorPic_ == placeholderPic_) sx = presenter_.width();  // the cursor leaves the picture
  const int32_t ax = sx - hx, ay = sy - hy;
  const bool moved = ax != lastCx_ || ay != lastCy_;
  if (seek_ < 0 && (withPicture || moved)) {
    PresentEntry e;
    e.time = t;
    e.cursorOnly = true;
    e.cx = static_cast<int16_t>(ax);
    e.cy = static_cast<int16_t>(ay);
    e.cx2 = static_cast<int16_t>(sx);
    e.cy2 = static_cast<int16_t>(sy);
    e.cursorPic = newPic;
    presenter_.Queue(std::move(e), running_);
  }
  lastCx_ = realCursor_ ? ax : sx;
  lastCy_ = realCursor_ ? ay : sy;
}

bool PlayerEngine::ReadTrackPacket(size_t source, int32_t t, std::vector<uint8_t>& packet) {
  FILE* f = source < trackFiles_.size() ? trackFiles_[source] : nullptr;
  if (!f) return false;
  if (trackPos_[source] == 0) trackPos_[source] = source == 0 ? zq::kHeaderSize : zq::kAudioTrackHeaderSize;
  // A later record ends the search and is read again by the next call.
  zq::RecordReader records(f, static_cast<uint64_t>(trackPos_[source]), static_cast<uint64_t>(std::max<int64_t>(zq::FileSize(f), 0)),
                           4096);
  records.PassUnknownTags();
  for (zq::RecordInfo info; records.Next(info);) {
    if (info.length > (1u << 20) || info.timeMs > t) return false;
    trackPos_[source] = static_cast<int64_t>(records.position());
    if ((info.tag == AUDIO || info.tag == AUDIO_MEND) && info.timeMs == t) {
      packet.resize(records.payloadSize());
      return records.ReadPayload(packet.data(), packet.size());
    }
  }
  return false;
}

bool PlayerEngine::HandleAudio(const uint8_t* p, size_t n, int32_t t) {
  decodedFrameTime_ = std::max(decodedFrameTime_.load(), t);
  lastAudioTime_ = t;
  if (seek_ >= 0 && t < seek_) return false;
  const uint8_t* packet = p + 4;
  int32_t len = static_cast<int32_t>(n - 4);
  int32_t vol = 100;
  std::vector<uint8_t> other;
  bool silent = false;
  if (active_.Active()) {
    const AudioSegRecord* a = active_.AudioAt(t);
    if (!a || a->fileIndex < 0 || a->volPercent <= 0) {
      silent = true;
    } else {
      vol = a->volPercent;
      if (a->fileIndex > 0 && ReadTrackPacket(static_cast<size_t>(a->fileIndex), t - a->pos + a->srcPos, other)) {
        packet = other.data();
        len = static_cast<int32_t>(other.size());
      }
    }
  }
  std::vector<uint8_t> pcm;
  if (silent) {
    pcm.assign(kPcmPerRecord, 0);
  } else {
    DecodePacket(packet, len, pcm);
    ScaleSamples(reinterpret_cast<int16_t*>(pcm.data()), pcm.size() / 2, vol);
  }
  if (host_.pcmDecoded) host_.pcmDecoded(t, reinterpret_cast<const int16_t*>(pcm.data()), pcm.size() / 2);
  PutPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
  return seek_ >= 0;
}

void PlayerEngine::FillFrozen(const FrameSegRecord& seg, int32_t from) {
  if (from >= seg.posEnd) return;
  std::vector<uint8_t> pcm, packet;
  for (int32_t t = seg.pos; t < seg.posEnd && running_; t += 64) {
    if (t < from) continue;
    while (sound_.pcm().Fill() >= kPcmHighWater && running_) Nap(150);
    const AudioSegRecord* a = active_.AudioAt(t);
    if (!a || a->fileIndex < 0 || a->volPercent <= 0 ||
        !ReadTrackPacket(static_cast<size_t>(a->fileIndex), t - a->pos + a->srcPos, packet)) {
      pcm.assign(kPcmPerRecord, 0);
    } else {
      DecodePacket(packet.data(), static_cast<int32_t>(packet.size()), pcm);
      ScaleSamples(reinterpret_cast<int16_t*>(pcm.data()), pcm.size() / 2, a->volPercent);
    }
    if (host_.pcmDecoded) host_.pcmDecoded(t, reinterpret_cast<const int16_t*>(pcm.data()), pcm.size() / 2);
    PutPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
    decodedFrameTime_ = std::max(decodedFrameTime_.load(), t);
    lastAudioTime_ = t;
  }
}

void PlayerEngine::ShowSeekedFrame(bool notify) {
  Patch whole;
  {
    plat::CsLock l(presenter_.lock());
    screen_.WholePicture(whole);
    presenter_.ShowWholeLocked(whole, decCursorPic_, lastCx_, lastCy_);
  }
  if (host_.invalidate) host_.invalidate(0, 0, presenter_.width(), presenter_.height());
  if (camRun_) PostCamera(seekHasCamera_);
  lastFrameTime_ = lastComposedTime_;
  currentTime_ = active_.Active() ? baseTime_.load() : decodedFrameTime_.load();
  seek_ = -1;
  ready_.Set();
  NotifySeekDone(notify);
}

}  // namespace zqplayer
