#include "convert/media_index.h"

#include <algorithm>
#include <cstring>

#include "convert/optimize_exports.h"
#include "core/format/record_reader.h"

namespace convert {

BRV_DEFINE_TRACE(DebugLog, "zqOptimize")

std::unique_ptr<MediaIndex> LoadMediaIndex(FILE* f) {
  auto m = std::make_unique<MediaIndex>();
  if (!f || !zq::LoadHeaderAndIndex(f, m->hi)) return nullptr;
  m->entries = m->hi.entries;
  zqIndex sentinel{};
  sentinel.timeMs = m->hi.header.durationMs;
  sentinel.offset = static_cast<uint32_t>(m->hi.header.endOfData);
  m->entries.push_back(sentinel);
  for (int32_t i = 0; i < m->count(); ++i)
    DebugLog("MAP-%d t=%u o=%u", i + 1, m->entries[i].timeMs, m->entries[i].offset);
  return m;
}

bool CheckedMaxPicture(const MediaIndex& m, int64_t fileSize, int& width, int& height) {
  int64_t w = m.header().width, h = m.header().height;
  for (int32_t i = 0; i < m.count(); ++i) {
    w = std::max<int64_t>(w, m.entries[i].width);
    h = std::max<int64_t>(h, m.entries[i].height);
  }
  if (!zq::PictureFitsFile(w, h, fileSize)) {
    DebugLog("picture %lldx%lld refused for a file of %lld bytes", static_cast<long long>(w),
             static_cast<long long>(h), static_cast<long long>(fileSize));
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

int32_t GetMaxPictureSize(const char* path, int32_t* width, int32_t* height) {
  zq::StdFile f(path, "rb");
  if (!path || !f) return -1;
  auto m = LoadMediaIndex(f.get());
  if (!m) return -1;
  // With no entries the first slot of the header is examined all the same.
  const zqIndex& first = m->count() > 0 ? m->entries[0] : m->header().index[0];
  int32_t w = first.width, h = first.height, result = 1;
  for (int32_t i = 0; i < m->count(); ++i) {
    const zqIndex& e = m->entries[i];
    if (e.width != w || e.height != h) result = 2;
    w = std::max<int32_t>(w, e.width);
    h = std::max<int32_t>(h, e.height);
  }
  if (width) *width = w;
  if (height) *height = h;
  return result;
}

}  // namespace convert

extern "C" int32_t GetFrameCount(const char* path) {
  if (!path) return -1;
  zq::StdFile f(path, "rb");
  if (!f) return -1;
  const int64_t size = zq::FileSize(f.get());
  zq::RecordReader r(f.get(), zq::kHeaderSize, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
  int32_t n = 0;
  for (zq::RecordInfo info; r.Next(info);)
    if (info.tag == FRAME) ++n;
  return n;
}

extern "C" int32_t getZqDuration(const char* path) {
  if (!path) return -1;
  zq::StdFile f(path, "rb");
  ZQ_Header h;
  if (!f || !zq::LoadHeader(f.get(), h)) return -1;
  return static_cast<int32_t>(h.durationMs);
}
