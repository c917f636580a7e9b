#include "convert/export_records.h"

#include <algorithm>

namespace convert {

std::unique_ptr<MediaIndex> LoadExportIndex(FILE* f) {
  if (auto whole = LoadMediaIndex(f)) return whole;
  auto m = std::make_unique<MediaIndex>();
  if (!f || !zq::LoadReadableIndex(f, m->hi) || m->hi.header.indexCount < 0) return nullptr;
  const ZQ_Header& h = m->hi.header;
  // Only an end of data behind the file's end (or never written) is a cut;
  // any other refusal of the loader is a damaged header.
  if (h.endOfData >= zq::kHeaderSize && h.endOfData <= static_cast<uint64_t>(m->hi.fileSize)) return nullptr;
  m->cut = true;
  m->entries = m->hi.entries;
  zqIndex sentinel{};
  sentinel.timeMs = h.durationMs;
  sentinel.offset = static_cast<uint32_t>(std::min<int64_t>(m->hi.fileSize, UINT32_MAX));
  m->entries.push_back(sentinel);
  DebugLog("file cut short: %lld of %llu bytes, %d entries readable", static_cast<long long>(m->hi.fileSize),
           static_cast<unsigned long long>(h.endOfData), m->count());
  return m;
}

ExportRecords::ExportRecords(FILE* f, int64_t fileSize, bool cut)
    : reader_(f, zq::kHeaderSize, static_cast<uint64_t>(std::max<int64_t>(fileSize, 0))), cut_(cut) {
  // Records of other tags are skipped by their length.
  reader_.PassUnknownTags();
}

RecordsEnd ExportRecords::Ended() const {
  switch (reader_.end()) {
    case zq::RecordReader::End::Delimiter:  // in a cut file: zeros where the kill left them
    case zq::RecordReader::End::Limit:
      return cut_ ? RecordsEnd::Cut : RecordsEnd::Whole;
    case zq::RecordReader::End::Damaged:
      if (cut_ && reader_.ranPastLimit()) return RecordsEnd::Cut;
      DebugLog("damaged record at %llu", static_cast<unsigned long long>(reader_.position()));
      return RecordsEnd::Damaged;
    case zq::RecordReader::End::None:
      break;
  }
  return RecordsEnd::Whole;  // stopped by the caller
}

}  // namespace convert
