#pragma once
// The media layouts of the project format's older editions (5, 6 and 7):
// their one definition, for the downgrade of this library and the upgrades
// of the converter.  README.md describes the same bytes in words.
//
// Everything is little-endian and packed.  Every edition keeps the
// current edition's records (core/format/media_format.h: a 9-byte head of
// tag, whole length and time, then the payload; edition 5 differs, below)
// and its 5-byte EOF delimiter; what differs is the header, where the index
// lies and what the records may be.
#include <cstdint>

namespace morlet {

#pragma pack(push, 1)

// Edition 7: header, records from byte 34, the EOF delimiter, then the
// index table (indexCount entries).  No blocks are carried inside the file:
// the project file, cursor picture, photo and points file lie beside it.
struct Q7Header {
  char magic[4];          // "QV7M"
  uint16_t edition;       // 7
  uint16_t bitsPerPixel;  // as recorded
  uint16_t width;
  uint16_t height;
  uint32_t durationMs;
  uint32_t endOfData;     // just after the EOF delimiter; the index starts here
  int32_t indexCount;
  char audioCodec[4];     // "Opus": the AUDIO payloads as recorded
  uint16_t sampleRate;
  uint16_t cameraWidth;   // 0 without camera
  uint16_t cameraHeight;
};
struct Q7IndexEntry {
  uint32_t timeMs;
  uint32_t offset;  // absolute offset of the key FRAME record's tag byte
  uint16_t width;
  uint16_t height;
};

// Edition 6: as edition 7 without the codec and camera fields, a 16-byte
// header, no CURSOR_PIC records (the cursor is always the standard one) and
// 8-byte index entries.
struct Q6Header {
  char magic[4];  // "QV6M"
  uint16_t edition;
  uint16_t bitsPerPixel;
  uint16_t width;
  uint16_t height;
  uint32_t durationMs;
  // followed by endOfData and indexCount as in edition 7 (24 bytes in all)
  uint32_t endOfData;
  int32_t indexCount;
};
struct Q6IndexEntry {
  uint32_t timeMs;
  uint32_t offset;
};

// Edition 5: a 16-byte header and record heads of 7 bytes (tag, a 16-bit
// payload length, a 32-bit time): records hold at most 65535 payload bytes,
// so screen blocks are smaller; only FRAME, AUDIO and CURSOR records; no
// index (the key pictures are the FRAME records whose block is the whole
// picture).
struct Q5Header {
  char magic[4];  // "QV5M"
  uint16_t edition;
  uint16_t width;
  uint16_t height;
  uint16_t bitsPerPixel;
  uint32_t durationMs;
};
struct Q5RecordHead {
  uint8_t tag;
  uint16_t payloadLength;
  uint32_t timeMs;
};

#pragma pack(pop)

static_assert(sizeof(Q7Header) == 34 && sizeof(Q7IndexEntry) == 12);
static_assert(sizeof(Q6Header) == 24 && sizeof(Q6IndexEntry) == 8);
static_assert(sizeof(Q5Header) == 16 && sizeof(Q5RecordHead) == 7);

inline constexpr char kQ7Magic[4] = {'Q', 'V', '7', 'M'};
inline constexpr char kQ6Magic[4] = {'Q', 'V', '6', 'M'};
inline constexpr char kQ5Magic[4] = {'Q', 'V', '5', 'M'};
// Edition 7 keeps its offsets in 32 bits and stops short of 2 GiB.
inline constexpr uint64_t kQ7SizeLimit = 0x7FFFFFFFull;

}  // namespace morlet
