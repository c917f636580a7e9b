#pragma once
// A record sink that keeps everything in memory, for multiplexer tests.
// Piece switches answer from switchResults in turn (0 once it runs out): 1
// starts a new piece at the key frame, 0 and -1 keep the current one.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/format/media_format.h"
#include "core/writer/record_sink.h"

struct ParsedRecord {
  uint8_t tag;
  uint32_t length;
  int32_t time;
  size_t offset;  // in the sink's bytes
};

class MemorySink : public RecordSink {
 public:
  int Write(const void* data, uint32_t length) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
    if (length >= 9 && p[0] == AUDIO && onAudio) onAudio();
    return static_cast<int>(length);
  }
  int PageSwitch(uint32_t keyTimeMs, uint32_t, bool) override {
    switches.push_back(keyTimeMs);
    const int result = switches.size() <= switchResults.size() ? switchResults[switches.size() - 1] : 0;
    if (result == 1) pieces.push_back({bytes.size(), {}});
    return result;
  }
  void AddIndexEntry(const zqIndex& e) override {
    index.push_back(e);
    pieces.back().index.push_back(e);
  }
  void AddAttributes(uint16_t bits) override { attributes |= bits; }

  // Records in order; a record head split across Write calls is joined.
  std::vector<ParsedRecord> Records() const {
    std::vector<ParsedRecord> out;
    for (size_t at = 0; at + 9 <= bytes.size();) {
      ParsedRecord r{bytes[at], 0, 0, at};
      std::memcpy(&r.length, &bytes[at + 1], 4);
      std::memcpy(&r.time, &bytes[at + 5], 4);
      if (r.length < 9) break;
      out.push_back(r);
      at += r.length;
    }
    return out;
  }

  // "K0 P0 A0 C30 ..." : K key FRAME, F FRAME, A AUDIO, C CURSOR, P full
  // CURSOR_PIC, R reference CURSOR_PIC, V VIDEO, X VIDEX; then the time.
  std::string Describe() const {
    std::string s;
    for (const ParsedRecord& r : Records()) {
      char kind = '?';
      switch (r.tag) {
        case FRAME: kind = (bytes[r.offset + 12] & zq::kBlockKeyFrame) ? 'K' : 'F'; break;
        case AUDIO: kind = 'A'; break;
        case CURSOR: kind = 'C'; break;
        case CURSOR_PIC: kind = r.length >= zq::kCursorPicFullLength ? 'P' : 'R'; break;
        case VIDEO: kind = 'V'; break;
        case VIDEX: kind = 'X'; break;
      }
      if (!s.empty()) s += ' ';
      s += kind + std::to_string(r.time);
    }
    return s;
  }

  struct Piece {
    size_t start;               // in bytes
    std::vector<zqIndex> index;
  };

  std::vector<uint8_t> bytes;
  std::vector<int> switchResults;
  std::vector<Piece> pieces{Piece{0, {}}};
  std::vector<uint32_t> switches;
  std::vector<zqIndex> index;
  uint16_t attributes = 0;
  std::function<void()> onAudio;
};
