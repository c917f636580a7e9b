// The second build's engine: no media file, a timeline of segments of
// series files (Vorbis sound, camera track) played by the decode thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/format/record_reader.h"
#include "plat/base/ticks.h"
#include "player/bv_vorbis_modes.h"
#include "player/player_engine.h"
#include "player/player_trace.h"
#include "player/vorbis_decoder.h"

namespace zqplayer {

namespace {

constexpr uint32_t kBvRecordLimit = 10u << 20;  // the decode thread's record buffer
constexpr uint32_t kUiWaitLimitMs = 30000;

uint32_t TimeOf(const std::vector<uint8_t>& rec) {
  uint32_t t;
  std::memcpy(&t, rec.data() + 5, 4);
  return t;
}

// One record of a series file, whole; false at its end (the delimiter, the
// file's end, a record that is damaged or longer than the decode buffer).
bool ReadSeriesRecord(zq::RecordReader& records, std::vector<uint8_t>& rec) {
  zq::RecordInfo info;
  if (!records.Next(info) || info.length > kBvRecordLimit) return false;
  rec.resize(info.length);
  return records.ReadRecord(rec.data());
}

bool IsAudio(uint8_t tag) { return tag == AUDIO || tag == AUDIO_MEND; }

// The last VIDEO record before the first record whose time + 64 passes
// srcPos (the first record when there is none), so that camera decoding
// starts at a key picture.
uint64_t KeyPictureOffset(FILE* f, uint64_t limit, int32_t srcPos) {
  zq::RecordReader records(f, zq::kAudioTrackHeaderSize, limit, 64 * 1024);
  records.PassUnknownTags();
  uint64_t key = zq::kAudioTrackHeaderSize;
  for (zq::RecordInfo info; records.Next(info);) {
    if (info.length > kBvRecordLimit || int64_t{static_cast<uint32_t>(info.timeMs)} + 64 > srcPos) break;
    if (info.tag == VIDEO) key = info.offset;
  }
  return key;
}

// The last length-prefixed packet of an AUDIO record, with its length.
std::vector<uint8_t> LastPacket(const std::vector<uint8_t>& rec) {
  std::vector<uint8_t> out;
  if (rec.size() < 9) return out;
  ForEachPacket(rec.data() + 9, rec.size() - 9, [&](const uint8_t* p, size_t n, size_t) {
    out.assign(p - 2, p + n);
  });
  return out;
}

int32_t Timeline(const BvSegRecord& s, uint32_t t) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{s.pos} - s.srcPos + t, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t PlayerEngine::InitBv() {
  Terminator();
  openState_ = kStateClosed;
  fetcher_.Restart(0);
  state_.lastFrameTime = 0;
  state_.running = true;
  uri_.clear();
  state_.live = false;
  liveState_ = kNotLive;
  openErrorText_.clear();
  // The header the build plays by: no screen, sound of 32 kbit/s mono at
  // 32 kHz, a camera size code so that a camera window can be placed.
  header_ = ZQ_Header{};
  header_.version = 0x0500;
  header_.bitsPerPixel = 24;
  header_.attributes = zq::kCamera240;
  header_.codec.audioKbps = 32;
  header_.codec.sampleRate = 32000;
  header_.codec.channels = 1;
  header_.codec.msPerAudioRecord = 64;
  header_.codec.pcmBytesPerAudioRecord = zq::kPcmBytesPerAudioRecord;
  header_.codec.cameraFps = zq::kCameraFps;
  bvQuality_ = 1;
  decoder_.SetPictureSize(header_.width, header_.height);
  index_.assign(1, zqIndex{});
  indexCount_ = 0;
  outFormat_.channels = 1;
  outFormat_.rate = 32000;
  outFormat_.bits = 16;
  PlayerTrace("[CocxPlayer::InitFile] m_xVideo %dx%d\n", 0, 0);
  openState_ = kStateOpen;
  return 1;
}

int32_t PlayerEngine::SetBvPlayList(const std::string& series, int32_t, const BvSegRecord* segs, int32_t segCount) {
  bvPending_ = BvPlayList{};
  bvPending_.files = SplitSources(series);
  if (segs && segCount > 0) bvPending_.segs.assign(segs, segs + segCount);
  return 1;
}

int32_t PlayerEngine::RefreshBvPlayList() {
  if (bvPending_.files.empty()) return 0;
  // The decode and presentation threads read the active list: it is
  // replaced only while neither runs, else at the next seek, which stops
  // the workers first.
  if (decoder_.Busy() || clock_.Busy()) {
    bvRefreshPending_ = true;
    return 1;
  }
  decoder_.Join();
  bvActive_ = std::move(bvPending_);
  bvPending_ = BvPlayList{};
  return 1;
}

int32_t PlayerEngine::doSetPosBv(int32_t t, bool wait, bool notify) {
  if (openState_ < kStateOpen) return 0;
  Terminator();
  ApplyPendingAreaSize();
  if (host_.invalidate) host_.invalidate(0, 0, presenter_.width(), presenter_.height());
  if (bvRefreshPending_) {
    bvActive_ = std::move(bvPending_);
    bvPending_ = BvPlayList{};
    bvRefreshPending_ = false;
  }
  ClearPicturesFrom(t);
  const int32_t tt = t < 1 ? 0 : static_cast<int32_t>((int64_t{t} + 63) / 64 * 64);
  state_.baseTime = tt;
  state_.seek = tt;
  state_.ready.Reset();
  state_.running = true;
  decoder_.Start(MakeRun(notify), [this, notify] { DecodeBvLoop(notify); });
  if (wait) {
    const uint64_t until = plat::GetTickCount64() + kUiWaitLimitMs;
    while (!state_.ready.Wait(20) && state_.running && plat::GetTickCount64() < until) plat::PumpMessages();
  }
  return 1;
}

void PlayerEngine::BvShowSeekedFrame(bool decodeVideo, bool haveVideo, bool notify) {
  if (host_.invalidate) host_.invalidate(0, 0, presenter_.width(), presenter_.height());
  if (decodeVideo) PostCamera(haveVideo);
  state_.lastFrameTime = state_.seek.load();
  state_.seek = -1;
  state_.currentTime = active_.Active() ? state_.lastFrameTime.load() : state_.decodedTime.load();
  state_.ready.Set();
  NotifySeekDone(notify);
}

void PlayerEngine::BvSeekDone(bool notify, bool seekHasCamera) {
  if (state_.seek < 0) return;
  if (host_.invalidate) host_.invalidate(0, 0, presenter_.width(), presenter_.height());
  if (state_.cameraRun) PostCamera(seekHasCamera);
  state_.lastFrameTime = state_.baseTime.load();
  state_.currentTime = state_.baseTime.load();
  state_.seek = -1;
  state_.ready.Set();
  NotifySeekDone(notify);
}

void PlayerEngine::DecodeBvLoop(bool notify) {
  // Without the header packets of the quality the sound plays as silence,
  // so that the timeline and its clock still run.
  VorbisDecoder vorbis;
  const uint8_t* res = nullptr;
  size_t resSize = 0;
  if (!FindHeaderResource(BvResourceOfQuality(bvQuality_), res, resSize)) {
    PlayerTrace("[CocxPlayer::DecodeToFrame] no HEADER %d\n", BvResourceOfQuality(bvQuality_));
  } else if (const int r = vorbis.Setup(res, resSize); r != 0) {
    PlayerTrace("[CocxPlayer::DecodeToFrame] vorbis header error %d\n", r);
  }
  sound_.pcm().Reset();
  PlayerTrace("[CocxPlayer::DecodeToFrame] W%d H%d\n", presenter_.width(), presenter_.height());
  {
    plat::CsLock l(presenter_.lock());
    if (presenter_.width() == 0 || presenter_.height() == 0) presenter_.ResizeLocked(800, 600);
  }

  // The series files; a file that does not open closes those opened before.
  const BvPlayList& list = bvActive_;
  std::vector<FILE*> files(list.files.size(), nullptr);
  struct Closer {
    std::vector<FILE*>& files;
    ~Closer() {
      for (FILE* f : files)
        if (f) std::fclose(f);
    }
  } closer{files};
  std::vector<uint16_t> camW(list.files.size(), 0), camH(list.files.size(), 0);
  for (size_t i = 0; i < list.files.size(); ++i) {
    files[i] = std::fopen(list.files[i].c_str(), "rb");
    if (!files[i]) {
      for (size_t j = 0; j < i; ++j)
        if (files[j]) {
          std::fclose(files[j]);
          files[j] = nullptr;
        }
      continue;
    }
    AudioTrackHeader head{};
    if (std::fread(&head, 1, sizeof head, files[i]) == sizeof head) {
      camW[i] = head.pictureWidth;
      camH[i] = head.pictureHeight;
    }
  }

  bvCamera_.assign(list.files.size(), 0);
  for (size_t i = 0; i < list.files.size(); ++i) bvCamera_[i] = files[i] && (camW[i] != 0 || camH[i] != 0);
  const bool cam = cameraOutput_ && camera_.usable() && camera_.Begin(videoW_, videoH_);
  state_.cameraRun = cam;
  bool seekHasCamera = false;
  if (cam) PlayerTrace("[CocxPlayer::DecodeToFrame] ---bDecodeVideo:dlen = %d\n", videoW_.load() * videoH_.load() * 3 + 4);

  const int32_t first = list.SegmentAt(state_.seek);
  if (first < 0) {
    BvSeekDone(notify, seekHasCamera);  // no segment holds the target: nothing to play
    return;
  }
  std::vector<uint8_t> rec, before, joined;
  std::vector<int16_t> pcm;
  for (size_t si = static_cast<size_t>(first); si < list.segs.size() && state_.running; ++si) {
    BvSegRecord seg = list.segs[si];
    const bool seekSeg = si == static_cast<size_t>(first);
    if (seekSeg) {
      // This run starts inside the segment; the stored list keeps it whole.
      const int32_t cut = state_.seek - seg.pos;
      seg.pos += cut;
      seg.srcPos += cut;
      seg.len -= cut;
    }
    FILE* f = seg.fileIndex >= 0 && static_cast<size_t>(seg.fileIndex) < files.size()
                  ? files[static_cast<size_t>(seg.fileIndex)]
                  : nullptr;
    bool ended = !f;
    const bool camFile = cam && f && bvCamera_[static_cast<size_t>(seg.fileIndex)] != 0;
    std::optional<zq::RecordReader> records;
    if (!ended) {
      const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(zq::FileSize(f), 0));
      records.emplace(f, zq::kAudioTrackHeaderSize, size, 256 * 1024);
      records->PassUnknownTags();
      if (camFile) records->Seek(KeyPictureOffset(f, size, seg.srcPos));
    }
    camera_.Restart();
    before.clear();
    // Positioning: records before the segment's start are passed over.
    while (!ended && state_.running) {
      if (!ReadSeriesRecord(*records, rec)) {
        ended = true;
        break;
      }
      const uint32_t t = TimeOf(rec);
      if (int64_t{t} >= seg.srcPos && (!seekSeg || IsAudio(rec[0]))) {
        records->Seek(records->position() - rec.size());  // the segment starts with it
        break;
      }
      if (IsAudio(rec[0]) && int64_t{t} + 64 == seg.srcPos) before = rec;
      if (camFile && (rec[0] == VIDEO || rec[0] == VIDEX) && rec.size() > 9 &&
          camera_.Decode(rec[0] == VIDEO, rec.data() + 9, rec.size() - 9) && seekSeg) {
        camera_.ShowNow(seg.pos);
        seekHasCamera = true;
      }
    }
    if (seekSeg) BvSeekDone(notify, seekHasCamera);
    bool audioSeen = false;
    int nonAudio = 0;
    while (!ended && state_.running) {
      if (sound_.pcm().Fill() >= kPcmHighWater || (cam && camera_.QueueFull())) {
        decoder_.Nap(150);
        continue;
      }
      if (!ReadSeriesRecord(*records, rec)) break;
      const uint32_t t = TimeOf(rec);
      if (int64_t{t} >= int64_t{seg.srcPos} + seg.len) break;
      const int32_t tl = Timeline(seg, t);
      if (camFile && (rec[0] == VIDEO || rec[0] == VIDEX) && rec.size() > 9 &&
          camera_.Decode(rec[0] == VIDEO, rec.data() + 9, rec.size() - 9))
        camera_.Push(tl);
      if (!IsAudio(rec[0])) {
        if (audioSeen && ++nonAudio % 29 == 0) decoder_.Nap(20);
        continue;
      }
      audioSeen = true;
      nonAudio = 0;
      decoder_.NoteAudio(tl);
      const std::vector<uint8_t>* r = &rec;
      if (int64_t{t} == seg.srcPos && seg.srcPos != 0 && rec[0] != AUDIO_MEND && !before.empty()) {
        // The segment's first packet needs the one before it to decode
        // whole; the extra sound is cut off below.
        const std::vector<uint8_t> last = LastPacket(before);
        joined.assign(rec.begin(), rec.begin() + 9);
        joined.insert(joined.end(), last.begin(), last.end());
        joined.insert(joined.end(), rec.begin() + 9, rec.end());
        joined[0] = AUDIO_MEND;
        const uint32_t len = static_cast<uint32_t>(joined.size());
        std::memcpy(joined.data() + 1, &len, 4);
        r = &joined;
      }
      pcm.clear();
      ForEachPacket(r->data() + 9, r->size() - 9,
                    [&](const uint8_t* p, size_t n, size_t) { vorbis.DecodePacket(p, n, pcm); });
      // One record's worth: the last 2048 samples, or what there is padded
      // with silence.
      int16_t block[kPcmPerRecord / 2] = {};
      const size_t take = std::min<size_t>(pcm.size(), kPcmPerRecord / 2);
      if (take > 0) std::memcpy(block, pcm.data() + (pcm.size() - take), take * 2);
      if (host_.pcmDecoded) host_.pcmDecoded(tl, block, kPcmPerRecord / 2);
      decoder_.PutPcm(reinterpret_cast<const uint8_t*>(block), kPcmPerRecord);
    }
  }
  BvSeekDone(notify, seekHasCamera);
}

}  // namespace zqplayer
