// The append worker: one merged header, the first file's records byte for
// byte, the second's re-timed behind them, the delimiter and the index.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

#include "core/format/record_reader.h"
#include "editctl/editor_trace.h"
#include "editctl/editor_iface.h"
#include "editctl/job_state.h"
#include "editctl/media_merge.h"
#include "plat/msg/msg.h"

namespace editctl {
namespace {

using namespace zq;

constexpr size_t kRecordBuffer = 0xA00000;

void DumpIndex(const char* label, const HeaderAndIndex& h) {
  EditorTrace("--- dump_zq %s %d zqSize=%d", label, 0, static_cast<int32_t>(h.header.endOfData));
  if (h.entries.empty()) EditorTrace("ts=%d offset=%d", 0, 0);
  for (const zqIndex& e : h.entries)
    EditorTrace("ts=%d offset=%d", static_cast<int32_t>(e.timeMs), static_cast<int32_t>(e.offset));
}

// The records of a file from its header up to limit, each time moved by t1,
// copied a block of whole records at a time inside the kernel and re-timed
// where they landed (no pass through a buffer of ours).  The walk is the
// record reader's; a record it stops at that the block cut is copied again
// at the start of the next block.  False only when the output failed.
bool AppendRetimed(int fd, uint64_t limit, uint32_t t1, NewMediaFile& out) {
  uint64_t base = kHeaderSize;
  while (base < limit) {
    const uint64_t want = std::min<uint64_t>(kRecordBuffer, limit - base);
    bool end = false;
    int32_t last = -1;
    const bool ok = out.CopyAndEdit(fd, base, want, [&](uint8_t* bytes, uint64_t got) {
      RecordReader records(bytes, static_cast<size_t>(got));
      RecordInfo r;
      while (records.Next(r)) {
        const uint32_t t = static_cast<uint32_t>(r.timeMs) + t1;
        std::memcpy(bytes + r.offset + 5, &t, 4);
        last = static_cast<int32_t>(t);
      }
      const bool delimiter = records.end() == RecordReader::End::Delimiter;
      const uint64_t whole = delimiter ? records.delimiterOffset() : records.position();
      // The delimiter, a damaged record, or one that a full block does not cut.
      end = delimiter || whole == 0 || got < want;
      base += whole;
      return whole;
    });
    if (!ok) return false;
    if (last >= 0) AppendProgress() = last;
    std::this_thread::yield();
    if (end) break;
  }
  return true;
}

// Runs the append; false when the job failed (progress -2, no event).
bool RunAppend(AppendJob& job) {
  HeaderAndIndex h1, h2;
  // The second file may be cut short (no delimiter, its end-of-data past
  // the file): its readable part is appended.
  if (!LoadHeaderAndIndex(job.in1.get(), h1) || !LoadReadableIndex(job.in2.get(), h2)) return false;
  DumpIndex("zqh", h1);
  DumpIndex("zqh2", h2);
  const uint64_t d1 = DataBytes(h1.header);
  const uint32_t t1 = h1.header.durationMs;
  HeaderAndIndex merged = MergeMediaHeaders(h1, h2, d1);
  DumpIndex("zqh merge", merged);

  NewMediaFile& out = job.out;
  merged.SyncHeaderIndex();
  if (!out.Write(&merged.header, sizeof merged.header)) return false;

  // The first file's records, unparsed, copied inside the kernel.
  if (!out.CopyFrom(fileno(job.in1.get()), kHeaderSize, d1, [&](uint64_t copied) {
        AppendProgress() = static_cast<int32_t>(static_cast<uint64_t>(t1) * copied / d1);
        std::this_thread::yield();
      }))
    return false;
  job.in1 = StdFile();

  // The second file's records, each moved behind the first's duration.  A
  // record that does not fit its file ends them like the delimiter does.
  const uint64_t size2 = static_cast<uint64_t>(h2.fileSize);
  const uint64_t end2 = h2.header.endOfData;  // a copy: the header's field is packed
  const uint64_t limit = end2 >= kHeaderSize && end2 <= size2 ? end2 : size2;
  if (!AppendRetimed(fileno(job.in2.get()), limit, t1, out)) return false;
  job.in2 = StdFile();
  if (!out.Write(kEofDelimiter, kEofDelimiterSize)) return false;

  merged.header.endOfData = out.position();
  if (const IndexTail tail = OverflowBytes(merged.entries); tail.size) {
    const int32_t extra = merged.count() - kHeaderIndexEntries;
    EditorTrace("CEditor::DoAppend zlen=%d ftell=%d zqSize=%d", extra, static_cast<int32_t>(out.position()),
                static_cast<int32_t>(merged.header.endOfData));
    if (!out.Write(tail.data, tail.size)) return false;
    for (int i = 0; i < merged.count(); ++i)
      EditorTrace("CEditor::DoAppend n=%d ts=%d O=%d", i, static_cast<int32_t>(merged.entries[i].timeMs),
                  static_cast<int32_t>(merged.entries[i].offset));
  }
  return out.WriteAt(0, &merged.header, sizeof merged.header) && out.Commit();
}

}  // namespace

void DoAppend(AppendJob& job) {
  bool ok = false;
  try {
    ok = RunAppend(job);
  } catch (const std::exception& e) {
    EditorTrace("CEditor::DoAppend %s", e.what());
  } catch (...) {
  }
  job.in1 = zq::StdFile();
  job.in2 = zq::StdFile();
  if (!ok) {
    job.out.Abandon();
    AppendProgress() = -2;
    return;
  }
  plat::PostMessage(job.hwnd, kAppendFinishedMessage, 0, 0);
  AppendProgress() = -1;
}

}  // namespace editctl
