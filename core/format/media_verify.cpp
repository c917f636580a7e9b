// The record verifier and the two whole-file verification exports.
#include <cstring>

#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/media_reader.h"

using namespace zq;

namespace {

// Largest CURSOR_PIC right after a key frame that the whole-file check takes.
constexpr uint32_t kMaxKeyCursorPic = 0x300000;

struct TagRule {
  uint8_t tag;
  int32_t recordClass;
  const char* timeError;
};

constexpr TagRule kTagRules[] = {
    {EOF_DELIMITER, 0, nullptr},
    {CURSOR_PIC, 5, "Cursor Pic Error! timestamp = %d"},
    {CURSOR, 5, "Cursor Error! timestamp = %d"},
    {VIDEX, 3, "VIDEX Error! timestamp = %d"},
    {VIDEO, 3, "VIDEO Error! timestamp = %d"},
    {CMD, 4, "CMD Error! timestamp = %d"},
    {AUDIO_MEND, 1, "AUDIO MEND Error! timestamp = %d"},
    {AUDIO, 1, "AUDIO Error! timestamp = %d"},
    {FRAME, 2, "FRAME Error! timestamp = %d"},
};

const TagRule* RuleOf(uint8_t tag) {
  for (const TagRule& r : kTagRules)
    if (r.tag == tag) return &r;
  return nullptr;
}

bool ReadBlock(FileReader& f, const RecordInfo& r, ScreenBlock& b) {
  f.Seek(r.offset + kRecordHeadSize);
  return f.Read(&b, sizeof b);
}

bool ReadCursorInfo(FileReader& f, const RecordInfo& r, CursorPicInfo& c) {
  std::memset(&c, 0, sizeof c);
  size_t n = std::min<size_t>(r.length - kRecordHeadSize, sizeof c);
  f.Seek(r.offset + kRecordHeadSize);
  return f.Read(&c, n);
}

// Hidden cursor, or a real picture size; a length between the two forms
// cannot hold picWidth and picHeight.
bool CursorPicInfoValid(const RecordInfo& r, const CursorPicInfo& c) {
  if (r.length <= kCursorPicRefLength) return true;
  if (r.length < kRecordHeadSize + offsetof(CursorPicInfo, hotspotX)) return false;
  return c.picWidth == kHiddenCursorWidth || (c.picWidth != 0 && c.picHeight != 0);
}

bool IsFullCursorPic(const RecordInfo& r) { return r.tag == CURSOR_PIC && r.length >= 16; }

// One key-frame segment: the key FRAME at the entry, same-time FRAMEs, the
// full CURSOR_PIC, then records up to `segmentEnd`.
bool VerifySegment(FileReader& f, const HeaderAndIndex& hi, const zqIndex& e, uint64_t segmentEnd,
                   bool whole) {
  const uint64_t limit = hi.header.endOfData;
  if (e.offset < kHeaderSize || e.offset >= limit || e.bitsPerPixel > 32) return false;
  f.Seek(e.offset);
  RecordInfo r;
  ScreenBlock b;
  if (!ReadRecordHead(f, limit, r) || r.tag != FRAME || !ReadBlock(f, r, b) ||
      !BlockMatchesIndexEntry(b, static_cast<uint32_t>(r.timeMs), e))
    return false;
  const int32_t entryTime = static_cast<int32_t>(e.timeMs);
  while (true) {
    f.Seek(r.offset + r.length);
    if (!ReadRecordHead(f, limit, r)) return false;
    if (r.tag != FRAME || r.timeMs != entryTime) break;
    if (!ReadBlock(f, r, b) || BlockWidth(b) < 0 || BlockWidth(b) > e.width ||
        BlockHeight(b) < 0 || BlockHeight(b) > e.height)
      return false;
  }
  CursorPicInfo c;
  if (!IsFullCursorPic(r) || r.timeMs != entryTime || !ReadCursorInfo(f, r, c) ||
      !CursorPicInfoValid(r, c))
    return false;
  if (whole && r.length > kMaxKeyCursorPic) return false;
  f.Seek(r.offset + r.length);

  int32_t lastTime = entryTime;
  int audioSeen = 0;
  while (true) {
    const uint64_t pos = f.Tell();
    if (pos >= segmentEnd) return !whole || pos == segmentEnd;
    int32_t cls = VerifyRecord(f, lastTime, e.width, e.height, limit);
    if (cls < 0) {
      if (whole) TraceMessage("Error filePos = %d", static_cast<int32_t>(pos));
      return false;
    }
    // A delimiter counts only where the header says the records end.
    if (cls == 0) return pos + kEofDelimiterSize == limit;
    if (!whole && cls == 1 && ++audioSeen == 2) return true;
  }
}

// A file with records must end them with the whole delimiter.  One without
// (an empty project: header only, endOfData 4096) passes with either half
// of it in the header's last 5 bytes, which are zero there.
bool DelimiterAtEnd(FileReader& f, const ZQ_Header& h, bool hasEntries) {
  const bool noRecords = h.endOfData == kHeaderSize && !hasEntries;
  if (h.endOfData < kHeaderSize + kEofDelimiterSize && !noRecords) return false;
  uint8_t d[kEofDelimiterSize];
  f.Seek(h.endOfData - kEofDelimiterSize);
  if (!f.Read(d, sizeof d)) return false;
  uint32_t len;
  std::memcpy(&len, d + 1, 4);
  if (noRecords) return d[0] == EOF_DELIMITER || len == kEofLengthField;
  return d[0] == EOF_DELIMITER && len == kEofLengthField;
}

// landsAt: where the records will lie once merged into a target (4096 for
// a file standing alone); a piece's index names those places.
int32_t VerifyFile(const char* path, bool whole, uint64_t landsAt = kHeaderSize) {
  StdFile f(path, "rb");
  HeaderAndIndex hi;
  if (!f) return 0;
  const char* fail = whole ? "VerifyWholeZqFile: Error index timestamp %d"
                           : "VerifyZqFile: Error index timestamp %d";
  if (!LoadHeaderAndIndex(f.get(), hi)) {
    TraceMessage(fail, -1);
    return 0;
  }
  const uint64_t shift = landsAt - kHeaderSize;
  for (zqIndex& e : hi.entries) {
    if (e.offset < shift) {
      TraceMessage(fail, static_cast<int32_t>(e.timeMs));
      return 0;
    }
    e.offset = static_cast<uint32_t>(e.offset - shift);
  }
  // The quick check reads a little of each segment: a small buffer suffices.
  FileReader reader(f.get(), whole ? (1u << 20) : (16u << 10));
  for (size_t i = 0; i < hi.entries.size(); ++i) {
    const zqIndex& e = hi.entries[i];
    uint64_t end = i + 1 < hi.entries.size() ? hi.entries[i + 1].offset : hi.header.endOfData;
    if (!VerifySegment(reader, hi, e, end, whole)) {
      TraceMessage(fail, static_cast<int32_t>(e.timeMs));
      return 0;
    }
  }
  return DelimiterAtEnd(reader, hi.header, !hi.entries.empty()) ? 1 : 0;
}

}  // namespace

namespace zq {

bool VerifyWholePiece(const std::string& path, uint64_t landsAt) {
  return landsAt >= kHeaderSize && VerifyFile(path.c_str(), true, landsAt) == 1;
}

int32_t VerifyRecord(FileReader& f, int32_t& lastTime, int32_t maxWidth, int32_t maxHeight,
                     uint64_t limit) {
  const uint64_t pos = f.Tell();
  uint8_t head[kRecordHeadSize];
  if (!f.Read(head, kEofDelimiterSize)) return -1;
  const TagRule* rule = RuleOf(head[0]);
  if (!rule) {
    TraceMessage("Can not recognize delimiter!");
    return -1;
  }
  if (rule->tag == EOF_DELIMITER) return 0;
  f.Seek(pos);
  RecordInfo r;
  if (!ReadRecordHead(f, limit, r)) return -1;
  if (r.timeMs < lastTime || static_cast<int64_t>(r.timeMs) > int64_t{lastTime} + kMaxRecordGapMs) {
    TraceMessage(rule->timeError, r.timeMs);
    return -1;
  }
  lastTime = r.timeMs;
  if (r.tag == CURSOR_PIC) {
    CursorPicInfo c;
    if (!ReadCursorInfo(f, r, c) || !CursorPicInfoValid(r, c)) {
      TraceMessage("Cursor PicInfo Error! timestamp = %d", r.timeMs);
      return -1;
    }
  } else if (r.tag == FRAME) {
    ScreenBlock b;
    if (!ReadBlock(f, r, b)) return -1;
    if (BlockWidth(b) < 0 || BlockWidth(b) > maxWidth) {
      TraceMessage("FRAME Error! frameWidth = %d", BlockWidth(b));
      return -1;
    }
    if (BlockHeight(b) < 0 || BlockHeight(b) > maxHeight) {
      TraceMessage("FRAME Error! frameHeight = %d", BlockHeight(b));
      return -1;
    }
  }
  f.Seek(r.offset + r.length);
  return rule->recordClass;
}

}  // namespace zq

extern "C" {

int32_t verifyZqFile(const char* path) { return VerifyFile(path, false); }

int32_t verifyWholeZqFile(const char* path) { return VerifyFile(path, true); }

}  // extern "C"
