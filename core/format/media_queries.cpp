// Query exports: small questions about one media file.
#include <string>

#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/media_reader.h"
#include "plat/base/text.h"

using namespace zq;

namespace {

bool ReadHeaderOf(const char* path, ZQ_Header& h) {
  StdFile f(path, "rb");
  return f && LoadHeader(f.get(), h);
}

std::string PathOf(const char16_t* path) {
  return path ? plat::Utf16ToUtf8(path) : std::string();
}

}  // namespace

extern "C" {

int32_t GetLength(const char* path) {
  ZQ_Header h;
  return ReadHeaderOf(path, h) ? static_cast<int32_t>(h.durationMs) : 0;
}

int32_t GetVideoAttribute(const char* path) {
  ZQ_Header h;
  return ReadHeaderOf(path, h) ? h.attributes & kAttrCameraMask : 0;
}

int32_t zqVideoExists(const char* path) {
  ZQ_Header h;
  if (!ReadHeaderOf(path, h)) return -1;
  return (h.attributes & kAttrCameraMask) ? 1 : 0;
}

int32_t GetAudioBitrate(const char* path) {
  ZQ_Header h;
  return ReadHeaderOf(path, h) ? h.codec.audioKbps : 0;
}

int32_t GetFileFormatVersion(const char* path) {
  ZQ_Header h;
  return ReadHeaderOf(path, h) ? h.version : -1;
}

int32_t GetFileHeaderDim(const char* path, int32_t* width, int32_t* height) {
  ZQ_Header h;
  if (!ReadHeaderOf(path, h)) return -1;
  if (width) *width = h.width;
  if (height) *height = h.height;
  return 1;
}

int32_t GetKeyframeDim(const char* path, int32_t timeMs, int32_t* width, int32_t* height) {
  StdFile f(path, "rb");
  HeaderAndIndex hi;
  if (!f || !LoadReadableIndex(f.get(), hi)) return -1;
  for (const zqIndex& e : hi.entries) {
    if (static_cast<int32_t>(e.timeMs) == timeMs) {
      if (width) *width = e.width;
      if (height) *height = e.height;
      return 1;
    }
  }
  return -1;
}

int32_t zqVideoFrameRate(const char16_t* path) {
  ZQ_Header h;
  return ReadHeaderOf(PathOf(path).c_str(), h) ? h.codec.cameraFps : 0;
}

int32_t zqVideoExists2(const char16_t* path, int32_t timeMs, int32_t* width, int32_t* height) {
  StdFile f(PathOf(path).c_str(), "rb");
  HeaderAndIndex hi;
  if (!f || !LoadReadableIndex(f.get(), hi)) return 0;
  const zqIndex* found = nullptr;
  for (const zqIndex& e : hi.entries)
    if (static_cast<int32_t>(e.timeMs) <= timeMs) found = &e;
  int32_t w = 0, h = 0;
  if (!found || !CameraSizeOfCode(found->cameraFlags & kIndexCameraMask, w, h)) return 0;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int32_t IsEmptyProject(const char* path) {
  ZQ_Header h;
  if (!ReadHeaderOf(path, h)) return -1;
  return IsEmptyProjectHeader(h) ? 1 : 0;
}

int32_t GetNextFrameTs(const char* path, int32_t timeMs) { return SeekSideFrameTs(path, timeMs, true); }

int32_t GetPrevFrameTs(const char* path, int32_t timeMs) { return SeekSideFrameTs(path, timeMs, false); }

int32_t ListIndex(const char* listPath, const char* mediaPath) {
  StdFile media(mediaPath, "rb");
  HeaderAndIndex hi;
  if (!media || !LoadReadableIndex(media.get(), hi)) return 0;
  std::string text;
  for (const zqIndex& e : hi.entries) text += std::to_string(static_cast<int32_t>(e.timeMs)) + "\n";
  if (text.empty()) text = "0\n";
  StdFile out(listPath, "wb");
  if (!out || !WriteExact(out.get(), text.data(), text.size()) || !out.Close())
    TraceMessage("ListIndex: cannot write %s", listPath ? listPath : "");
  return hi.count();
}

}  // extern "C"

namespace zq {

int32_t SeekSideFrameTs(const char* path, int32_t t, bool forward) {
  StdFile f(path, "rb");
  HeaderAndIndex hi;
  if (!f) {
    TraceMessage("SeekSideFrameTs: fopen error!");
    return -1;
  }
  if (!LoadReadableIndex(f.get(), hi)) {
    TraceMessage("SeekSideFrameTs: keyframe not found");
    return -1;
  }
  const zqIndex* start = nullptr;
  for (const zqIndex& e : hi.entries) {
    int32_t et = static_cast<int32_t>(e.timeMs);
    if (forward ? et <= t : et < t) start = &e;
  }
  if (!start) {
    TraceMessage("SeekSideFrameTs: keyframe not found");
    return -1;
  }
  const uint64_t limit = hi.header.endOfData;
  if (start->offset < kHeaderSize || start->offset >= limit || !SeekTo(f.get(), start->offset)) {
    TraceMessage("SeekSideFrameTs: seek error");
    return -1;
  }
  int32_t remembered = -1;
  RecordInfo r;
  while (true) {
    if (!ReadRecordHead(f.get(), limit, r)) {
      TraceMessage("SeekSideFrameTs: fread error");
      break;
    }
    if (r.IsEof()) {
      TraceMessage("SeekSideFrameTs: EOF");
      break;
    }
    if (r.tag == FRAME) {
      if (forward) {
        if (r.timeMs > t) return r.timeMs;
      } else {
        if (r.timeMs >= t) return remembered;
        remembered = r.timeMs;
      }
    }
    if (!SeekTo(f.get(), r.offset + r.length)) break;
  }
  return forward ? -1 : remembered;
}

}  // namespace zq
