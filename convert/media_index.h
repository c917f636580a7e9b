#pragma once
// How every job of the library reads a media file's header and index: the
// core's one loader, with the sentinel entry behind the last one.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/format/header_index.h"
#include "plat/base/debug_out.h"

namespace convert {

BRV_DECLARE_TRACE(DebugLog);

// The header and entries 1..n, then the sentinel: the header's duration
// and the low half of its end-of-data offset.  So segment i runs from
// entries[i] to entries[i + 1].
struct MediaIndex {
  zq::HeaderAndIndex hi;
  std::vector<zqIndex> entries;  // n + 1
  bool cut = false;              // the file ends before its header's end of data
  int32_t count() const { return static_cast<int32_t>(entries.size()) - 1; }
  const ZQ_Header& header() const { return hi.header; }
};

// Null when the header or the index does not fit in the file.  Leaves the
// file at offset 4096.
std::unique_ptr<MediaIndex> LoadMediaIndex(FILE* f);

// The largest width and height over the header and the entries, when the
// file (fileSize bytes) could hold pictures that large; false, with nothing
// set, when a size passes the format's limits or the file's own size.
bool CheckedMaxPicture(const MediaIndex& m, int64_t fileSize, int& width, int& height);

// -1 unreadable; 1 when every entry has the first entry's size, else 2.
// The largest width and height over the entries (and the header), each on
// its own.
int32_t GetMaxPictureSize(const char* path, int32_t* width, int32_t* height);

}  // namespace convert
