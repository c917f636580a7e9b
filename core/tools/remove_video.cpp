// removeVideo: a copy of a media file without its webcam track.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/record_reader.h"
#include "core/tools/media_tools.h"

using namespace zq;

namespace {

// Reads record after record; VIDEO/VIDEX are dropped, a byte that starts no
// sound record is skipped alone.  FRAMEs that match the next index entry
// move that entry to their new offset.
bool CopyRecords(RecordReader& in, FILE* out, HeaderAndIndex& hi) {
  size_t next = 0;
  uint64_t outPos = kHeaderSize;
  std::vector<char> buf;
  for (;;) {
    RecordInfo r;
    if (!in.Next(r)) {
      if (in.end() != RecordReader::End::Damaged) break;
      in.Seek(in.position() + 1);
      continue;
    }
    if (r.tag == VIDEO || r.tag == VIDEX) continue;
    if (r.tag == FRAME && next < hi.entries.size()) {
      ScreenBlock b;
      if (!in.ReadPayload(&b, sizeof b)) return false;
      zqIndex& e = hi.entries[next];
      if (BlockMatchesIndexEntry(b, static_cast<uint32_t>(r.timeMs), e)) {
        e.offset = static_cast<uint32_t>(outPos);
        e.cameraFlags = static_cast<uint8_t>(e.cameraFlags & ~kIndexCameraMask);
        ++next;
      }
    }
    // Records are copied through the reader's buffer in pieces.
    for (uint32_t done = 0; done < r.length;) {
      const uint32_t piece = std::min<uint32_t>(r.length - done, 1u << 20);
      buf.resize(piece);
      if (!in.ReadRecordBytes(done, buf.data(), piece) || !WriteExact(out, buf.data(), piece)) return false;
      done += piece;
    }
    outPos += r.length;
  }
  hi.header.endOfData = outPos + kEofDelimiterSize;
  return WriteExact(out, kEofDelimiter, kEofDelimiterSize);
}

}  // namespace

extern "C" {

static int32_t CopyWithoutVideo(const char* source, const char* destination) {
  StdFile in(source, "rb");
  HeaderAndIndex hi;
  if (!in || !LoadHeaderAndIndex(in.get(), hi)) {
    TraceMessage("Cannot open media.zq file");
    return 0;
  }
  if (hi.header.version != kVersion) return -1;
  if (!destination || !*destination) {
    TraceMessage("Cannot open media_bak.zq file");
    return 0;
  }
  // Written beside the destination and renamed over it when complete.
  const std::string tmp = std::string(destination) + ".tmp";
  std::vector<char> outBuffer(1u << 20);  // outlives the stream that uses it
  StdFile out(tmp.c_str(), "wb");
  if (!out) {
    TraceMessage("Cannot open media_bak.zq file");
    return 0;
  }
  TraceMessage("sizeof(ZQ_Header) = %d", static_cast<int32_t>(sizeof(ZQ_Header)));
  std::setvbuf(out.get(), outBuffer.data(), _IOFBF, outBuffer.size());
  RecordReader reader(in.get(), kHeaderSize, hi.header.endOfData);
  bool ok = SeekTo(out.get(), kHeaderSize) && CopyRecords(reader, out.get(), hi);
  if (ok) {
    TraceMessage("File End!");
    hi.header.attributes = static_cast<uint16_t>(hi.header.attributes & ~kAttrCameraMask);
    hi.header.extendSize = 0;  // embedded data is not copied
    hi.SyncHeaderIndex();
    ok = WriteOverflowEntries(out.get(), hi.entries);
    ok = ok && SeekTo(out.get(), 0) && WriteExact(out.get(), &hi.header, sizeof hi.header) &&
         std::fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0 && out.Close();
  }
  if (!ok || std::rename(tmp.c_str(), destination) != 0) {
    out.Close();
    std::remove(tmp.c_str());
    return 0;
  }
  return 1;
}

int32_t removeVideo(const char* source, const char* destination) {
  return zqcore::NoThrow("removeVideo", 0, [&] { return CopyWithoutVideo(source, destination); });
}

}  // extern "C"
