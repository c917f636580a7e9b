#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "ext/morlet/convert_job.h"
#include "ext/morlet/morlet.h"
#include "ext/morlet/morlet_layouts.h"
#include "plat/base/export.h"

namespace morlet {
namespace {

int32_t Downgrade(const Job& job) {
  zq::StdFile in(job.source.c_str(), "rb");
  zq::HeaderAndIndex hi;
  if (!in || !zq::LoadHeaderAndIndex(in.get(), hi)) return kFailed;
  zq::StdFile out(job.part.c_str(), "wb");
  if (!out) return kFailed;

  Q7Header h{};
  std::memcpy(h.magic, kQ7Magic, 4);
  h.edition = 7;
  h.bitsPerPixel = hi.header.bitsPerPixel;
  h.width = hi.header.width;
  h.height = hi.header.height;
  h.durationMs = hi.header.durationMs;
  std::memcpy(h.audioCodec, hi.header.codec.audioCodec, 4);
  h.sampleRate = hi.header.codec.sampleRate;
  h.cameraWidth = hi.header.codec.cameraWidth;
  h.cameraHeight = hi.header.codec.cameraHeight;
  if (std::fwrite(&h, sizeof h, 1, out.get()) != 1) return kFailed;

  // Key records move: their new offsets, found as the records are copied.
  std::unordered_map<uint64_t, uint32_t> moved;
  for (const zqIndex& e : hi.entries) moved.emplace(e.offset, 0);
  zq::RecordReader r(in.get(), zq::kHeaderSize, hi.header.endOfData);
  zq::RecordInfo rec;
  std::vector<uint8_t> bytes;
  uint64_t written = sizeof h;
  while (r.Next(rec)) {
    if (StopRequested()) return kFailed;
    if (written + rec.length + zq::kEofDelimiterSize + hi.entries.size() * sizeof(Q7IndexEntry) > kQ7SizeLimit)
      return kSizeLimit;
    bytes.resize(rec.length);
    if (!r.ReadRecord(bytes.data())) return kFailed;
    if (auto it = moved.find(rec.offset); it != moved.end()) it->second = static_cast<uint32_t>(written);
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) return kFailed;
    written += rec.length;
    ReportTime(rec.timeMs);
  }
  if (r.end() != zq::RecordReader::End::Delimiter) return kFailed;
  if (std::fwrite(zq::kEofDelimiter, 1, zq::kEofDelimiterSize, out.get()) != zq::kEofDelimiterSize) return kFailed;
  written += zq::kEofDelimiterSize;
  h.endOfData = static_cast<uint32_t>(written);
  int32_t count = 0;
  for (const zqIndex& e : hi.entries) {
    const auto it = moved.find(e.offset);
    // An entry naming no record of the file is no key picture of the copy.
    if (it == moved.end() || it->second == 0) continue;
    const Q7IndexEntry q{e.timeMs, it->second, e.width, e.height};
    if (std::fwrite(&q, sizeof q, 1, out.get()) != 1) return kFailed;
    ++count;
  }
  h.indexCount = count;
  if (std::fseek(out.get(), 0, SEEK_SET) != 0 || std::fwrite(&h, sizeof h, 1, out.get()) != 1) return kFailed;
  return out.Close() ? kEnded : kFailed;
}

}  // namespace
}  // namespace morlet

using namespace morlet;

extern "C" BRV_EXPORT int32_t Q8DowngradeQ7(const char* source, const char* destination) {
  if (!source || !destination) return 0;
  const Job job{source, destination, std::string(destination) + ".part"};
  {
    zq::StdFile probe(source, "rb");
    zq::HeaderAndIndex hi;
    if (!probe || !zq::LoadHeaderAndIndex(probe.get(), hi)) return 0;
    zq::StdFile create(job.part.c_str(), "wb");
    if (!create) return 0;
  }
  return StartJob("Q8DowngradeQ7", job, Downgrade) ? 1 : 0;
}
