#include "editctl/media_merge.h"

#include <algorithm>

namespace editctl {

using namespace zq;

uint64_t DataBytes(const ZQ_Header& h) {
  if (IsEmptyProjectHeader(h) || h.endOfData < kHeaderSize + kEofDelimiterSize) return 0;
  return h.endOfData - kHeaderSize - kEofDelimiterSize;
}

uint32_t LockWordFor(const ZQ_Header& from, uint32_t newDuration) {
  return from.lockWord - from.durationMs + newDuration;
}

HeaderAndIndex MergeMediaHeaders(const HeaderAndIndex& first, const HeaderAndIndex& second, uint64_t d1) {
  const ZQ_Header& a = first.header;
  const ZQ_Header& b = second.header;
  const bool aEmpty = IsEmptyProjectHeader(a), bEmpty = IsEmptyProjectHeader(b);
  HeaderAndIndex m;
  m.header = aEmpty && !bEmpty ? b : a;
  ZQ_Header& h = m.header;
  h.durationMs = a.durationMs + b.durationMs;
  if (!aEmpty && !bEmpty) {
    h.version = std::max(uint16_t{a.version}, uint16_t{b.version});
    h.bitsPerPixel = std::max(uint16_t{a.bitsPerPixel}, uint16_t{b.bitsPerPixel});
    h.width = std::max(uint16_t{a.width}, uint16_t{b.width});
    h.height = std::max(uint16_t{a.height}, uint16_t{b.height});
    h.attributes = static_cast<uint16_t>(MergeAttributes(a.attributes, b.attributes) |
                                         (a.attributes & b.attributes & zq::kAttrRecompressed));
    h.optimizeLevel = static_cast<uint16_t>(a.optimizeLevel & b.optimizeLevel);
  }
  const CameraParams cam = CameraParamsForCode(h.attributes & kAttrCameraMask);
  h.codec.cameraKbps = cam.kbps;
  h.codec.cameraWidth = cam.width;
  h.codec.cameraHeight = cam.height;
  // A locked input keeps the output locked; the first file's lock comes first.
  const ZQ_Header& lockFrom = !IsUnlocked(a) ? a : b;
  h.lockWord = LockWordFor(lockFrom, h.durationMs);
  // No embedded project data is carried over.
  h.extendCount = 0;
  h.extendSize = 0;

  m.entries = first.entries;
  for (zqIndex e : second.entries) {
    e.timeMs += a.durationMs;
    e.offset = static_cast<uint32_t>(e.offset + d1);
    m.entries.push_back(e);
  }
  h.indexCount = m.count();
  return m;
}

}  // namespace editctl
