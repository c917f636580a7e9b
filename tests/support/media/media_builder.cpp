#include "media_builder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zqtest {

namespace {

template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
bool ReadAt(const std::string& b, uint64_t off, T& v) {
  if (off > b.size() || b.size() - off < sizeof v) return false;
  std::memcpy(&v, b.data() + off, sizeof v);
  return true;
}

std::string Fmt(const char* fmt, long long a, long long b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

MediaBuilder::MediaBuilder(uint16_t width, uint16_t height, uint16_t bitsPerPixel) {
  std::memset(&header_, 0, sizeof header_);
  header_.version = zq::kVersion;
  header_.bitsPerPixel = bitsPerPixel;
  header_.width = width;
  header_.height = height;
  std::memcpy(header_.codec.audioCodec, "Opus", 4);
  header_.codec.audioKbps = 32;
  header_.codec.sampleRate = zq::kSampleRate;
  header_.codec.channels = 1;
  header_.codec.msPerAudioRecord = 64;
  header_.codec.pcmBytesPerAudioRecord = zq::kPcmBytesPerAudioRecord;
  std::memcpy(header_.codec.cameraCodec, "XViD", 4);
  header_.codec.cameraKbps = 96;
  header_.codec.cameraFps = zq::kCameraFps;
  header_.extendCount = 3;
}

void MediaBuilder::Record(uint8_t tag, uint32_t timeMs, const std::string& payload) {
  RecordHead h{tag, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()), timeMs};
  records_ += Bytes(h);
  records_ += payload;
  lastTime_ = timeMs;
}

static std::string Filler(uint32_t n, uint32_t& seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

MediaBuilder& MediaBuilder::KeyFrame(uint32_t timeMs, int16_t cursorX, int16_t cursorY,
                                     uint32_t payloadBytes) {
  zqIndex e{};
  e.timeMs = timeMs;
  e.offset = static_cast<uint32_t>(zq::kHeaderSize + records_.size());
  e.cameraFlags = cameraCode_;
  e.bitsPerPixel = static_cast<uint8_t>(header_.bitsPerPixel);
  e.width = header_.width;
  e.height = header_.height;
  e.cursorX = cursorX;
  e.cursorY = cursorY;
  index_.push_back(e);
  ScreenBlock b{static_cast<uint8_t>(header_.bitsPerPixel), zq::kCombineReplace, ZQ_COMPRESS_ZLIB,
                zq::kBlockKeyFrame, 0, 0, static_cast<uint16_t>(header_.width - 1),
                static_cast<uint16_t>(header_.height - 1)};
  Record(FRAME, timeMs, Bytes(b) + Filler(payloadBytes, seed_));
  CursorPicInfo c{cursorX, cursorY, 0, 16, 16, 1, 1};
  Record(CURSOR_PIC, timeMs, Bytes(c) + Filler(30, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::Frame(uint32_t timeMs, uint16_t left, uint16_t top, uint16_t right,
                                  uint16_t bottom, uint32_t payloadBytes) {
  ScreenBlock b{static_cast<uint8_t>(header_.bitsPerPixel), zq::kCombineReplace, ZQ_COMPRESS_ZLIB,
                0, left, top, right, bottom};
  Record(FRAME, timeMs, Bytes(b) + Filler(payloadBytes, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::Audio(uint32_t timeMs, uint32_t n) {
  Record(AUDIO, timeMs, Filler(n, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::AudioMend(uint32_t timeMs, uint32_t n) {
  Record(AUDIO_MEND, timeMs, Filler(n, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::Cursor(uint32_t timeMs, int16_t x, int16_t y) {
  Record(CURSOR, timeMs, Bytes(CursorPos{x, y}));
  return *this;
}

MediaBuilder& MediaBuilder::CursorPicRef(uint32_t timeMs, uint16_t slot) {
  CursorPicInfo c{1, 1, slot, 0, 0, 0, 0};
  Record(CURSOR_PIC, timeMs, Bytes(c).substr(0, 6));
  return *this;
}

MediaBuilder& MediaBuilder::HiddenCursor(uint32_t timeMs) {
  CursorPicInfo c{0, 0, 1, zq::kHiddenCursorWidth, 0, 0, 0};
  Record(CURSOR_PIC, timeMs, Bytes(c));
  return *this;
}

MediaBuilder& MediaBuilder::Camera(uint32_t timeMs, bool key, uint8_t sizeCode, uint32_t n) {
  cameraCode_ = sizeCode & zq::kIndexCameraMask;
  header_.attributes |= cameraCode_;
  Record(key ? VIDEO : VIDEX, timeMs, Filler(n, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::SetCameraCode(uint8_t sizeCode) {
  cameraCode_ = sizeCode & zq::kIndexCameraMask;
  header_.attributes |= cameraCode_;
  return *this;
}

MediaBuilder& MediaBuilder::Cmd(uint32_t timeMs, uint32_t n) {
  header_.attributes |= zq::kAttrHasCmd;
  if (!index_.empty()) index_.back().cameraFlags |= zq::kIndexCmdFollows;
  Record(CMD, timeMs, Filler(n, seed_));
  return *this;
}

MediaBuilder& MediaBuilder::RawBytes(const std::string& bytes) {
  records_ += bytes;
  return *this;
}

MediaBuilder& MediaBuilder::Extend(std::string project, std::string cursor, std::string photo,
                                   std::optional<std::string> points) {
  std::string b;
  for (const std::string* s : {&project, &cursor, &photo}) {
    b += Bytes(static_cast<uint32_t>(s->size()));
    b += *s;
  }
  if (points) {
    b += Bytes(static_cast<uint32_t>(points->size()));
    b += *points;
  }
  extend_ = b;
  extendCount_ = 3;
  return *this;
}

std::string MediaBuilder::Build() const {
  ZQ_Header h = header_;
  h.indexCount = static_cast<int32_t>(index_.size());
  h.endOfData = zq::kHeaderSize + records_.size() + zq::kEofDelimiterSize;
  if (h.durationMs == 0) h.durationMs = lastTime_;
  h.lockWord = zq::UnlockedWord(h.durationMs);
  h.extendCount = extendCount_;
  h.extendSize = extend_ ? static_cast<uint32_t>(extend_->size()) : 0;
  std::memset(h.index, 0, sizeof h.index);
  for (size_t i = 0; i < index_.size() && i < 200; ++i) h.index[i] = index_[i];
  std::string out = Bytes(h) + records_;
  out.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  for (size_t i = 200; i < index_.size(); ++i) out += Bytes(index_[i]);
  if (extend_) out += *extend_;
  return out;
}

bool MediaBuilder::WriteTo(const std::string& path) const { return WriteFileBytes(path, Build()); }

MediaBuilder Recording(const RecordingLayout& s) {
  MediaBuilder b(s.width, s.height);
  if (s.cameraCode) b.SetCameraCode(s.cameraCode);
  for (int k = 0; k < s.keyFrames; ++k) {
    uint32_t t0 = s.startMs + static_cast<uint32_t>(k) * s.msPerKeyFrame;
    b.KeyFrame(t0, static_cast<int16_t>(k % 50), static_cast<int16_t>(k % 30));
    if (s.withCmd) b.Cmd(t0);
    for (uint32_t t = t0; t < t0 + s.msPerKeyFrame; t += zq::kAudioRecordMs) {
      if (t != t0 && s.deltaFrames) b.Frame(t, 2, 3, 9, 11);
      b.Cursor(t, static_cast<int16_t>(t % 60), 5);
      if (s.cameraCode) b.Camera(t, t == t0, s.cameraCode);
      b.Audio(t);
    }
  }
  b.header().durationMs = static_cast<uint32_t>(s.keyFrames) * s.msPerKeyFrame;
  return b;
}

// The ExtendData blocks behind the index, up to the file's end.
static std::string ExtendDataRule(const std::string& b, const ZQ_Header& h);

std::string FirstBrokenRule(const std::string& b) {
  ZQ_Header h;
  if (!ReadAt(b, 0, h)) return "file shorter than the header";
  if (h.indexCount < 0) return "negative index count";
  if (zq::IsEmptyProjectHeader(h)) {
    // Header only: no records and no delimiter, perhaps ExtendData.
    ZQ_Header empty = zq::MakeEmptyProjectHeader();
    empty.extendCount = h.extendCount;
    empty.extendSize = h.extendSize;
    if (std::memcmp(&empty, &h, sizeof h) != 0) return "empty project header not zero";
    return ExtendDataRule(b, h);
  }
  if (h.endOfData < zq::kHeaderSize + zq::kEofDelimiterSize || h.endOfData > b.size())
    return "endOfData outside the file";
  uint64_t overflow = zq::OverflowEntries(h.indexCount);
  if ((b.size() - h.endOfData) / zq::kIndexEntrySize < overflow) return "overflow entries past the end";
  std::vector<zqIndex> idx(static_cast<size_t>(h.indexCount));
  for (size_t i = 0; i < idx.size(); ++i) {
    uint64_t off = i < 200 ? zq::kIndexOffsetInHeader + i * zq::kIndexEntrySize
                           : h.endOfData + (i - 200) * zq::kIndexEntrySize;
    ReadAt(b, off, idx[i]);
  }
  for (size_t i = idx.size(); i < 200; ++i) {
    zqIndex z{}, e;
    ReadAt(b, zq::kIndexOffsetInHeader + i * zq::kIndexEntrySize, e);
    if (std::memcmp(&z, &e, sizeof z) != 0) return Fmt("index slot %lld past the count is not zero", (long long)i + 1);
  }
  // Records.
  uint64_t pos = zq::kHeaderSize;
  const uint64_t recEnd = h.endOfData - zq::kEofDelimiterSize;
  int64_t last = -1;
  size_t next = 0;
  bool wantKeyCursor = false;
  int64_t keyTime = 0;
  while (pos < recEnd) {
    RecordHead r;
    if (!ReadAt(b, pos, r)) return Fmt("record head at %lld cut", (long long)pos);
    if (!zq::IsKnownTag(r.tag) || r.tag == EOF_DELIMITER) return Fmt("unknown tag at %lld", (long long)pos);
    if (r.length < zq::kRecordHeadSize || r.length > recEnd - pos) return Fmt("bad length at %lld", (long long)pos);
    int64_t t = static_cast<int32_t>(r.timeMs);
    if (last >= 0 && (t < last || t > last + 64)) return Fmt("time %lld out of step at %lld", t, (long long)pos);
    last = t;
    bool isKey = false;
    if (r.tag == FRAME) {
      ScreenBlock sb;
      if (r.length < zq::kFrameMinLength || !ReadAt(b, pos + 9, sb)) return Fmt("short FRAME at %lld", (long long)pos);
      isKey = sb.flags & zq::kBlockKeyFrame;
      if (isKey) {
        if (next >= idx.size() || idx[next].offset != pos) return Fmt("key frame at %lld without its index entry", (long long)pos);
        if (!zq::BlockMatchesIndexEntry(sb, r.timeMs, idx[next])) return Fmt("index entry %lld does not match its frame", (long long)next + 1);
        if (r.timeMs % 64) return Fmt("key frame time %lld not a multiple of 64", t);
        ++next;
        wantKeyCursor = true;
        keyTime = t;
      }
    } else if (wantKeyCursor) {
      if (r.tag != CURSOR_PIC || r.length < zq::kCursorPicFullLength || t != keyTime)
        return Fmt("key frame at time %lld not followed by a full cursor picture", keyTime);
      wantKeyCursor = false;
    }
    if (r.tag == CURSOR && r.length != zq::kCursorLength) return Fmt("CURSOR of length %lld", r.length);
    if (r.tag == CURSOR_PIC && r.length != zq::kCursorPicRefLength && r.length < zq::kCursorPicFullLength)
      return Fmt("CURSOR_PIC of length %lld", r.length);
    pos += r.length;
  }
  if (pos != recEnd) return "records overrun the delimiter";
  if (next != idx.size()) return Fmt("index entry %lld points at no key frame", (long long)next + 1);
  if (std::memcmp(b.data() + recEnd, zq::kEofDelimiter, zq::kEofDelimiterSize) != 0) return "no delimiter at endOfData - 5";
  return ExtendDataRule(b, h);
}

static std::string ExtendDataRule(const std::string& b, const ZQ_Header& h) {
  uint64_t ext = zq::ExtendDataOffset(h);
  if (h.extendSize == 0) return ext == b.size() ? "" : "bytes after the index without ExtendData";
  if (ext + h.extendSize != b.size()) return "extendSize does not reach the end of the file";
  uint64_t p = ext;
  int blocks = 0;
  while (p < ext + h.extendSize) {
    uint32_t len;
    if (!ReadAt(b, p, len) || len > ext + h.extendSize - p - 4) return Fmt("ExtendData block %lld runs past extendSize", blocks + 1);
    p += 4 + len;
    ++blocks;
  }
  if (blocks < h.extendCount || blocks > 4) return Fmt("%lld ExtendData blocks", blocks);
  return "";
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace zqtest
