// The page's player module: the format library's header check, record
// reader and frame decoder, and the audio packet decoder, for the page's
// scripts.  The scripts fetch the header and then one key-frame interval
// at a time (the bytes from one index entry's key frame to the next), hand
// it over, and step it to the clock: the screen picture, the cursor and the
// decoded sound come back through the functions below.
//
// One player per page; every call runs on the page's thread.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/format/cursor_picture.h"
#include "core/format/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/media_format.h"
#include "core/format/record_reader.h"
#include "ext/zqAudio/opus_packet.h"
#include "ext/zqAudio/zqAudio.h"

namespace {

// The most sound one key-frame interval yields (intervals are seconds long).
constexpr int32_t kMaxIntervalSoundMs = 120000;

struct Cursor {
  int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> rgba;  // top row first; white recorded pixels are transparent
};

struct Player {
  zq::HeaderAndIndex hi;
  bool open = false;
  std::unique_ptr<zq::FrameBuffers> frames;
  zq::PictureFormat format{};
  std::vector<uint8_t> rgba;  // the picture for the canvas, top row first

  // The interval being played.
  std::vector<uint8_t> segment;
  std::unique_ptr<zq::RecordReader> walk;
  zq::RecordInfo pending{};
  bool havePending = false;
  int32_t shownTime = -1;

  // The cursor: its point, the slot of its picture (-1 none or hidden).
  int32_t cursorX = -1, cursorY = -1, cursorSlot = -1;
  std::vector<Cursor> cursors = std::vector<Cursor>(zq::kCursorSlots);
  int32_t cursorSerial = 0;  // counts the pictures stored

  // Sound of the interval: record times and 2048 samples a record.
  std::unique_ptr<zqaudio::BlockDecoder> audio = std::make_unique<zqaudio::BlockDecoder>();
  std::vector<int32_t> audioTimes;
  std::vector<float> pcm;
};

Player& P() {
  static Player p;
  return p;
}

// The canvas takes RGBA rows; white recorded pixels are transparent.
void ToCanvasCursor(const zq::CursorImage& image, Cursor& out) {
  const size_t w = static_cast<size_t>(image.width);
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(w * static_cast<size_t>(image.height) * 4);
  for (int32_t r = 0; r < image.height; ++r) {
    const uint8_t* src = image.rows.data() + static_cast<size_t>(r) * image.rowBytes;
    uint8_t* dst = out.rgba.data() + static_cast<size_t>(r) * w * 4;
    for (size_t c = 0; c < w; ++c, src += 3, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[0] == 0xFF && src[1] == 0xFF && src[2] == 0xFF ? 0 : 0xFF;
    }
  }
}

void ApplyCursor(Player& p, const uint8_t* payload, size_t n, bool withPicture) {
  if (n < sizeof(CursorPos)) return;
  CursorPos at;
  std::memcpy(&at, payload, sizeof at);
  p.cursorX = at.x;
  p.cursorY = at.y;
  if (!withPicture) return;
  CursorPicInfo info;
  const zq::CursorPicForm form = zq::ReadCursorPicInfo(payload, n, info);
  if (form == zq::CursorPicForm::Short || info.slot >= zq::kCursorSlots) return;
  if (form == zq::CursorPicForm::Full) {
    if (info.picWidth == zq::kHiddenCursorWidth) {
      p.cursorSlot = -1;
      return;
    }
    zq::CursorImage image;
    if (!zq::UnpackCursorPicture(payload, n, image)) return;
    Cursor c;
    c.hotX = info.hotspotX;
    c.hotY = info.hotspotY;
    ToCanvasCursor(image, c);
    p.cursors[info.slot] = std::move(c);
    ++p.cursorSerial;
  }
  p.cursorSlot = p.cursors[info.slot].width > 0 ? info.slot : -1;
}

bool ApplyFrame(Player& p, const zq::RecordInfo& r) {
  if (r.length < zq::kFrameMinLength) return false;
  zq::BlockPicture& blk = p.frames->block;
  std::memcpy(&blk.block, p.walk->payload(), sizeof blk.block);
  const uint8_t* data = p.walk->payload() + sizeof(ScreenBlock);
  return zq::TheFrameDecoder().ApplyFrameBlock(p.format, p.format, p.frames->scratch, p.frames->current, blk,
                                               data, r.length - zq::kFrameMinLength, p.frames->yuv);
}

}  // namespace

extern "C" {

// The header: the first 4096 bytes and the media file's size (0 unknown).
// 0 when it is a media file the page plays, -1 too short or not one, -2 a
// project without a recording, -3 a picture size outside the format.
EMSCRIPTEN_KEEPALIVE int32_t zqw_open(const uint8_t* header, uint32_t size, double fileSize) {
  Player& p = P();
  p.open = false;
  if (!header || size < zq::kHeaderSize) return -1;
  // The page fetches the index behind the records later (zqw_add_index).
  zq::MemoryByteSource src(header, zq::kHeaderSize);
  if (!zq::LoadReadableIndex(src, p.hi)) return -1;
  p.hi.fileSize = static_cast<int64_t>(fileSize);
  const ZQ_Header& h = p.hi.header;
  if (h.version == zq::kEmptyProjectVersion) return -2;
  if (h.version != zq::kVersion || h.indexCount < 0 || h.endOfData < zq::kHeaderSize + 5) return -1;
  if (fileSize > 0 && static_cast<double>(h.endOfData) > fileSize) return -1;
  // The picture buffers are sized from the header: only once the file's
  // bytes could stand for a picture that large.
  const double bytes = fileSize > 0 ? fileSize : static_cast<double>(h.endOfData);
  if (h.width < 1 || h.height < 1 || h.width > zq::kMaxPictureSide || h.height > zq::kMaxPictureSide ||
      !zq::PictureFitsFile(h.width, h.height, static_cast<int64_t>(bytes)))
    return -3;
  p.frames = std::make_unique<zq::FrameBuffers>(h.width, h.height);
  p.format = {h.version, 24, h.width, h.height};
  p.rgba.assign(static_cast<size_t>(h.width) * h.height * 4, 0xFF);
  zq::LoadFrameDecoder();
  p.walk.reset();
  p.havePending = false;
  p.cursorSlot = -1;
  p.cursorX = p.cursorY = -1;
  for (Cursor& c : p.cursors) c = Cursor{};
  p.open = true;
  return 0;
}

// Index entries past the 200 of the header, as stored after endOfData.
EMSCRIPTEN_KEEPALIVE int32_t zqw_add_index(const uint8_t* entries, uint32_t bytes) {
  Player& p = P();
  if (!p.open) return 0;
  zq::MemoryByteSource src(entries, bytes, p.hi.header.endOfData);
  zq::AddOverflowEntries(src, p.hi);
  return static_cast<int32_t>(p.hi.entries.size());
}

EMSCRIPTEN_KEEPALIVE int32_t zqw_width() { return P().hi.header.width; }
EMSCRIPTEN_KEEPALIVE int32_t zqw_height() { return P().hi.header.height; }
EMSCRIPTEN_KEEPALIVE int32_t zqw_duration() { return static_cast<int32_t>(P().hi.header.durationMs); }
EMSCRIPTEN_KEEPALIVE double zqw_end_of_data() { return static_cast<double>(P().hi.header.endOfData); }
EMSCRIPTEN_KEEPALIVE int32_t zqw_index_count() { return static_cast<int32_t>(P().hi.header.indexCount); }
EMSCRIPTEN_KEEPALIVE int32_t zqw_index_loaded() { return static_cast<int32_t>(P().hi.entries.size()); }
// Key frame i (0-based): its time and the offset of its record.
EMSCRIPTEN_KEEPALIVE int32_t zqw_index_time(int32_t i) {
  const auto& e = P().hi.entries;
  return i >= 0 && static_cast<size_t>(i) < e.size() ? static_cast<int32_t>(e[i].timeMs) : -1;
}
EMSCRIPTEN_KEEPALIVE double zqw_index_offset(int32_t i) {
  const auto& e = P().hi.entries;
  return i >= 0 && static_cast<size_t>(i) < e.size() ? e[i].offset : -1;
}

// The weak lock: 1 locked, 0 open.
EMSCRIPTEN_KEEPALIVE int32_t zqw_locked() { return zq::IsUnlocked(P().hi.header) ? 0 : 1; }
// 1 when the password lifts the lock.
EMSCRIPTEN_KEEPALIVE int32_t zqw_unlock(const char* password) {
  const ZQ_Header& h = P().hi.header;
  return h.lockWord == zq::LockedWord(h.durationMs, password ? password : "") ? 1 : 0;
}

// A buffer of `size` bytes for the next interval's bytes.
EMSCRIPTEN_KEEPALIVE uint8_t* zqw_segment_buffer(uint32_t size) {
  Player& p = P();
  p.walk.reset();
  p.segment.assign(size, 0);
  return p.segment.data();
}

// Starts walking the interval in the segment buffer.  With `fresh` the
// picture starts black (a seek), else it continues (the next interval in
// play).
EMSCRIPTEN_KEEPALIVE int32_t zqw_begin(int32_t fresh) {
  Player& p = P();
  if (!p.open) return -1;
  if (fresh) {
    const size_t bytes = static_cast<size_t>(p.format.width) * p.format.height * 3;
    std::memset(p.frames->current.pixels, 0, bytes);
  }
  p.walk = std::make_unique<zq::RecordReader>(p.segment.data(), p.segment.size());
  p.walk->PassUnknownTags();
  p.havePending = false;
  return 0;
}

// Decodes the sound of an interval's bytes (any buffer, so that the next
// interval's sound is ready before its pictures are due): the count of
// AUDIO records, whose times and samples the two functions below give.  With
// `fresh` the decoder starts anew (after a seek).
EMSCRIPTEN_KEEPALIVE int32_t zqw_sound(const uint8_t* data, uint32_t size, int32_t fresh) {
  Player& p = P();
  if (fresh) p.audio = std::make_unique<zqaudio::BlockDecoder>();
  p.audioTimes.clear();
  p.pcm.clear();
  if (!data) return 0;
  zq::RecordReader sound(data, size);
  sound.PassUnknownTags();
  int16_t block[zqaudio::kBlockSamples];
  for (zq::RecordInfo r; sound.Next(r);) {
    if (r.tag != AUDIO && r.tag != AUDIO_MEND) continue;
    // One block per 64 ms, within the span an interval may have: a file
    // whose records say otherwise gets no more sound than that.
    const int64_t t = r.timeMs;
    if (!p.audioTimes.empty() && (t < int64_t{p.audioTimes.back()} + zq::kAudioRecordMs ||
                                  t - p.audioTimes.front() > kMaxIntervalSoundMs))
      continue;
    const int32_t n = p.audio->Decode({sound.payload(), sound.payloadSize()}, block);
    if (n != zqaudio::kBlockBytes) std::memset(block, 0, sizeof block);  // a lost packet is a gap
    p.audioTimes.push_back(r.timeMs);
    for (int16_t s : block) p.pcm.push_back(static_cast<float>(s) / 32768.0f);
  }
  return static_cast<int32_t>(p.audioTimes.size());
}

EMSCRIPTEN_KEEPALIVE const int32_t* zqw_audio_times() { return P().audioTimes.data(); }
EMSCRIPTEN_KEEPALIVE const float* zqw_audio_pcm() { return P().pcm.data(); }

// Applies the pictures and cursor moves up to timeMs.  Bit 0: the picture
// changed, bit 1: the cursor did, bit 2: the interval is used up, bit 3: it
// is damaged (the walk stopped at a record that breaks the format).
EMSCRIPTEN_KEEPALIVE int32_t zqw_advance(int32_t timeMs) {
  Player& p = P();
  if (!p.walk) return 4;
  int32_t result = 0;
  for (;;) {
    if (!p.havePending) {
      if (!p.walk->Next(p.pending)) {
        result |= 4;
        if (p.walk->end() == zq::RecordReader::End::Damaged) result |= 8;
        break;
      }
      p.havePending = true;
    }
    const zq::RecordInfo& r = p.pending;
    const bool timed = r.tag == FRAME || r.tag == CURSOR || r.tag == CURSOR_PIC || r.tag == AUDIO ||
                       r.tag == AUDIO_MEND || r.tag == VIDEO || r.tag == VIDEX;
    if (timed && r.timeMs > timeMs) break;
    if (r.tag == FRAME) {
      if (ApplyFrame(p, r)) result |= 1;
    } else if (r.tag == CURSOR || r.tag == CURSOR_PIC) {
      ApplyCursor(p, p.walk->payload(), p.walk->payloadSize(), r.tag == CURSOR_PIC);
      result |= 2;
    }
    p.havePending = false;
  }
  return result;
}

// The picture as RGBA, top row first, width x height x 4 bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* zqw_picture() {
  Player& p = P();
  if (!p.open) return nullptr;
  const int w = p.format.width, h = p.format.height;
  const uint8_t* src = p.frames->current.pixels;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<size_t>(h - 1 - y) * w * 3;
    uint8_t* d = p.rgba.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return p.rgba.data();
}

// The cursor: its point (top-left origin) and picture slot, -1 when hidden.
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_x() { return P().cursorX; }
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_y() { return P().cursorY; }
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_slot() { return P().cursorSlot; }
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_serial() { return P().cursorSerial; }
// A slot's picture: size, hot spot and RGBA pixels (transparent where the
// recorded picture is white).
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_width(int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(zq::kCursorSlots) ? P().cursors[s].width : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_height(int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(zq::kCursorSlots) ? P().cursors[s].height : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_hot_x(int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(zq::kCursorSlots) ? P().cursors[s].hotX : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t zqw_cursor_hot_y(int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(zq::kCursorSlots) ? P().cursors[s].hotY : 0;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* zqw_cursor_pixels(int32_t s) {
  return s >= 0 && s < static_cast<int32_t>(zq::kCursorSlots) ? P().cursors[s].rgba.data() : nullptr;
}

}  // extern "C"
