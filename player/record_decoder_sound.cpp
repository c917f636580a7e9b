// The record decoder's sound: the decoder of AUDIO records, the play list's
// track files whose sound replaces the media's own, frozen segments that
// sound while their picture stands, and the PCM into the sound output.
#include <algorithm>
#include <cstring>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/ticks.h"
#include "player/player_trace.h"
#include "player/record_decoder.h"

namespace zqplayer {

bool RecordDecoder::OpenSound() {
  audioLib_ = std::make_unique<zqaudio::ZqAudioBinding>();
  if (!audioLib_->Load()) {
    componentText_ = kZqAudioMissingText;
    host_.Post(ComponentMessage, 0);
    audioLib_.reset();
    return false;
  }
  // A live stream's header, with the sound's format, arrives in the stream.
  if (state_.live) {
    // A download that ended without a header brings none.
    while (state_.running && !state_.liveHeader.Wait(50) && !state_.dataEnded) {
    }
    if (!state_.running || !state_.liveHeader.IsSet()) return false;
    state_.seek = state_.baseTime.load();
    PlayerTrace("[CocxPlayer::DecodeToFrame] m_tSeek=%d\n", state_.seek.load());
  }
  if (audioLib_->initDec(std::max<int32_t>(int32_t{header_.codec.channels}, 1), header_.codec.sampleRate, 16,
                         int32_t{header_.codec.audioKbps} * 1000, &opus_) < 0) {
    opus_ = nullptr;
    return false;
  }
  return true;
}

void RecordDecoder::CloseSound() {
  if (audioLib_ && opus_) audioLib_->destroyDec(opus_);
  opus_ = nullptr;
  audioLib_.reset();
}

void RecordDecoder::OpenTracks() {
  CloseTracks();
  const std::vector<std::string>& sources = run_.list->sources;
  trackFiles_.assign(sources.size(), nullptr);
  trackPos_.assign(sources.size(), 0);
  for (size_t i = 0; i < sources.size(); ++i) {
    // The media's own records can be read again only from a local file.
    if (i > 0 || run_.local) trackFiles_[i] = std::fopen(i == 0 ? run_.uri.c_str() : sources[i].c_str(), "rb");
  }
}

void RecordDecoder::CloseTracks() {
  for (FILE*& f : trackFiles_)
    if (f) {
      std::fclose(f);
      f = nullptr;
    }
}

void RecordDecoder::PutPcm(const uint8_t* pcm, int32_t n) {
  while (sound_.pcm().Put(pcm, n) == 0) {
    if (!state_.running) return;
    plat::Sleep(20);
  }
}

void RecordDecoder::NoteAudio(int32_t t) {
  state_.decodedTime = std::max(state_.decodedTime.load(), t);
  lastAudioTime_ = t;
}

bool RecordDecoder::DecodePacket(const uint8_t* p, int32_t n, std::vector<uint8_t>& pcm) {
  pcm.assign(16384, 0);
  const int32_t got = audioLib_->decode(p, n, reinterpret_cast<int16_t*>(pcm.data()), opus_);
  if (got <= 0) {
    pcm.assign(kPcmPerRecord, 0);  // a damaged packet plays as silence, keeping time
    return false;
  }
  pcm.resize(static_cast<size_t>(std::min(got, 16384)));
  return true;
}

bool RecordDecoder::ReadTrackPacket(size_t source, int32_t t, std::vector<uint8_t>& packet) {
  FILE* f = source < trackFiles_.size() ? trackFiles_[source] : nullptr;
  if (!f) return false;
  if (trackPos_[source] == 0) trackPos_[source] = source == 0 ? zq::kHeaderSize : zq::kAudioTrackHeaderSize;
  // A later record ends the search and is read again by the next call.
  zq::RecordReader records(f, static_cast<uint64_t>(trackPos_[source]),
                           static_cast<uint64_t>(std::max<int64_t>(zq::FileSize(f), 0)), 4096);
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

bool RecordDecoder::HandleAudio(const uint8_t* p, size_t n, int32_t t) {
  NoteAudio(t);
  const int32_t seek = state_.seek;
  if (seek >= 0 && t < seek) return false;
  const uint8_t* packet = p + 4;
  int32_t len = static_cast<int32_t>(n - 4);
  int32_t vol = 100;
  std::vector<uint8_t> other;
  bool silent = false;
  if (list_) {
    const AudioSegRecord* a = run_.list->AudioAt(t);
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
  return seek >= 0;
}

void RecordDecoder::LeaveSegment(size_t seg) {
  const FrameSegRecord& s = run_.list->frames[seg];
  switch (KindOf(s)) {
    case SegKind::Frozen:
      if (state_.seek >= 0 && run_.seekInFrozen) ShowSeekedFrame();
      FillFrozen(s, state_.baseTime);
      break;
    case SegKind::CutMarker:
      if (state_.seek < 0) {
        PresentEntry e;
        {
          plat::CsLock l(presenter_.lock());
          screen_.WholePicture(e.patch);
        }
        e.time = s.pos;
        e.full = true;
        presenter_.Queue(std::move(e), state_.running);
      }
      break;
    case SegKind::Moving:
      break;
  }
}

void RecordDecoder::FillFrozen(const FrameSegRecord& seg, int32_t from) {
  if (from >= seg.posEnd) return;
  std::vector<uint8_t> pcm, packet;
  for (int32_t t = seg.pos; t < seg.posEnd && state_.running; t += 64) {
    if (t < from) continue;
    while (sound_.pcm().Fill() >= kPcmHighWater && state_.running) Nap(150);
    const AudioSegRecord* a = run_.list->AudioAt(t);
    if (!a || a->fileIndex < 0 || a->volPercent <= 0 ||
        !ReadTrackPacket(static_cast<size_t>(a->fileIndex), t - a->pos + a->srcPos, packet)) {
      pcm.assign(kPcmPerRecord, 0);
    } else {
      DecodePacket(packet.data(), static_cast<int32_t>(packet.size()), pcm);
      ScaleSamples(reinterpret_cast<int16_t*>(pcm.data()), pcm.size() / 2, a->volPercent);
    }
    if (host_.pcmDecoded) host_.pcmDecoded(t, reinterpret_cast<const int16_t*>(pcm.data()), pcm.size() / 2);
    PutPcm(pcm.data(), static_cast<int32_t>(pcm.size()));
    NoteAudio(t);
  }
}

}  // namespace zqplayer
