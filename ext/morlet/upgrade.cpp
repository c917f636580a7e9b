// The upgrades of editions 5, 6 and 7 to the current edition: the records
// are carried over (edition 5's short heads widened), every key picture
// gets the full cursor picture the current edition needs behind it (the
// standard cursor where the edition kept none) and the index is rebuilt
// from where the key pictures land.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "ext/morlet/convert_job.h"
#include "ext/morlet/morlet.h"
#include "ext/morlet/morlet_layouts.h"
#include "ext/morlet/standard_cursor.h"
#include "plat/base/export.h"

namespace morlet {
namespace {

// Records are carried in pieces of at most this size.
constexpr uint32_t kChunk = 1u << 20;

// What an older file's header says, in the terms of the current edition.
struct OldHeader {
  int edition = 0;
  uint16_t width = 0, height = 0, bitsPerPixel = 0;
  uint32_t durationMs = 0;
  uint64_t recordsFrom = 0, endOfData = 0;  // edition 5: records up to the file's end
  int32_t indexCount = 0;
  size_t indexEntrySize = 0;
  uint16_t sampleRate = zq::kSampleRate;
  uint16_t cameraWidth = 0, cameraHeight = 0;
  char audioCodec[4] = {'O', 'p', 'u', 's'};
};

// The header of `edition`; nullopt when the file is not one or its header
// does not fit the file.
std::optional<OldHeader> ReadOldHeader(FILE* f, int edition) {
  const int64_t size = zq::FileSize(f);
  OldHeader o;
  o.edition = edition;
  if (edition == 7) {
    Q7Header h;
    if (!zq::SeekTo(f, 0) || !zq::ReadExact(f, &h, sizeof h) || std::memcmp(h.magic, kQ7Magic, 4) != 0 ||
        h.edition != 7)
      return std::nullopt;
    o.width = h.width, o.height = h.height, o.bitsPerPixel = h.bitsPerPixel, o.durationMs = h.durationMs;
    o.recordsFrom = sizeof h, o.endOfData = h.endOfData, o.indexCount = h.indexCount;
    o.indexEntrySize = sizeof(Q7IndexEntry);
    o.sampleRate = h.sampleRate ? h.sampleRate : zq::kSampleRate;
    o.cameraWidth = h.cameraWidth, o.cameraHeight = h.cameraHeight;
    std::memcpy(o.audioCodec, h.audioCodec, 4);
  } else if (edition == 6) {
    Q6Header h;
    if (!zq::SeekTo(f, 0) || !zq::ReadExact(f, &h, sizeof h) || std::memcmp(h.magic, kQ6Magic, 4) != 0 ||
        h.edition != 6)
      return std::nullopt;
    o.width = h.width, o.height = h.height, o.bitsPerPixel = h.bitsPerPixel, o.durationMs = h.durationMs;
    o.recordsFrom = sizeof h, o.endOfData = h.endOfData, o.indexCount = h.indexCount;
    o.indexEntrySize = sizeof(Q6IndexEntry);
  } else if (edition == 5) {
    Q5Header h;
    if (!zq::SeekTo(f, 0) || !zq::ReadExact(f, &h, sizeof h) || std::memcmp(h.magic, kQ5Magic, 4) != 0 ||
        h.edition != 5)
      return std::nullopt;
    o.width = h.width, o.height = h.height, o.bitsPerPixel = h.bitsPerPixel, o.durationMs = h.durationMs;
    o.recordsFrom = sizeof h, o.endOfData = static_cast<uint64_t>(size);
  } else {
    return std::nullopt;
  }
  if (o.width == 0 || o.height == 0 || o.bitsPerPixel > 32 || size < 0) return std::nullopt;
  if (edition != 5) {
    if (o.indexCount < 0 || o.endOfData < o.recordsFrom + zq::kEofDelimiterSize ||
        o.endOfData + uint64_t(o.indexCount) * o.indexEntrySize > uint64_t(size))
      return std::nullopt;
  }
  return o;
}

// The offsets of the key pictures named by an edition-6 or 7 index.
bool ReadKeyOffsets(FILE* f, const OldHeader& o, std::unordered_map<uint64_t, bool>& keys) {
  if (!zq::SeekTo(f, o.endOfData)) return false;
  for (int32_t i = 0; i < o.indexCount; ++i) {
    Q7IndexEntry e{};
    if (!zq::ReadExact(f, &e, o.indexEntrySize)) return false;
    keys.emplace(e.offset, true);
  }
  return true;
}

uint8_t CameraCode(uint16_t width) {
  switch (width) {
    case 160: return zq::kCamera160;
    case 240: return zq::kCamera240;
    case 320: return zq::kCamera320;
    default: return 0;
  }
}

uint16_t CameraKbps(uint8_t code) {
  return code == zq::kCamera320 ? 320 : code == zq::kCamera240 ? 192 : 96;
}

// Writes the current edition's file record by record.
class Writer {
 public:
  Writer(FILE* out, const OldHeader& o) : out_(out), old_(o), camera_(CameraCode(o.cameraWidth)) {}

  bool Begin() {
    const std::vector<uint8_t> zero(zq::kHeaderSize, 0);
    return zq::WriteExact(out_, zero.data(), zero.size());
  }

  // One record of `length` bytes (9-byte head included): the first
  // `have` of them in bytes (at least the head and what the tag's checks
  // read), the rest written by copyRest; key when it is a key picture.
  using CopyRest = std::function<bool(FILE* out, uint32_t from)>;
  bool Put(uint8_t tag, int32_t timeMs, const uint8_t* bytes, uint32_t have, uint32_t length, bool key,
           const CopyRest& copyRest) {
    if (pendingPic_) {
      const bool keyGroup = tag == FRAME && timeMs == keyTime_ && !key;
      if (!keyGroup) {
        pendingPic_ = false;
        if (tag == CURSOR_PIC && timeMs == keyTime_ && length >= zq::kCursorPicFullLength) {
          CursorPos p;
          std::memcpy(&p, bytes + zq::kRecordHeadSize, sizeof p);
          index_.back().cursorX = p.x, index_.back().cursorY = p.y;
          return Write(bytes, have, length, timeMs, copyRest);
        }
        if (!PutStandardCursor()) return false;
      }
    }
    if (key) {
      ScreenBlock b;
      if (length < zq::kFrameMinLength) return false;
      std::memcpy(&b, bytes + zq::kRecordHeadSize, sizeof b);
      zqIndex e{};
      e.timeMs = static_cast<uint32_t>(timeMs);
      e.offset = static_cast<uint32_t>(written_);
      e.cameraFlags = camera_;
      e.bitsPerPixel = static_cast<uint8_t>(old_.bitsPerPixel);
      e.width = static_cast<uint16_t>(zq::BlockWidth(b));
      e.height = static_cast<uint16_t>(zq::BlockHeight(b));
      e.cursorX = cursor_.x, e.cursorY = cursor_.y;
      index_.push_back(e);
      pendingPic_ = true;
      keyTime_ = timeMs;
    }
    if (tag == CURSOR && length >= zq::kCursorLength) std::memcpy(&cursor_, bytes + zq::kRecordHeadSize, sizeof cursor_);
    if (tag == CMD) {
      anyCmd_ = true;
      if (!index_.empty()) index_.back().cameraFlags |= zq::kIndexCmdFollows;
    }
    return Write(bytes, have, length, timeMs, copyRest);
  }

  bool Finish() {
    if (pendingPic_ && !PutStandardCursor()) return false;
    if (!zq::WriteExact(out_, zq::kEofDelimiter, zq::kEofDelimiterSize)) return false;
    written_ += zq::kEofDelimiterSize;
    if (written_ > UINT32_MAX) return false;
    if (!zq::WriteOverflowEntries(out_, index_)) return false;

    ZQ_Header h{};
    h.version = zq::kVersion;
    h.bitsPerPixel = old_.bitsPerPixel;
    h.width = old_.width;
    h.height = old_.height;
    h.durationMs = old_.durationMs;
    h.endOfData = written_;
    h.attributes = static_cast<uint16_t>(camera_ | (anyCmd_ ? zq::kAttrHasCmd : 0));
    std::memcpy(h.codec.audioCodec, old_.audioCodec, 4);
    h.codec.audioKbps = 32;
    h.codec.sampleRate = old_.sampleRate;
    h.codec.channels = 1;
    h.codec.msPerAudioRecord = zq::kAudioRecordMs;
    h.codec.pcmBytesPerAudioRecord = zq::kPcmBytesPerAudioRecord;
    std::memcpy(h.codec.cameraCodec, "XViD", 4);
    h.codec.cameraKbps = CameraKbps(camera_);
    h.codec.cameraWidth = camera_ ? old_.cameraWidth : 0;
    h.codec.cameraHeight = camera_ ? old_.cameraHeight : 0;
    h.codec.cameraFps = zq::kCameraFps;
    h.lockWord = zq::UnlockedWord(h.durationMs);
    h.extendCount = 3;
    zq::PlaceIndex(h, index_);
    return zq::SeekTo(out_, 0) && zq::WriteExact(out_, &h, sizeof h);
  }

 private:
  bool Write(const uint8_t* bytes, uint32_t have, uint32_t length, int32_t timeMs, const CopyRest& copyRest) {
    if (!zq::WriteExact(out_, bytes, have)) return false;
    if (have < length && (!copyRest || !copyRest(out_, have))) return false;
    written_ += length;
    ReportTime(timeMs);
    return true;
  }

  bool PutStandardCursor() {
    const std::string payload = StandardCursorPicPayload(cursor_.x, cursor_.y);
    if (payload.size() <= sizeof(CursorPicInfo)) return false;
    std::string rec(zq::kRecordHeadSize, '\0');
    const RecordHead head{CURSOR_PIC, static_cast<uint32_t>(zq::kRecordHeadSize + payload.size()),
                          static_cast<uint32_t>(keyTime_)};
    std::memcpy(rec.data(), &head, sizeof head);
    rec += payload;
    const auto size = static_cast<uint32_t>(rec.size());
    return Write(reinterpret_cast<const uint8_t*>(rec.data()), size, size, keyTime_, nullptr);
  }

  FILE* out_;
  OldHeader old_;
  uint8_t camera_;
  uint64_t written_ = zq::kHeaderSize;
  std::vector<zqIndex> index_;
  CursorPos cursor_{0, 0};
  bool pendingPic_ = false;
  int32_t keyTime_ = 0;
  bool anyCmd_ = false;
};

// Editions 6 and 7: the current edition's records up to the delimiter.
int32_t CopyRecords(FILE* in, const OldHeader& o, Writer& w) {
  std::unordered_map<uint64_t, bool> keys;
  if (!ReadKeyOffsets(in, o, keys)) return kFailed;
  zq::RecordReader r(in, o.recordsFrom, o.endOfData);
  zq::RecordInfo rec;
  std::vector<uint8_t> bytes(kChunk);
  // A long record is copied a piece at a time: its size comes from the file.
  const Writer::CopyRest rest = [&r, &rec, &bytes](FILE* out, uint32_t from) {
    while (from < rec.length) {
      if (StopRequested()) return false;
      const uint32_t n = std::min<uint32_t>(kChunk, rec.length - from);
      if (!r.ReadRecordBytes(from, bytes.data(), n) || !zq::WriteExact(out, bytes.data(), n)) return false;
      from += n;
    }
    return true;
  };
  while (r.Next(rec)) {
    if (StopRequested()) return kFailed;
    // Edition 6 kept no cursor pictures: whatever stands there is dropped.
    if (o.edition == 6 && rec.tag == CURSOR_PIC) continue;
    const uint32_t have = std::min<uint32_t>(rec.length, kChunk);
    if (!r.ReadRecordBytes(0, bytes.data(), have)) return kFailed;
    const bool key = rec.tag == FRAME && keys.count(rec.offset) != 0;
    if (!w.Put(rec.tag, rec.timeMs, bytes.data(), have, rec.length, key, rest)) return kFailed;
  }
  return r.end() == zq::RecordReader::End::Delimiter ? kEnded : kFailed;
}

// Edition 5: 7-byte heads, only FRAME, AUDIO and CURSOR; a FRAME whose block
// is the whole picture starts a key picture (the first of its time).
int32_t WidenRecords(FILE* in, const OldHeader& o, Writer& w) {
  zq::FileReader f(in);
  f.Seek(o.recordsFrom);
  std::vector<uint8_t> bytes;
  int32_t lastKey = -1;
  while (true) {
    if (StopRequested()) return kFailed;
    Q5RecordHead h;
    if (!f.Read(&h.tag, 1)) return kFailed;
    if (h.tag == EOF_DELIMITER) {
      uint8_t rest[zq::kEofDelimiterSize - 1];
      if (!f.Read(rest, sizeof rest) || std::memcmp(rest, zq::kEofDelimiter + 1, sizeof rest) != 0) return kFailed;
      return kEnded;
    }
    if (h.tag != FRAME && h.tag != AUDIO && h.tag != CURSOR) return kFailed;
    if (!f.Read(&h.payloadLength, sizeof h.payloadLength) || !f.Read(&h.timeMs, sizeof h.timeMs)) return kFailed;
    const uint32_t length = zq::kRecordHeadSize + h.payloadLength;
    if (length < zq::MinRecordLength(h.tag) || h.timeMs > INT32_MAX) return kFailed;
    bytes.resize(length);
    const RecordHead head{h.tag, length, h.timeMs};
    std::memcpy(bytes.data(), &head, sizeof head);
    if (!f.Read(bytes.data() + zq::kRecordHeadSize, h.payloadLength)) return kFailed;
    bool key = false;
    if (h.tag == FRAME) {
      ScreenBlock b;
      std::memcpy(&b, bytes.data() + zq::kRecordHeadSize, sizeof b);
      key = b.left == 0 && b.top == 0 && zq::BlockWidth(b) == o.width && zq::BlockHeight(b) == o.height &&
            static_cast<int32_t>(h.timeMs) != lastKey;
      if (key) lastKey = static_cast<int32_t>(h.timeMs);
    }
    if (!w.Put(h.tag, static_cast<int32_t>(h.timeMs), bytes.data(), length, length, key, nullptr)) return kFailed;
  }
}

int32_t Upgrade(const Job& job, int edition) {
  zq::StdFile in(job.source.c_str(), "rb");
  if (!in) return kFailed;
  const std::optional<OldHeader> o = ReadOldHeader(in.get(), edition);
  zq::StdFile out(job.part.c_str(), "wb");
  if (!o || !out) return kFailed;
  Writer w(out.get(), *o);
  if (!w.Begin()) return kFailed;
  const int32_t end = edition == 5 ? WidenRecords(in.get(), *o, w) : CopyRecords(in.get(), *o, w);
  if (end != kEnded || !w.Finish()) return kFailed;
  return out.Close() ? kEnded : kFailed;
}

int32_t StartUpgrade(const char* name, int edition, const char* source, const char* destination) {
  if (!source || !destination) return 0;
  const Job job{source, destination, std::string(destination) + ".part"};
  {
    zq::StdFile probe(source, "rb");
    if (!probe || !ReadOldHeader(probe.get(), edition)) return 0;
    zq::StdFile create(job.part.c_str(), "wb");
    if (!create) return 0;
  }
  return StartJob(name, job, [edition](const Job& j) { return Upgrade(j, edition); }) ? 1 : 0;
}

}  // namespace
}  // namespace morlet

using namespace morlet;

extern "C" BRV_EXPORT int32_t GetZqLength(const char* path) {
  zq::StdFile f(path ? path : "", "rb");
  if (!f) return -1;
  for (int edition : {7, 6, 5})
    if (const auto o = ReadOldHeader(f.get(), edition)) return static_cast<int32_t>(o->durationMs & INT32_MAX);
  return -1;
}

extern "C" BRV_EXPORT int32_t Q7Upgrade(const char* source, const char* destination) {
  return StartUpgrade("Q7Upgrade", 7, source, destination);
}

extern "C" BRV_EXPORT int32_t B6Upgrade(const char* source, const char* destination) {
  return StartUpgrade("B6Upgrade", 6, source, destination);
}

extern "C" BRV_EXPORT int32_t B5Upgrade(const char* source, const char* destination) {
  return StartUpgrade("B5Upgrade", 5, source, destination);
}

extern "C" BRV_EXPORT int32_t GetB5FileHeaderDim(const char* path, int32_t* width, int32_t* height) {
  zq::StdFile f(path ? path : "", "rb");
  const std::optional<OldHeader> o = f ? ReadOldHeader(f.get(), 5) : std::nullopt;
  if (!o) return 0;
  if (width) *width = o->width;
  if (height) *height = o->height;
  return 1;
}
