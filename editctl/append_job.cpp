// The append worker: one merged header, the first file's records byte for
// byte, the second's re-timed behind them, the delimiter and the index.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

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
// read and written in blocks of whole records.  The walk is the record
// reader's; a record it stops at that the block cut is read again at the
// start of the next block.  False only when the output failed.
bool AppendRetimed(int fd, uint64_t limit, uint32_t t1, std::vector<uint8_t>& buf, NewMediaFile& out) {
  uint64_t base = kHeaderSize;
  while (base < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), limit - base));
    size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd, buf.data() + got, want - got, static_cast<off_t>(base + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    RecordReader records(buf.data(), got);
    RecordInfo r;
    int32_t last = -1;
    while (records.Next(r)) {
      const uint32_t t = static_cast<uint32_t>(r.timeMs) + t1;
      std::memcpy(buf.data() + r.offset + 5, &t, 4);
      last = static_cast<int32_t>(t);
    }
    const uint64_t whole = records.end() == RecordReader::End::Delimiter ? records.delimiterOffset() : records.position();
    if (whole > 0 && !out.Write(buf.data(), static_cast<size_t>(whole))) return false;
    if (last >= 0) AppendProgress() = last;
    std::this_thread::yield();
    // The delimiter, a damaged record, or one that a full block does not cut.
    if (records.end() == RecordReader::End::Delimiter || whole == 0 || got < want) break;
    base += whole;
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
  std::vector<uint8_t> buf(kRecordBuffer);
  if (!AppendRetimed(fileno(job.in2.get()), limit, t1, buf, out)) return false;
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
