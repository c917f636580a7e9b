#include "advedit/adv_save.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "advedit/adv_trace.h"
#include "advedit/audio_track_encoder.h"
#include "advedit/block_codec.h"
#include "advedit/record_stream.h"
#include "core/format/header_index.h"
#include "plat/base/job_progress.h"

namespace advedit {

bool SplitSourceList(const char* joined, int32_t count, std::vector<std::string>& out) {
  out.clear();
  if (!joined || count <= 0 || count > 4096) return false;
  const size_t len = std::strlen(joined);
  if (len >= kListBytesPerEntry * static_cast<size_t>(count)) return false;
  const char* p = joined;
  for (int32_t i = 0; i < count; ++i) {
    const char* q = std::strchr(p, '?');
    const size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
    if (n > kMaxListEntry) return false;
    out.emplace_back(p, n);
    p = q ? q + 1 : p + n;
  }
  return true;
}

std::string MakeTempFile(const std::string& dir, const char* prefix) {
  std::string path = dir + "/" + prefix + "XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return "";
  close(fd);
  return path;
}

namespace {

constexpr uint32_t kAudioPayloadMax = 4096;

struct CursorState {
  uint32_t time = 0;
  int16_t x = 0;
  int16_t y = 0;
  uint16_t id = 0;
};

struct CursorSlot {
  uint32_t attr1 = 0;
  uint32_t attr2 = 0;
  std::vector<uint8_t> data;
  bool written = false;
};

struct Area {
  uint16_t l = 0, t = 0, r = 0, b = 0;
};

class AdvSaveWorker {
 public:
  AdvSaveWorker(plat::JobProgress& p, const std::vector<FrameSegRecord>& frames) : progress_(p), frames_(frames) {}
  bool Run(FILE* track, FILE* source, FILE* out);

 private:
  bool Write(const void* p, size_t n) {
    if (!zq::WriteExact(out_, p, n)) return false;
    outPos_ += n;
    return true;
  }
  bool WriteRecord(uint8_t tag, uint32_t time, const uint8_t* payload, size_t n) {
    RecordHead h{tag, static_cast<uint32_t>(zq::kRecordHeadSize + n), time};
    return Write(&h, sizeof h) && (n == 0 || Write(payload, n));
  }
  bool Interleave(int64_t t);
  bool CopyRange(const FrameSegRecord& s);
  bool SkipRange(const FrameSegRecord& s);
  bool Repaint(const FrameSegRecord& cut);
  // A FRAME read from the source: key-frame recognition on its block header.
  bool RecogniseKey(ScreenBlock& sb, uint32_t time);
  void DecodeInto(const ScreenBlock& sb, const uint8_t* data, size_t n, bool alsoOutput);
  // Codes a raw 24-bit block of the source picture and writes it.
  bool EmitRaw(const Area& a, uint32_t time, bool key);
  bool WriteCursor(const CursorState& s);
  // Cursor records; false for a record too short or with an id out of range.
  bool ReadCursor(uint8_t tag, const zq::RecordInfo& r, const std::vector<uint8_t>& body,
                  uint32_t time);
  void SetPhase2() {
    if (duration_ > 0)
      progress_.SetPhase(1, static_cast<int32_t>(std::min<int64_t>(expected_ * 100 / duration_, 100)));
  }

  plat::JobProgress& progress_;
  const std::vector<FrameSegRecord>& frames_;
  FILE* out_ = nullptr;
  uint64_t outPos_ = 0;
  std::unique_ptr<RecordStream> track_, source_;
  zq::HeaderAndIndex hi_;
  std::vector<zqIndex> outIndex_;
  BlockCodec codec_;
  std::vector<uint8_t> body_, srcPic_, outPic_, decoded_, raw_;
  int32_t fw_ = 0, fh_ = 0;  // frame geometry of the current key frame
  bool haveKey_ = false;
  ScreenBlock keyHeader_{};
  zqIndex template_{};
  size_t j_ = 0;
  Area skipped_;
  CursorState cursor_, lastWritten_;
  bool haveLast_ = false;
  std::array<CursorSlot, zq::kCursorSlots> cache_;
  int64_t expected_ = 0;
  int64_t duration_ = 0;
  uint32_t holdPos_ = 0;
  bool holdPicture_ = false, holdCursor_ = false;
};

bool AdvSaveWorker::Interleave(int64_t t) {
  std::vector<uint8_t> body;
  while (expected_ < t) {
    zq::RecordInfo r;
    if (track_->ReadHead(r) != RecordStream::Next::Record || r.tag != AUDIO ||
        r.length > zq::kRecordHeadSize + kAudioPayloadMax || r.timeMs != expected_) {
      LogMessage("AdvSave: audio record for %lld missing", static_cast<long long>(expected_));
      return false;
    }
    if (!track_->ReadBody(r, body) || !WriteRecord(AUDIO, r.timeMs, body.data() + 4, body.size() - 4))
      return false;
    expected_ += zq::kAudioRecordMs;
    SetPhase2();
  }
  return true;
}

bool AdvSaveWorker::RecogniseKey(ScreenBlock& sb, uint32_t time) {
  const auto& e = hi_.entries;
  // Entries whose frame never came (a damaged index) are passed over.
  while (j_ < e.size() && e[j_].timeMs < time) ++j_;
  if (j_ >= e.size() || !zq::BlockMatchesIndexEntry(sb, time, e[j_])) return false;
  const zqIndex& entry = e[j_];
  if (int64_t{entry.width} * entry.height > int64_t{hi_.header.width} * hi_.header.height ||
      !codec_.SetBlockCodecFrame(entry.bitsPerPixel, entry.width, entry.height)) {
    ++j_;
    return false;
  }
  sb.flags |= zq::kBlockKeyFrame;
  keyHeader_ = sb;
  haveKey_ = true;
  fw_ = entry.width;
  fh_ = entry.height;
  std::fill(outPic_.begin(), outPic_.end(), 0);
  for (CursorSlot& c : cache_) c = CursorSlot{};
  skipped_ = Area{};
  template_ = entry;
  ++j_;
  return true;
}

void AdvSaveWorker::DecodeInto(const ScreenBlock& sb, const uint8_t* data, size_t n, bool alsoOutput) {
  ScreenBlock b = sb;
  size_t len = 0;
  if (!codec_.DecodeBlock(b, decoded_.data(), decoded_.size(), len, data, n, sb.compressionKind,
                          srcPic_.data()))
    return;
  PasteBlock(fw_, fh_, b, decoded_.data(), srcPic_.data());
  if (alsoOutput) PasteBlock(fw_, fh_, b, decoded_.data(), outPic_.data());
}

bool AdvSaveWorker::WriteCursor(const CursorState& s) {
  CursorSlot& slot = cache_[s.id];
  uint8_t buf[10];
  std::memcpy(buf, &s.x, 2);
  std::memcpy(buf + 2, &s.y, 2);
  std::memcpy(buf + 4, &s.id, 2);
  bool ok;
  if (!slot.written) {
    slot.written = true;
    std::vector<uint8_t> p(14 + slot.data.size());
    std::memcpy(p.data(), buf, 6);
    std::memcpy(p.data() + 6, &slot.attr1, 4);
    std::memcpy(p.data() + 10, &slot.attr2, 4);
    if (!slot.data.empty()) std::memcpy(p.data() + 14, slot.data.data(), slot.data.size());
    ok = WriteRecord(CURSOR_PIC, s.time, p.data(), p.size());
  } else if (haveLast_ && s.id == lastWritten_.id) {
    ok = WriteRecord(CURSOR, s.time, buf, 4);
  } else {
    ok = WriteRecord(CURSOR_PIC, s.time, buf, 6);
  }
  lastWritten_ = s;
  haveLast_ = true;
  return ok;
}

bool AdvSaveWorker::ReadCursor(uint8_t tag, const zq::RecordInfo& r, const std::vector<uint8_t>& body,
                               uint32_t time) {
  // body: time word, x, y [, id, two attribute words, picture]
  if (body.size() < 8) return false;
  CursorState s = cursor_;
  s.time = time;
  std::memcpy(&s.x, body.data() + 4, 2);
  std::memcpy(&s.y, body.data() + 6, 2);
  if (tag == CURSOR_PIC) {
    if (body.size() < 10) return false;
    uint16_t id;
    std::memcpy(&id, body.data() + 8, 2);
    if (id >= zq::kCursorSlots) return false;
    s.id = id;
    if (r.length > zq::kCursorPicRefLength) {
      if (r.length < zq::kCursorPicFullLength) return false;
      CursorSlot& slot = cache_[id];
      std::memcpy(&slot.attr1, body.data() + 10, 4);
      std::memcpy(&slot.attr2, body.data() + 14, 4);
      if ((slot.attr1 & 0xFFFF) == zq::kHiddenCursorWidth)
        slot.data.clear();
      else
        slot.data.assign(body.begin() + 18, body.end());
    }
  }
  cursor_ = s;
  return true;
}

bool AdvSaveWorker::EmitRaw(const Area& a, uint32_t time, bool holdKey) {
  const int32_t w = a.r - a.l + 1, h = a.b - a.t + 1;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(raw_.data() + size_t(y) * w * 3, srcPic_.data() + (size_t(a.t + y) * fw_ + a.l) * 3,
                size_t(w) * 3);
  CodecBlock blk;
  blk.time = time;
  blk.head.bitsPerPixel = 24;
  blk.head.combineMode = zq::kCombineReplace;
  blk.head.compressionKind = ZQ_COMPRESS_RAW;
  blk.head.flags = holdKey ? zq::kBlockKeyFrame : 0;
  blk.head.left = a.l;
  blk.head.top = a.t;
  blk.head.right = a.r;
  blk.head.bottom = a.b;
  blk.data = raw_.data();
  const size_t bytes = size_t(w) * h * 3;
  int n;
  bool firstKey;
  if (keyHeader_.flags & kBlockCodecPassed) {
    // The whole output picture first, so that the codec's reference is what
    // a reader of the output has.
    CodecBlock whole;
    whole.time = time;
    whole.head = blk.head;
    whole.head.flags = zq::kBlockKeyFrame;
    whole.head.left = 0;
    whole.head.top = 0;
    whole.head.right = static_cast<uint16_t>(fw_ - 1);
    whole.head.bottom = static_cast<uint16_t>(fh_ - 1);
    whole.data = outPic_.data();
    codec_.ReencodeBlock(whole, size_t(fw_) * fh_ * 3);
    n = codec_.ReencodeBlock(blk, bytes);
    firstKey = n > 0 && zq::BlockWidth(codec_.blocks()[0].head) == zq::BlockWidth(keyHeader_) &&
               zq::BlockHeight(codec_.blocks()[0].head) == zq::BlockHeight(keyHeader_);
  } else {
    n = codec_.EncodeRawBlock(blk, bytes);
    firstKey = w == zq::BlockWidth(keyHeader_) && h == zq::BlockHeight(keyHeader_) && a.l == 0 &&
               a.t == 0;
  }
  if (n <= 0) {
    LogMessage("AdvSave: repaint at %u not coded", time);
    return true;  // the block is dropped, as for an LZMA failure
  }
  for (int i = 0; i < n; ++i) {
    CodecBlock b = codec_.blocks()[i];
    const uint32_t len = codec_.lengths()[i];
    const bool key = i == 0 && firstKey;
    if (key) {
      b.head.flags |= zq::kBlockKeyFrame;
      zqIndex e = template_;
      e.timeMs = time;
      e.offset = static_cast<uint32_t>(outPos_);
      outIndex_.push_back(e);
      for (CursorSlot& c : cache_) c.written = false;
    } else {
      b.head.flags &= static_cast<uint8_t>(~zq::kBlockKeyFrame);
    }
    RecordHead rh{FRAME, len + zq::kFrameMinLength, time};
    if (!Write(&rh, sizeof rh) || !Write(&b.head, sizeof b.head) || !Write(b.data, len)) return false;
  }
  ScreenBlock pasted = blk.head;
  PasteBlock(fw_, fh_, pasted, raw_.data(), outPic_.data());
  return true;
}

bool AdvSaveWorker::Repaint(const FrameSegRecord& cut) {
  if (!haveKey_) return true;  // nothing of the picture was met yet
  Area a = skipped_;
  a.r = static_cast<uint16_t>(std::min<int32_t>(a.r, fw_ - 1));
  a.b = static_cast<uint16_t>(std::min<int32_t>(a.b, fh_ - 1));
  uint32_t t = static_cast<uint32_t>(cut.pos);
  bool key = false;
  if (holdPicture_) {
    t = holdPos_;
    key = true;
    holdPicture_ = false;
  }
  if (!Interleave(t) || !EmitRaw(a, t, key)) return false;
  CursorState c = cursor_;
  c.time = static_cast<uint32_t>(cut.pos);
  if (holdCursor_) {
    c.time = holdPos_;
    holdCursor_ = false;
  }
  return WriteCursor(c);
}

bool AdvSaveWorker::CopyRange(const FrameSegRecord& s) {
  for (;;) {
    zq::RecordInfo r;
    if (source_->ReadHead(r) != RecordStream::Next::Record) return true;
    if (r.timeMs >= s.srcPosEnd) {
      source_->Unread(r);
      return true;
    }
    int64_t t = int64_t{r.timeMs} + s.pos - s.srcPos;
    if (holdPicture_ || holdCursor_) {
      if (r.timeMs != s.srcPos) {
        LogMessage("AdvSave: no record at the held position %d", s.srcPos);
        return false;
      }
      t = holdPos_;
    }
    if (t < 0 || !Interleave(t)) return false;
    const uint32_t T = static_cast<uint32_t>(t);
    switch (r.tag) {
      case CURSOR_PIC:
      case CURSOR:
        if (!source_->ReadBody(r, body_)) return false;
        if (!ReadCursor(r.tag, r, body_, T)) break;  // a damaged cursor record is dropped
        holdCursor_ = false;
        if (!WriteCursor(cursor_)) return false;
        break;
      case VIDEO:
      case VIDEX:
        if (!source_->ReadBody(r, body_) || !WriteRecord(r.tag, T, body_.data() + 4, body_.size() - 4))
          return false;
        break;
      case FRAME: {
        if (!source_->ReadBody(r, body_) || body_.size() < 4 + sizeof(ScreenBlock)) return false;
        ScreenBlock sb;
        std::memcpy(&sb, body_.data() + 4, sizeof sb);
        const bool recognised = RecogniseKey(sb, r.timeMs);
        const uint8_t* data = body_.data() + 4 + sizeof sb;
        const size_t n = body_.size() - 4 - sizeof sb;
        if (holdPicture_ && !recognised) {
          // The held picture is the source's at this point: painted whole.
          DecodeInto(sb, data, n, false);
          holdPicture_ = false;
          if (haveKey_) {
            const Area whole{0, 0, static_cast<uint16_t>(zq::BlockWidth(keyHeader_) - 1),
                             static_cast<uint16_t>(zq::BlockHeight(keyHeader_) - 1)};
            CursorState c = cursor_;
            c.time = T;
            holdCursor_ = false;
            if (!EmitRaw(whole, T, true) || !WriteCursor(c)) return false;
          }
          break;
        }
        holdPicture_ = false;
        if (sb.flags & zq::kBlockKeyFrame) {
          if (!recognised) sb.flags &= static_cast<uint8_t>(~zq::kBlockKeyFrame);
          else {
            zqIndex e = template_;
            e.timeMs = T;
            e.offset = static_cast<uint32_t>(outPos_);
            outIndex_.push_back(e);
          }
        }
        std::memcpy(body_.data() + 4, &sb, sizeof sb);
        if (!WriteRecord(FRAME, T, body_.data() + 4, body_.size() - 4)) return false;
        DecodeInto(sb, data, n, true);
        break;
      }
      default:
        source_->SkipBody(r);
    }
  }
}

bool AdvSaveWorker::SkipRange(const FrameSegRecord& s) {
  for (;;) {
    zq::RecordInfo r;
    if (source_->ReadHead(r) != RecordStream::Next::Record) return true;
    if (r.timeMs >= s.srcPosEnd) {
      source_->Unread(r);
      return true;
    }
    if (r.tag == CURSOR || r.tag == CURSOR_PIC) {
      if (!source_->ReadBody(r, body_)) return false;
      ReadCursor(r.tag, r, body_, r.timeMs);
    } else if (r.tag == FRAME) {
      if (!source_->ReadBody(r, body_) || body_.size() < 4 + sizeof(ScreenBlock)) return false;
      ScreenBlock sb;
      std::memcpy(&sb, body_.data() + 4, sizeof sb);
      RecogniseKey(sb, r.timeMs);
      DecodeInto(sb, body_.data() + 4 + sizeof sb, body_.size() - 4 - sizeof sb, false);
      if (sb.left <= sb.right && sb.top <= sb.bottom) {
        skipped_.l = std::min(skipped_.l, sb.left);
        skipped_.t = std::min(skipped_.t, sb.top);
        skipped_.r = std::max(skipped_.r, sb.right);
        skipped_.b = std::max(skipped_.b, sb.bottom);
      }
    } else {
      source_->SkipBody(r);
    }
  }
}

bool AdvSaveWorker::Run(FILE* track, FILE* source, FILE* out) {
  out_ = out;
  track_ = std::make_unique<RecordStream>(track, 0);
  duration_ = frames_.back().posEnd;
  if (duration_ < 0 || !zq::LoadHeaderAndIndex(source, hi_)) return false;
  ZQ_Header& h = hi_.header;
  if (!codec_.OpenBlockCodec(h)) return false;  // also bounds the picture size
  source_ = std::make_unique<RecordStream>(source, zq::kHeaderSize);
  ZQ_Header outHeader = h;
  const uint32_t D = static_cast<uint32_t>(duration_);
  // The lock stays what it was, moved to the new duration.
  outHeader.lockWord = zq::IsUnlocked(h) ? zq::UnlockedWord(D) : D + (h.lockWord - h.durationMs);
  outHeader.durationMs = D;
  // No embedded data are written behind the index.
  outHeader.extendCount = 0;
  outHeader.extendSize = 0;
  const size_t pixels = size_t(h.width) * h.height;
  srcPic_.assign(pixels * 3, 0);
  outPic_.assign(pixels * 3, 0);
  raw_.assign(pixels * 3, 0);
  decoded_.assign((pixels + 32) * 4, 0);
  fw_ = h.width;
  fh_ = h.height;
  std::vector<uint8_t> zero(zq::kHeaderSize, 0);
  if (!Write(zero.data(), zero.size())) return false;

  for (size_t i = 0; i < frames_.size(); ++i) {
    const FrameSegRecord& s = frames_[i];
    if (i > 0 && frames_[i - 1].posEnd == frames_[i - 1].pos + 1 &&
        frames_[i - 1].srcPos != frames_[i - 1].srcPosEnd && !Repaint(frames_[i - 1]))
      return false;
    if (s.srcPos == s.srcPosEnd) {
      if (s.slideStart == 1) {
        holdPos_ = static_cast<uint32_t>(std::max(s.pos, 0));
        holdPicture_ = holdCursor_ = true;
      }
    } else if (s.posEnd == s.pos + 1) {
      if (!SkipRange(s)) return false;
    } else if (!CopyRange(s)) {
      return false;
    }
  }
  if (!Interleave(duration_)) return false;
  progress_.SetPhase(1, 100);
  if (!Write(zq::kEofDelimiter, zq::kEofDelimiterSize)) return false;
  outHeader.endOfData = outPos_;
  const zq::IndexTail tail = zq::OverflowBytes(outIndex_);
  if (!Write(tail.data, tail.size)) return false;
  zq::PlaceIndex(outHeader, outIndex_);
  codec_.CloseBlockCodec();
  return zq::SeekTo(out_, 0) && zq::WriteExact(out_, &outHeader, sizeof outHeader);
}

}  // namespace

bool RunAdvSave(plat::JobProgress& progress, const std::string& projectDir, const std::vector<std::string>& sources,
                const std::vector<AudioSegRecord>& audio, const std::vector<FrameSegRecord>& frames) {
  if (sources.empty() || frames.empty()) return false;
  const std::string trackPath = MakeTempFile(projectDir, "zqa");
  if (trackPath.empty()) return false;
  struct Remove {
    std::string path;
    ~Remove() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } trackGone{trackPath}, outGone{};
  CAdvEditorAudioEnc enc(&progress);
  if (!enc.Encode(trackPath, sources, audio)) return false;
  zq::StdFile track(trackPath.c_str(), "rb");
  zq::StdFile source(sources[0].c_str(), "rb");
  outGone.path = MakeTempFile(projectDir, "media.zq.");
  if (!track || !source || outGone.path.empty()) return false;
  std::vector<char> buffer(1 << 20);  // outlives the file
  zq::StdFile out(outGone.path.c_str(), "wb");
  if (!out) return false;
  std::setvbuf(out.get(), buffer.data(), _IOFBF, buffer.size());
  {
    AdvSaveWorker worker(progress, frames);
    if (!worker.Run(track.get(), source.get(), out.get())) return false;
  }
  if (std::fflush(out.get()) != 0 || fsync(fileno(out.get())) != 0 || !out.Close()) return false;
  const std::string target = projectDir + "/media.zq";
  if (std::rename(outGone.path.c_str(), target.c_str()) != 0) return false;
  outGone.path.clear();
  return true;
}

}  // namespace advedit
