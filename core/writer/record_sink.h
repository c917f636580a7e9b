#pragma once
// What the record multiplexer writes into: the media file writer in a
// recording, any other sink in tests and tools.
#include <cstdint>

#include "core/format/media_format.h"

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Appends record bytes to the current piece; bytes written or -1.
  virtual int Write(const void* data, uint32_t length) = 0;
  // Called before each key frame: 1 when a new piece was started, 0 when the
  // key frame stays in the current piece, -1 on failure.
  virtual int PageSwitch(uint32_t keyTimeMs, uint32_t audioTimeMs, bool inThread) = 0;
  // Adds a key-frame entry to the current piece's index.
  virtual void AddIndexEntry(const zqIndex& entry) = 0;
  // ORs bits into the current piece's header attributes.
  virtual void AddAttributes(uint16_t bits) = 0;
};
