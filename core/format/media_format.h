#pragma once
// The suite's media file (".zq", ".qvm", ".zqa"): its one definition.
//
// Everything is little-endian and packed; the structs below are the bytes on
// disk, so they may be read and written whole on this (little-endian) target.
// Offsets and sizes are checked at compile time at the end of this file.
//
// File order: ZQ_Header (4096 bytes, index entries 1..200 inside), records
// from 4096, the 5-byte EOF delimiter (endOfData is just after it), index
// entries 201..n when n > 200, then the ExtendData blocks.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plat/base/export.h"

static_assert(std::endian::native == std::endian::little,
              "the media file structs are read and written as raw bytes");

#pragma pack(push, 1)

// Recording parameters, copied unchanged into every header of a recording.
struct RecorderCodecBlock {
  char audioCodec[4];               // "Opus"
  uint16_t audioKbps;               // 32, 48, 64 or 96
  uint16_t sampleRate;              // 32000
  uint8_t channels;                 // 1
  uint8_t msPerAudioRecord;         // 64
  uint16_t pcmBytesPerAudioRecord;  // 4096
  char cameraCodec[4];              // "XViD"
  uint16_t cameraKbps;              // 96, 192 or 320
  uint16_t cameraWidth;             // 160, 240, 320; 0 without camera size
  uint16_t cameraHeight;            // 120, 180, 240; 0 likewise
  uint8_t cameraFps;                // 15
  uint8_t cameraPreview;            // 1 when a preview was asked for
};

// One key frame of the index.
struct zqIndex {
  uint32_t timeMs;      // multiple of 64
  uint32_t offset;      // absolute offset of the key FRAME record's tag byte
  uint8_t reserved0;
  uint8_t reserved1;
  uint8_t cameraFlags;  // bits 0-2 camera size code, bit 4 a CMD follows
  uint8_t bitsPerPixel;
  uint16_t width;
  uint16_t height;
  int16_t cursorX;
  int16_t cursorY;
};

struct ZQ_Header {
  uint16_t version;        // 0x0800; 0x7FFF empty project
  uint16_t bitsPerPixel;   // 8, 16, 24, 32
  uint16_t width;
  uint16_t height;
  uint32_t durationMs;
  uint64_t endOfData;      // just after the EOF delimiter
  int32_t indexCount;
  uint16_t attributes;     // ZQ_ATTR_*
  uint16_t optimizeLevel;
  RecorderCodecBlock codec;
  uint8_t reserved52[4];
  uint32_t lockWord;       // durationMs + unlock constant, or + digest
  uint16_t extendCount;    // leading ExtendData blocks present (1..3)
  uint32_t extendSize;     // all ExtendData blocks, length words included
  uint8_t reserved66[30];
  zqIndex index[200];      // entries 1..200; zero past indexCount
};

// The 9-byte head of every record but the EOF delimiter.
struct RecordHead {
  uint8_t tag;      // RecordTag
  uint32_t length;  // whole record, head included
  uint32_t timeMs;
};

// First 12 payload bytes of a FRAME record.  Rows count from the bottom:
// top is the lower row index, bottom the higher; right and bottom inclusive.
struct ScreenBlock {
  uint8_t bitsPerPixel;     // 8, 12, 16, 24, 32
  uint8_t combineMode;      // ZQ_COMBINE_*
  uint8_t compressionKind;  // ZqCompression
  uint8_t flags;            // ZQ_BLOCK_*
  uint16_t left;
  uint16_t top;
  uint16_t right;
  uint16_t bottom;
};

// CURSOR record payload (record length 13).
struct CursorPos {
  int16_t x;
  int16_t y;
};

// CURSOR_PIC payload.  The reference form is x, y, slot (record length 15);
// the full form adds the picture fields and zlib data (length >= 23).
struct CursorPicInfo {
  int16_t x;
  int16_t y;
  uint16_t slot;       // 0..99
  uint16_t picWidth;   // 0x4000 with picHeight 0: hidden cursor
  uint16_t picHeight;
  uint16_t hotspotX;
  uint16_t hotspotY;
};

// Each ExtendData block is this length word followed by that many bytes, in
// the order of ExtendBlock.
struct ExtendData {
  uint32_t length;
};

// Header of an audio-track file (".zqa"); AUDIO records follow at offset 18.
struct AudioTrackHeader {
  uint16_t version;        // 1
  uint32_t durationMs;     // 64 x number of AUDIO records
  uint16_t pictureWidth;   // 0 from the recorder
  uint16_t pictureHeight;  // 0 from the recorder
  uint32_t endOfData;      // just after the EOF delimiter
  uint32_t reserved;
};

#pragma pack(pop)

enum RecordTag : uint8_t {
  EOF_DELIMITER = 0x00,
  CURSOR_PIC = 0xF8,
  CURSOR = 0xF9,
  VIDEX = 0xFA,
  VIDEO = 0xFB,
  CMD = 0xFC,
  AUDIO_MEND = 0xFD,
  AUDIO = 0xFE,
  FRAME = 0xFF,
};

enum ZqCompression : uint8_t {
  ZQ_COMPRESS_ZLIB = 0,
  ZQ_COMPRESS_JPEG = 1,
  ZQ_COMPRESS_RAW = 2,
  ZQ_COMPRESS_JPEGXR = 3,
  ZQ_COMPRESS_XVID = 4,
  ZQ_COMPRESS_XVID2 = 5,
  ZQ_COMPRESS_LZMA = 6,
};

// Which ExtendData block is which.
enum ExtendBlock : int {
  EXTEND_PROJECT = 0,
  EXTEND_CURSOR = 1,
  EXTEND_PHOTO = 2,
  EXTEND_POINTS = 3,
  EXTEND_BLOCK_COUNT = 4,
};

namespace zq {

inline constexpr uint16_t kVersion = 0x0800;
inline constexpr uint16_t kEmptyProjectVersion = 0x7FFF;
inline constexpr uint16_t kAudioTrackVersion = 1;

inline constexpr uint32_t kHeaderSize = 4096;
inline constexpr int32_t kHeaderIndexEntries = 200;
inline constexpr uint32_t kIndexEntrySize = 20;
inline constexpr uint32_t kIndexOffsetInHeader = 96;
inline constexpr uint32_t kRecordHeadSize = 9;
inline constexpr uint32_t kScreenBlockSize = 12;
inline constexpr uint32_t kFrameMinLength = kRecordHeadSize + kScreenBlockSize;
inline constexpr uint32_t kCursorLength = 13;
inline constexpr uint32_t kCursorPicRefLength = 15;
inline constexpr uint32_t kCursorPicFullLength = 23;
inline constexpr uint16_t kHiddenCursorWidth = 0x4000;
inline constexpr uint32_t kCursorSlots = 100;
inline constexpr uint32_t kAudioTrackHeaderSize = 18;

// The delimiter: tag 0 and a length field of 0xFFFFFF00, no time.
inline constexpr uint32_t kEofDelimiterSize = 5;
inline constexpr uint32_t kEofLengthField = 0xFFFFFF00u;
inline constexpr uint8_t kEofDelimiter[kEofDelimiterSize] = {0x00, 0x00, 0xFF,
                                                             0xFF, 0xFF};

// Time step of audio records and the largest gap between two records.
inline constexpr uint32_t kAudioRecordMs = 64;
inline constexpr uint32_t kMaxRecordGapMs = 64;
inline constexpr uint16_t kSampleRate = 32000;
inline constexpr uint16_t kPcmBytesPerAudioRecord = 4096;
inline constexpr uint8_t kCameraFps = 15;

// ZQ_Header.attributes
inline constexpr uint16_t kAttrCameraMask = 0x0007;
inline constexpr uint16_t kAttrHasCmd = 0x0010;
inline constexpr uint16_t kAttrCarried = 0x0040;
inline constexpr uint16_t kAttrMergeKeep = kAttrCameraMask | kAttrHasCmd | kAttrCarried;
inline constexpr uint16_t kAttrRecompressed = 0x0080;  // every segment re-compressed
inline constexpr uint16_t kAttrKeptBySplit = 0x2000;   // carried from the source into each piece

// Camera size codes (attributes bits 0-2, zqIndex.cameraFlags bits 0-2).
inline constexpr uint8_t kCamera160 = 1;
inline constexpr uint8_t kCamera240 = 2;
inline constexpr uint8_t kCamera320 = 4;

// zqIndex.cameraFlags
inline constexpr uint8_t kIndexCameraMask = 0x07;
inline constexpr uint8_t kIndexCmdFollows = 0x10;
inline constexpr uint8_t kIndexXvidKey = 0x20;       // the segment's key frame is an Xvid block
inline constexpr uint8_t kIndexXvidScreen = 0x40;    // the segment holds Xvid screen blocks
inline constexpr uint8_t kIndexRecompressed = 0x80;  // the segment's blocks were re-compressed
// The entry bits a file's attributes gather from its entries.
inline constexpr uint8_t kIndexBitsInAttributes = kIndexCameraMask | kIndexCmdFollows | kIndexXvidScreen;

// ScreenBlock.flags and combineMode
inline constexpr uint8_t kBlockKeyFrame = 0x01;
inline constexpr uint8_t kBlockFromExport = 0x02;
inline constexpr uint8_t kCombineReplace = 0;
inline constexpr uint8_t kCombineAdd = 20;

// Whether a byte is one of the record tags (delimiter included).
constexpr bool IsKnownTag(uint8_t tag) {
  return tag == EOF_DELIMITER || tag >= CURSOR_PIC;
}

// Number of index entries stored after endOfData.
constexpr uint32_t OverflowEntries(int32_t indexCount) {
  return indexCount > kHeaderIndexEntries
             ? static_cast<uint32_t>(indexCount - kHeaderIndexEntries)
             : 0u;
}

// Where the ExtendData blocks start.
constexpr uint64_t ExtendDataOffset(const ZQ_Header& h) {
  return h.endOfData + uint64_t{OverflowEntries(h.indexCount)} * kIndexEntrySize;
}

constexpr bool IsEmptyProjectHeader(const ZQ_Header& h) {
  return h.version == kEmptyProjectVersion && h.indexCount == 0 &&
         h.endOfData == kHeaderSize;
}

// All zero except version 0x7FFF and endOfData 4096.
BRV_EXPORT ZQ_Header MakeEmptyProjectHeader();

// Block width and height of a FRAME (right/bottom inclusive); may be <= 0
// for a damaged block.
constexpr int32_t BlockWidth(const ScreenBlock& b) { return int32_t{b.right} - b.left + 1; }
constexpr int32_t BlockHeight(const ScreenBlock& b) { return int32_t{b.bottom} - b.top + 1; }

// Whether a key FRAME's block is the one an index entry describes.
constexpr bool BlockMatchesIndexEntry(const ScreenBlock& b, uint32_t timeMs,
                                      const zqIndex& e) {
  return timeMs == e.timeMs && BlockWidth(b) == e.width && BlockHeight(b) == e.height;
}

// Attributes of two merged headers: the OR, keeping bits 0-2, 4 and 6 only.
constexpr uint16_t MergeAttributes(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>((a | b) & kAttrMergeKeep);
}

struct CameraParams {
  uint16_t kbps;
  uint16_t width;
  uint16_t height;
};

// cameraKbps/Width/Height rewritten from a merged camera size code.
constexpr CameraParams CameraParamsForCode(uint16_t code) {
  code &= kAttrCameraMask;
  if (code >= 4) return {320, 320, 240};
  if (code < 2) return {96, 160, 120};
  return {192, 240, 180};
}

// Camera picture size of a code; the lowest set bit decides. False for 0.
constexpr bool CameraSizeOfCode(uint8_t code, int32_t& width, int32_t& height) {
  if (code & kCamera160) { width = 160; height = 120; return true; }
  if (code & kCamera240) { width = 240; height = 180; return true; }
  if (code & kCamera320) { width = 320; height = 240; return true; }
  return false;
}

// ---- Password lock (a weak lock kept for compatibility, not encryption) ----
//
// Unlocked: lockWord == durationMs + kUnlockConstant (mod 2^32).
// Locked:   lockWord == durationMs + LockDigest(password), digest < constant.
inline constexpr uint32_t kUnlockConstant = 0x5D3A91C7u;

// 32-bit FNV-1a of the password's bytes, reduced below kUnlockConstant.
constexpr uint32_t LockDigest(std::string_view password) {
  uint32_t h = 2166136261u;
  for (unsigned char c : password) {
    h ^= c;
    h *= 16777619u;
  }
  return h % kUnlockConstant;
}

constexpr uint32_t UnlockedWord(uint32_t durationMs) { return durationMs + kUnlockConstant; }
constexpr uint32_t LockedWord(uint32_t durationMs, std::string_view password) {
  return durationMs + LockDigest(password);
}
constexpr bool IsUnlocked(const ZQ_Header& h) {
  return static_cast<uint32_t>(h.lockWord - h.durationMs) == kUnlockConstant;
}

// Largest picture side taken from a file (screens are smaller).
inline constexpr int64_t kMaxPictureSide = 8192;
// Most pixels one byte of a file may stand for: a coded flat screen shrinks
// far less than this, so a picture claiming more is not in the file.
inline constexpr int64_t kMaxPixelsPerFileByte = 4096;

// Whether a w x h picture may be read from `bytes` bytes of a file: sides
// within the limit and pixels the bytes could describe.  Buffers are sized
// from sizes that pass this, never from what a header claims alone.
constexpr bool PictureFitsFile(int64_t w, int64_t h, int64_t bytes) {
  // Divided, not multiplied: a file's size times 4096 may pass 2^63.
  return w >= 0 && h >= 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && bytes >= 0 &&
         (w * h + kMaxPixelsPerFileByte - 1) / kMaxPixelsPerFileByte <= bytes;
}

// The text the suite's programs pass to the lock exports.  Its value is a
// setting; this is the default until a program sets what it read.
inline constexpr char kDefaultLockCallerToken[] = "Brivanta5.Lock.Caller";

// Process-wide caller token (thread-safe).  A null or empty text restores
// the default.
BRV_EXPORT void SetLockCallerToken(const char* token);
BRV_EXPORT std::string LockCallerToken();
// Exact comparison with the current caller token; false for null.
BRV_EXPORT bool IsLockCallerToken(const char* token);

}  // namespace zq

// ---- Layout checks ----
static_assert(sizeof(RecorderCodecBlock) == 24);
static_assert(sizeof(zqIndex) == 20);
static_assert(sizeof(ZQ_Header) == 4096);
static_assert(sizeof(RecordHead) == 9);
static_assert(sizeof(ScreenBlock) == 12);
static_assert(sizeof(CursorPos) == 4);
static_assert(sizeof(CursorPicInfo) == 14);
static_assert(sizeof(ExtendData) == 4);
static_assert(sizeof(AudioTrackHeader) == 18);

static_assert(offsetof(ZQ_Header, version) == 0);
static_assert(offsetof(ZQ_Header, bitsPerPixel) == 2);
static_assert(offsetof(ZQ_Header, width) == 4);
static_assert(offsetof(ZQ_Header, height) == 6);
static_assert(offsetof(ZQ_Header, durationMs) == 8);
static_assert(offsetof(ZQ_Header, endOfData) == 12);
static_assert(offsetof(ZQ_Header, indexCount) == 20);
static_assert(offsetof(ZQ_Header, attributes) == 24);
static_assert(offsetof(ZQ_Header, optimizeLevel) == 26);
static_assert(offsetof(ZQ_Header, codec) == 28);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, audioKbps) == 32);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, sampleRate) == 34);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, channels) == 36);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, msPerAudioRecord) == 37);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, pcmBytesPerAudioRecord) == 38);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraCodec) == 40);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraKbps) == 44);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraWidth) == 46);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraHeight) == 48);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraFps) == 50);
static_assert(offsetof(ZQ_Header, codec) + offsetof(RecorderCodecBlock, cameraPreview) == 51);
static_assert(offsetof(ZQ_Header, reserved52) == 52);
static_assert(offsetof(ZQ_Header, lockWord) == 56);
static_assert(offsetof(ZQ_Header, extendCount) == 60);
static_assert(offsetof(ZQ_Header, extendSize) == 62);
static_assert(offsetof(ZQ_Header, reserved66) == 66);
static_assert(offsetof(ZQ_Header, index) == zq::kIndexOffsetInHeader);

static_assert(offsetof(zqIndex, timeMs) == 0);
static_assert(offsetof(zqIndex, offset) == 4);
static_assert(offsetof(zqIndex, cameraFlags) == 10);
static_assert(offsetof(zqIndex, bitsPerPixel) == 11);
static_assert(offsetof(zqIndex, width) == 12);
static_assert(offsetof(zqIndex, height) == 14);
static_assert(offsetof(zqIndex, cursorX) == 16);
static_assert(offsetof(zqIndex, cursorY) == 18);

static_assert(offsetof(RecordHead, length) == 1);
static_assert(offsetof(RecordHead, timeMs) == 5);

// ScreenBlock fields at record offsets 9..20.
static_assert(offsetof(ScreenBlock, combineMode) == 10 - 9);
static_assert(offsetof(ScreenBlock, compressionKind) == 11 - 9);
static_assert(offsetof(ScreenBlock, flags) == 12 - 9);
static_assert(offsetof(ScreenBlock, left) == 13 - 9);
static_assert(offsetof(ScreenBlock, top) == 15 - 9);
static_assert(offsetof(ScreenBlock, right) == 17 - 9);
static_assert(offsetof(ScreenBlock, bottom) == 19 - 9);

// CURSOR_PIC fields at record offsets 9..22.
static_assert(offsetof(CursorPicInfo, slot) == 13 - 9);
static_assert(offsetof(CursorPicInfo, picWidth) == 15 - 9);
static_assert(offsetof(CursorPicInfo, picHeight) == 17 - 9);
static_assert(offsetof(CursorPicInfo, hotspotX) == 19 - 9);
static_assert(offsetof(CursorPicInfo, hotspotY) == 21 - 9);
static_assert(zq::kRecordHeadSize + sizeof(CursorPicInfo) == zq::kCursorPicFullLength);
static_assert(zq::kRecordHeadSize + sizeof(CursorPos) == zq::kCursorLength);

static_assert(offsetof(AudioTrackHeader, durationMs) == 2);
static_assert(offsetof(AudioTrackHeader, pictureWidth) == 6);
static_assert(offsetof(AudioTrackHeader, pictureHeight) == 8);
static_assert(offsetof(AudioTrackHeader, endOfData) == 10);
static_assert(offsetof(AudioTrackHeader, reserved) == 14);
