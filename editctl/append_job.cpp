// The append worker: one merged header, the first file's records byte for
// byte, the second's re-timed behind them, the delimiter and the index.
#include <algorithm>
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
constexpr size_t kCopyChunk = 65536;

void DumpIndex(const char* label, const HeaderAndIndex& h) {
  EditorTrace("--- dump_zq %s %d zqSize=%d", label, 0, static_cast<int32_t>(h.header.endOfData));
  if (h.entries.empty()) EditorTrace("ts=%d offset=%d", 0, 0);
  for (const zqIndex& e : h.entries)
    EditorTrace("ts=%d offset=%d", static_cast<int32_t>(e.timeMs), static_cast<int32_t>(e.offset));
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

  // The first file's records, unparsed.
  std::vector<uint8_t> buf(kRecordBuffer);
  if (!SeekTo(job.in1.get(), kHeaderSize)) return false;
  uint64_t copied = 0;
  for (int chunk = 1; copied < d1; ++chunk) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, d1 - copied));
    if (!ReadExact(job.in1.get(), buf.data(), n) || !out.Write(buf.data(), n)) return false;
    copied += n;
    AppendProgress() = static_cast<int32_t>(static_cast<uint64_t>(t1) * copied / d1);
    if (chunk % 31 == 0) std::this_thread::yield();
  }
  job.in1 = StdFile();

  // The second file's records, each moved behind the first's duration.  A
  // record that does not fit its file ends them like the delimiter does.
  const uint64_t size2 = static_cast<uint64_t>(h2.fileSize);
  const uint64_t end2 = h2.header.endOfData;  // a copy: the header's field is packed
  const uint64_t limit = end2 >= kHeaderSize && end2 <= size2 ? end2 : size2;
  RecordReader records(job.in2.get(), kHeaderSize, limit);
  for (int n = 1;; ++n) {
    RecordInfo r;
    if (!records.Next(r) || r.length > kRecordBuffer) break;
    RecordHead head{r.tag, r.length, static_cast<uint32_t>(r.timeMs) + t1};
    const size_t rest = r.length - kRecordHeadSize;
    if (!records.ReadPayload(buf.data(), rest)) break;
    if (!out.Write(&head, sizeof head) || !out.Write(buf.data(), rest)) return false;
    AppendProgress() = static_cast<int32_t>(head.timeMs);
    if (n % 61 == 0) std::this_thread::yield();
  }
  job.in2 = StdFile();
  if (!out.Write(kEofDelimiter, kEofDelimiterSize)) return false;

  merged.header.endOfData = out.position();
  if (merged.overflow()) {
    const int32_t extra = merged.count() - kHeaderIndexEntries;
    EditorTrace("CEditor::DoAppend zlen=%d ftell=%d zqSize=%d", extra, static_cast<int32_t>(out.position()),
                static_cast<int32_t>(merged.header.endOfData));
    if (!out.Write(merged.overflow(), static_cast<size_t>(extra) * sizeof(zqIndex))) return false;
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
