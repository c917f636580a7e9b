// RebuildIndex: repairs index entries that point to wrong places by
// scanning the records for key frames.
#include <algorithm>
#include <set>
#include <vector>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/record_reader.h"
#include "core/tools/media_tools.h"

using namespace zq;

namespace {

// Every key FRAME from 4096 up to the delimiter (or the first damaged
// record); *metEof tells whether the delimiter ended the walk.
std::vector<zqIndex> ScanKeyFrames(RecordReader& f, const HeaderAndIndex& hi, bool* metEof,
                                   uint64_t* stoppedAt) {
  *metEof = false;
  std::vector<zqIndex> found;
  const zqIndex first = hi.entries.empty() ? zqIndex{} : hi.entries.front();
  int16_t cx = first.cursorX, cy = first.cursorY;
  RecordInfo r;
  *stoppedAt = f.position();
  for (; f.Next(r); *stoppedAt = f.position()) {
    if (r.tag == CURSOR) {
      CursorPos p;
      if (!f.ReadPayload(&p, sizeof p)) break;
      if (p.x < 4096) {
        cx = p.x;
        cy = p.y;
      }
    } else if (r.tag == FRAME) {
      ScreenBlock b;
      if (!f.ReadPayload(&b, sizeof b)) break;
      if (b.flags & kBlockKeyFrame) {
        zqIndex e{};
        e.timeMs = static_cast<uint32_t>(r.timeMs);
        e.offset = static_cast<uint32_t>(r.offset);
        e.cameraFlags = first.cameraFlags;
        e.bitsPerPixel = b.bitsPerPixel;
        e.width = static_cast<uint16_t>(BlockWidth(b));
        e.height = static_cast<uint16_t>(BlockHeight(b));
        e.cursorX = cx;
        e.cursorY = cy;
        found.push_back(e);
        TraceMessage(".ZQ keyframe %03d %d", static_cast<int32_t>(found.size()), r.timeMs);
      }
    }
  }
  if (f.end() == RecordReader::End::Delimiter) {
    TraceMessage("meet EOF_DELIMITER");
    *metEof = true;
  }
  return found;
}

}  // namespace

extern "C" {

static int32_t RebuildIndexOf(const char* mediaPath) {
  StdFile f(mediaPath, "r+b");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi)) return 0;
  for (int32_t i = 0; i < hi.count(); ++i)
    TraceMessage("MAP-%03d %d %d", i + 1, hi.entries[i].timeMs, hi.entries[i].offset);
  TraceMessage("zqSize=%d", static_cast<int32_t>(hi.header.endOfData));

  RecordReader reader(f.get(), kHeaderSize, hi.header.endOfData);
  bool metEof = false;
  uint64_t stoppedAt = 0;  // the record where the walk stopped
  const std::vector<zqIndex> found = ScanKeyFrames(reader, hi, &metEof, &stoppedAt);
  // Records that end just before endOfData without the delimiter (an append
  // stopped between writing its first bytes and its header) get it back.
  const uint64_t delimiterAt = hi.header.endOfData - kEofDelimiterSize;
  const bool putDelimiter = !metEof && hi.header.endOfData >= kHeaderSize + kEofDelimiterSize &&
                            stoppedAt == delimiterAt;
  std::set<uint32_t> keyOffsets;
  for (const zqIndex& e : found) keyOffsets.insert(e.offset);
  TraceMessage("nIndexCount=%d n=%d", hi.count(), static_cast<int32_t>(found.size()));

  uint32_t keptOffset = 0;
  int64_t keptTime = INT64_MIN;
  for (size_t i = 0; i < hi.entries.size(); ++i) {
    zqIndex& old = hi.entries[i];
    const bool haveNew = i < found.size();
    if (haveNew)
      TraceMessage("T=%d/%d O=%d/%d M=%d/%d", old.timeMs, found[i].timeMs, old.offset, found[i].offset,
                   old.width, found[i].width);
    // An entry stays when it moves forward and names a key frame that exists.
    const bool stays = old.offset > keptOffset && static_cast<int32_t>(old.timeMs) >= keptTime &&
                       keyOffsets.count(old.offset);
    if (stays || !haveNew) {
      if (stays) {
        keptOffset = old.offset;
        keptTime = static_cast<int32_t>(old.timeMs);
      }
      continue;
    }
    TraceMessage("Replace index n=%d", static_cast<int32_t>(i + 1));
    old = found[i];
  }

  hi.SyncHeaderIndex();
  bool ok = true;
  if (putDelimiter) {
    TraceMessage("put EOF_DELIMITER at %d", static_cast<int32_t>(delimiterAt));
    ok = SeekTo(f.get(), delimiterAt) && WriteExact(f.get(), kEofDelimiter, kEofDelimiterSize);
  }
  if (ok && hi.overflow()) ok = SeekTo(f.get(), hi.header.endOfData) && WriteOverflowEntries(f.get(), hi.entries);
  for (int32_t i = 0; i < hi.count(); ++i)
    TraceMessage("NDX-%03d %d %d", i + 1, hi.entries[i].timeMs, hi.entries[i].offset);
  ok = ok && SeekTo(f.get(), 0) && WriteExact(f.get(), &hi.header, sizeof hi.header) && f.Close();
  return ok ? 1 : 0;
}

int32_t RebuildIndex(const char* mediaPath) {
  return zqcore::NoThrow("RebuildIndex", 0, [&] { return RebuildIndexOf(mediaPath); });
}

}  // extern "C"
