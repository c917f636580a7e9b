#include "advedit/audio_track_encoder.h"

#include <algorithm>
#include <cstring>

#include "advedit/adv_trace.h"
#include "advedit/record_stream.h"
#include "core/format/header_index.h"
#include "plat/base/job_progress.h"

namespace advedit {
namespace {

constexpr uint32_t kRingBlocks = 1600;

// The packet the coder stores for a block it could not encode.
bool IsGapRecord(const uint8_t* rec, size_t len) {
  return len == zq::kRecordHeadSize + sizeof zqaudio::kGapPacket &&
         std::memcmp(rec + zq::kRecordHeadSize, zqaudio::kGapPacket, sizeof zqaudio::kGapPacket) == 0;
}

}  // namespace

void ScaleVolume(const int16_t* in, int16_t* out, size_t bytes, int32_t volPercent) {
  if (volPercent <= 0) {
    std::memset(out, 0, bytes / 2 * 2);
    return;
  }
  const int32_t t = 3276700 / volPercent;
  for (size_t i = 0; i < bytes / 2; ++i) {
    const int32_t s = in[i];
    if (s >= t) out[i] = 32767;
    else if (s <= -t) out[i] = -32767;
    else out[i] = static_cast<int16_t>(s * volPercent / 100);
  }
}

bool CAdvEditorAudioEnc::Restart(int32_t pos) {
  start_ = pos;
  time_ = static_cast<uint32_t>(pos);
  encoder_.reset();
  m_pWavBuf = std::make_unique<CSyncBuffer>(zqaudio::kBlockBytes, kRingBlocks);
  if (!m_pWavBuf->InitInstance()) {
    LogMessage("CAdvEditorAudioEnc::m_pWavBuf->InitInstance() failed");
    m_pWavBuf.reset();
    return false;
  }
  encoder_ = std::make_unique<VorbisCOder>();
  if (!encoder_->Init(zqaudio::kSampleRate, bitrate_, 1, m_pWavBuf.get())) {
    encoder_.reset();
    m_pWavBuf.reset();
    return false;
  }
  return true;
}

bool CAdvEditorAudioEnc::EncodeOne(FILE* out) {
  if (encoder_->Encode(*m_pWavBuf, time_, nullptr) <= 0) return false;
  uint8_t* rec = nullptr;
  const size_t n = encoder_->stream()->Peek(&rec, 1);
  if (n == 0 || !rec) return false;
  const bool ok = !IsGapRecord(rec, n) && zq::WriteExact(out, rec, n);
  encoder_->stream()->Consume(rec, n);
  return ok;
}

void CAdvEditorAudioEnc::SetProgress(int64_t t) {
  if (progress_ && total_ > 0)
    progress_->SetPhase(0, static_cast<int32_t>(std::clamp<int64_t>(t * 100 / total_, 0, 100)));
}

bool CAdvEditorAudioEnc::Encode(const std::string& trackPath, const std::vector<std::string>& sources,
                                const std::vector<AudioSegRecord>& segments) {
  std::vector<zq::StdFile> files;
  for (const std::string& s : sources) {
    files.emplace_back(s.c_str(), "rb");
    if (!files.back()) {
      LogMessage("CAdvEditorAudioEnc: cannot open %s", s.c_str());
      return false;
    }
  }
  zq::StdFile out(trackPath.c_str(), "wb");
  if (!out) return false;
  bitrate_ = AudioBitrate();
  AudioDecoder decoder;
  if (!decoder.Init(1, zqaudio::kSampleRate, bitrate_ * 1000)) return false;
  std::vector<std::unique_ptr<RecordStream>> streams;
  for (size_t i = 0; i < files.size(); ++i)
    streams.push_back(std::make_unique<RecordStream>(
        files[i].get(), i == 0 ? zq::kHeaderSize : zq::kAudioTrackHeaderSize));
  total_ = segments.empty() ? 0 : segments.back().posEnd;

  const std::vector<uint8_t> zero(zqaudio::kBlockBytes, 0);
  std::vector<uint8_t> body;
  int16_t pcm[zqaudio::kBlockSamples];
  int16_t scaled[zqaudio::kBlockSamples];
  auto fail = [&](const char* why) {
    LogMessage("CAdvEditorAudioEnc::Encode failed (%s)", why);
    return false;
  };
  for (const AudioSegRecord& seg : segments) {
    if (seg.posEnd < seg.pos || seg.pos < 0) return fail("segment out of order");
    const bool silent = seg.fileIndex == -1 || seg.volPercent == 0;
    if (!silent && (seg.fileIndex < 0 || static_cast<size_t>(seg.fileIndex) >= streams.size()))
      return fail("no such source");
    if (silent) {
      if (!Restart(seg.pos)) return fail("restart");
      while (static_cast<int64_t>(time_) < seg.posEnd) {
        if (!m_pWavBuf->Write(zero.data(), zqaudio::kBlockBytes)) return fail("ring");
        if (!EncodeOne(out.get())) return fail("encode");
        SetProgress(time_);
      }
      continue;
    }
    RecordStream& src = *streams[static_cast<size_t>(seg.fileIndex)];
    if (seg.volPercent == 100) {
      // Copied records keep their packets; only the time changes.
      for (;;) {
        zq::RecordInfo r;
        if (src.ReadHead(r) != RecordStream::Next::Record) return fail("source ended");
        if (r.tag != AUDIO || int64_t{r.timeMs} + 64 <= seg.srcPos) {
          src.SkipBody(r);
          continue;
        }
        const int64_t t = int64_t{r.timeMs} - seg.srcPos + seg.pos;
        if (t >= seg.posEnd) {
          src.Unread(r);
          break;
        }
        if (!src.ReadBody(r, body)) return fail("source read");
        RecordHead head{AUDIO, r.length, static_cast<uint32_t>(t)};
        if (!zq::WriteExact(out.get(), &head, sizeof head) ||
            (!body.empty() && !zq::WriteExact(out.get(), body.data() + 4, body.size() - 4)))
          return fail("write");
        SetProgress(t);
        if (t + 64 >= seg.posEnd) break;
      }
      continue;
    }
    if (!Restart(seg.pos)) return fail("restart");
    while (static_cast<int64_t>(time_) < seg.posEnd) {
      zq::RecordInfo r;
      if (src.ReadHead(r) != RecordStream::Next::Record) return fail("source ended");
      if (r.tag != AUDIO || int64_t{r.timeMs} + 64 <= seg.srcPos) {
        src.SkipBody(r);
        continue;
      }
      if (!src.ReadBody(r, body) || body.size() < 4) return fail("source read");
      if (decoder.Decode(body.data() + 4, static_cast<int32_t>(body.size() - 4), pcm) < 0)
        return fail("decode");
      ScaleVolume(pcm, scaled, zqaudio::kBlockBytes, seg.volPercent);
      if (!m_pWavBuf->Write(scaled, zqaudio::kBlockBytes)) return fail("ring");
      if (!EncodeOne(out.get())) return fail("encode");
      SetProgress(int64_t{r.timeMs} - seg.srcPos + seg.pos);
    }
  }
  encoder_.reset();
  m_pWavBuf.reset();
  decoder.Destroy();
  if (!out.Close()) return fail("close");
  if (progress_) progress_->SetPhase(0, 100);
  return true;
}

}  // namespace advedit
