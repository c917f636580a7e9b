// The record verifier and the two whole-file verification exports.
#include <algorithm>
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

bool ReadBlock(RecordReader& records, ScreenBlock& b) { return records.ReadPayload(&b, sizeof b); }

bool ReadCursorInfo(RecordReader& records, CursorPicInfo& c) {
  std::memset(&c, 0, sizeof c);
  return records.ReadPayload(&c, std::min<size_t>(records.payloadSize(), sizeof c));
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
bool VerifySegment(RecordReader& records, const zqIndex& e, uint64_t segmentEnd, bool whole) {
  if (e.offset < kHeaderSize || e.offset >= records.limit() || e.bitsPerPixel > 32) return false;
  records.Seek(e.offset);
  RecordInfo r;
  ScreenBlock b;
  if (!records.Next(r) || r.tag != FRAME || !ReadBlock(records, b) ||
      !BlockMatchesIndexEntry(b, static_cast<uint32_t>(r.timeMs), e))
    return false;
  const int32_t entryTime = static_cast<int32_t>(e.timeMs);
  while (true) {
    if (!records.Next(r)) return false;
    if (r.tag != FRAME || r.timeMs != entryTime) break;
    if (!ReadBlock(records, b) || BlockWidth(b) < 0 || BlockWidth(b) > e.width || BlockHeight(b) < 0 ||
        BlockHeight(b) > e.height)
      return false;
  }
  CursorPicInfo c;
  if (!IsFullCursorPic(r) || r.timeMs != entryTime || !ReadCursorInfo(records, c) || !CursorPicInfoValid(r, c))
    return false;
  if (whole && r.length > kMaxKeyCursorPic) return false;

  int32_t lastTime = entryTime;
  int audioSeen = 0;
  while (true) {
    const uint64_t pos = records.position();
    if (pos >= segmentEnd) return !whole || pos == segmentEnd;
    int32_t cls = VerifyRecord(records, lastTime, e.width, e.height);
    if (cls < 0) {
      if (whole) TraceMessage("Error filePos = %d", static_cast<int32_t>(pos));
      return false;
    }
    // A delimiter counts only where the header says the records end.
    if (cls == 0) return pos + kEofDelimiterSize == records.limit();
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
  const size_t buffer = whole ? (1u << 20) : (16u << 10);
  RecordReader records(f.get(), kHeaderSize, hi.header.endOfData, buffer);
  for (size_t i = 0; i < hi.entries.size(); ++i) {
    const zqIndex& e = hi.entries[i];
    uint64_t end = i + 1 < hi.entries.size() ? hi.entries[i + 1].offset : hi.header.endOfData;
    if (!VerifySegment(records, e, end, whole)) {
      TraceMessage(fail, static_cast<int32_t>(e.timeMs));
      return 0;
    }
  }
  FileReader reader(f.get(), kEofDelimiterSize);
  return DelimiterAtEnd(reader, hi.header, !hi.entries.empty()) ? 1 : 0;
}

}  // namespace

namespace zq {

bool VerifyWholePiece(const std::string& path, uint64_t landsAt) {
  return landsAt >= kHeaderSize && VerifyFile(path.c_str(), true, landsAt) == 1;
}

int32_t VerifyRecord(RecordReader& records, int32_t& lastTime, int32_t maxWidth, int32_t maxHeight) {
  RecordInfo r;
  if (!records.Next(r)) {
    if (records.end() == RecordReader::End::Delimiter) return 0;
    if (records.end() == RecordReader::End::Damaged && !records.ranPastLimit())
      TraceMessage("Can not recognize delimiter!");
    return -1;
  }
  return VerifyGivenRecord(records, r, lastTime, maxWidth, maxHeight);
}

int32_t VerifyGivenRecord(RecordReader& records, const RecordInfo& r, int32_t& lastTime, int32_t maxWidth,
                          int32_t maxHeight) {
  const TagRule* rule = RuleOf(r.tag);
  if (!rule || rule->tag == EOF_DELIMITER) return -1;
  if (r.timeMs < lastTime || static_cast<int64_t>(r.timeMs) > int64_t{lastTime} + kMaxRecordGapMs) {
    TraceMessage(rule->timeError, r.timeMs);
    return -1;
  }
  lastTime = r.timeMs;
  if (r.tag == CURSOR_PIC) {
    CursorPicInfo c;
    if (!ReadCursorInfo(records, c) || !CursorPicInfoValid(r, c)) {
      TraceMessage("Cursor PicInfo Error! timestamp = %d", r.timeMs);
      return -1;
    }
  } else if (r.tag == FRAME) {
    ScreenBlock b;
    if (!ReadBlock(records, b)) return -1;
    if (BlockWidth(b) < 0 || BlockWidth(b) > maxWidth) {
      TraceMessage("FRAME Error! frameWidth = %d", BlockWidth(b));
      return -1;
    }
    if (BlockHeight(b) < 0 || BlockHeight(b) > maxHeight) {
      TraceMessage("FRAME Error! frameHeight = %d", BlockHeight(b));
      return -1;
    }
  }
  return rule->recordClass;
}

}  // namespace zq

extern "C" {

int32_t verifyZqFile(const char* path) { return VerifyFile(path, false); }

int32_t verifyWholeZqFile(const char* path) { return VerifyFile(path, true); }

}  // extern "C"
