#include "core/writer/record_multiplexer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"
#include "core/writer/stream_items.h"
#include "plat/base/byte_order.h"
#include "plat/base/text.h"

namespace {

template <typename T>
void StoreAt(uint8_t* p, size_t offset, T v) {
  std::memcpy(p + offset, &v, sizeof v);
}

constexpr size_t kRecordTimeOffset = offsetof(RecordHead, timeMs);
constexpr size_t kItemTimeOffset = offsetof(ScreenItemHead, timeMs);
constexpr int kLastSlot = 99;

}  // namespace

MuxParts::MuxParts(RecorderContext& ctx)
    : writer(ctx.writer), screen(ctx.screen), camera(ctx.camera), cursor(ctx.cursor) {}

RecordMultiplexer::RecordMultiplexer(MuxParts parts, MuxQueues queues, RecordSink& sink)
    : parts_(parts),
      q_(queues),
      sink_(sink),
      ats_(static_cast<int32_t>(parts.writer.startTimeMs)),
      lastWrittenTime_(ats_),
      fileTime_(ats_) {}

void RecordMultiplexer::Emit(const void* data, uint32_t length, bool other) {
  sink_.Write(data, length);  // failures are the writer's to report
  parts_.writer.outputOffset += length;
  if (other) parts_.screen.otherBytesSinceKey.fetch_add(length, std::memory_order_relaxed);
}

RecordMultiplexer::Candidate RecordMultiplexer::NextCursor(int32_t pictureLimit) {
  Candidate c;
  if (!q_.cursor) return c;
  uint8_t* item;
  const size_t size = q_.cursor->Peek(&item, sizeof(CursorNode));
  if (!size) return c;
  const int32_t queued = plat::LoadLe<int32_t>(item);
  // Never below what the file already holds, so that times do not decrease.
  const int32_t time = std::max(queued, lastWrittenTime_);
  if (time > ats_ || time > pictureLimit) return c;
  return {Kind::Cursor, item, size, time, queued};
}

RecordMultiplexer::Candidate RecordMultiplexer::NextScreen(int32_t pictureLimit) {
  Candidate c;
  if (!q_.screen) return c;
  for (;;) {
    uint8_t* item;
    const size_t size = q_.screen->Peek(&item, sizeof(ScreenItemHead));
    if (!size) return c;
    const auto flags = plat::LoadLe<uint8_t>(item + offsetof(ScreenItemHead, itemFlags));
    const int32_t queued = plat::LoadLe<int32_t>(item + kItemTimeOffset);
    if (flags & zq::kItemDrop) {
      TraceMessage("drop frame %d", queued);
      q_.screen->Consume(item, size);
      continue;
    }
    if (!sawScreen_ || queued < oldestScreenSeen_) oldestScreenSeen_ = queued;
    sawScreen_ = true;
    // A key frame keeps its own time (the index and AddKeyFrame name it)
    // unless records after it are in the file already: holding it back
    // would hold back the sound for good.
    const bool key = (flags & zq::kItemKeyFrame) != 0;
    int32_t time = key ? queued : std::max(queued, lastWrittenTime_);
    const bool late = key && time < fileTime_;
    if (late) {
      if (!keyRetimed_) TraceMessage("key frame %d behind the file's end %d: written there", queued, fileTime_);
      keyRetimed_ = true;
      time = std::max(fileTime_, lastWrittenTime_);
    }
    if (time > ats_ || time > pictureLimit) return c;
    return {Kind::Screen, item, size, time, queued, late};
  }
}

RecordMultiplexer::Candidate RecordMultiplexer::NextCamera(int32_t pictureLimit) {
  Candidate c;
  if (!q_.video) return c;
  uint8_t* item;
  const size_t size = q_.video->Peek(&item, zq::kRecordHeadSize);
  if (!size) return c;
  const int32_t queued = plat::LoadLe<int32_t>(item + kRecordTimeOffset);
  const int32_t time = std::max(queued, lastWrittenTime_);
  if (time > ats_ || time > pictureLimit) return c;
  return {Kind::Camera, item, size, time, queued};
}

MuxResult RecordMultiplexer::Run(int32_t soundLimit, int32_t pictureLimit) {
  const int32_t newest = parts_.screen.newestFrameTimeMs.load(std::memory_order_acquire);
  if (newest - ats_ > 3000 && parts_.screen.frameInterval.load() < 500) parts_.screen.frameInterval.fetch_add(40);

  lastWrittenTime_ = ats_;
  sawScreen_ = false;
  bool retimed = false;
  while (ats_ < soundLimit && q_.audio) {
    uint8_t* audio;
    const size_t audioSize = q_.audio->Peek(&audio, zq::kRecordHeadSize);
    if (!audioSize) break;

    for (;;) {
      Candidate best = NextScreen(pictureLimit);
      const Candidate cursor = NextCursor(pictureLimit);
      if (cursor.kind != Kind::None && (best.kind == Kind::None || cursor.time < best.time))
        best = cursor;
      const Candidate camera = NextCamera(pictureLimit);
      if (camera.kind != Kind::None && (best.kind == Kind::None || camera.time < best.time))
        best = camera;
      if (best.kind == Kind::None) break;
      bool written = true;
      switch (best.kind) {
        case Kind::Cursor: WriteCursor(best); break;
        case Kind::Screen:
          WriteScreen(best);
          retimed |= best.retimedKey;
          break;
        case Kind::Camera: written = WriteCamera(best); break;
        case Kind::None: break;
      }
      if (written) {
        lastWrittenTime_ = std::max(lastWrittenTime_, best.time);
        fileTime_ = std::max(fileTime_, best.time);
      }
    }

    Emit(audio, static_cast<uint32_t>(audioSize), true);
    fileTime_ = std::max(fileTime_, ats_);
    q_.audio->Consume(audio, audioSize);
    // Later items never go below the sound already written either.
    lastWrittenTime_ = std::max(lastWrittenTime_, ats_);
    ats_ += static_cast<int32_t>(zq::kAudioRecordMs);
  }

  MuxResult result;
  result.keyFrameRetimed = retimed;
  result.oldestScreenTimeMs = sawScreen_ ? oldestScreenSeen_ : newest;
  const int32_t lag = newest - result.oldestScreenTimeMs;
  const int32_t interval = parts_.screen.frameInterval.load();
  if (lag > 3000) {
    if (interval < 500) parts_.screen.frameInterval.fetch_add(40);
    result.lag = true;
  } else if (parts_.screen.frameRate > 0 && interval > 1000 / parts_.screen.frameRate && lag < 1500) {
    parts_.screen.frameInterval.fetch_sub(20);
  }
  return result;
}

void RecordMultiplexer::WriteFullCursorPic(int32_t time, int16_t x, int16_t y, uint16_t slot,
                                           int poolIndex) {
  const CursorPicture* pic = parts_.cursor.cursorPictures ? parts_.cursor.cursorPictures->Get(poolIndex) : nullptr;
  static const CursorPicture kHidden = [] {
    CursorPicture h;
    h.picWidth = zq::kHiddenCursorWidth;
    return h;
  }();
  if (!pic) pic = &kHidden;
  const uint32_t length = zq::kCursorPicFullLength + static_cast<uint32_t>(pic->data.size());
  uint8_t head[zq::kCursorPicFullLength];
  const RecordHead rh{CURSOR_PIC, length, static_cast<uint32_t>(time)};
  const CursorPicInfo info{x, y, slot, pic->picWidth, pic->picHeight, pic->hotspotX, pic->hotspotY};
  std::memcpy(head, &rh, sizeof rh);
  std::memcpy(head + sizeof rh, &info, sizeof info);
  Emit(head, sizeof head, true);
  if (!pic->data.empty()) Emit(pic->data.data(), static_cast<uint32_t>(pic->data.size()), true);
}

void RecordMultiplexer::WriteCursor(const Candidate& c) {
  CursorNode node;
  std::memcpy(&node, c.item, sizeof node);
  q_.cursor->Consume(c.item, c.size);
  lastCursorX_ = node.x;
  lastCursorY_ = node.y;
  if (!node.hasPicture) {
    uint8_t rec[zq::kCursorLength];
    const RecordHead rh{CURSOR, zq::kCursorLength, static_cast<uint32_t>(c.time)};
    const CursorPos pos{node.x, node.y};
    std::memcpy(rec, &rh, sizeof rh);
    std::memcpy(rec + sizeof rh, &pos, sizeof pos);
    Emit(rec, sizeof rec, true);
    return;
  }
  const int pool = node.poolIndex;
  lastCursorPicture_ = pool;
  for (int s = 0; s < dictionaryCount_; ++s) {
    if (dictionary_[s] != pool) continue;
    uint8_t rec[zq::kCursorPicRefLength];
    const RecordHead rh{CURSOR_PIC, zq::kCursorPicRefLength, static_cast<uint32_t>(c.time)};
    const int16_t xy[2] = {node.x, node.y};
    const uint16_t slot = static_cast<uint16_t>(s);
    std::memcpy(rec, &rh, sizeof rh);
    std::memcpy(rec + sizeof rh, xy, sizeof xy);
    std::memcpy(rec + sizeof rh + sizeof xy, &slot, sizeof slot);
    Emit(rec, sizeof rec, true);
    return;
  }
  // A new picture takes the next slot; once 99 slots are taken the last one
  // is reused.
  const int slot = dictionaryCount_;
  dictionary_[slot] = pool;
  dictionaryCount_ = std::min(dictionaryCount_ + 1, kLastSlot);
  WriteFullCursorPic(c.time, node.x, node.y, static_cast<uint16_t>(slot), pool);
}

// The item is rewritten in place: the screen threads write only where the
// ring is free, and the ring's lock orders their writes before Peek and
// Consume after these stores.
void RecordMultiplexer::WriteScreen(const Candidate& c) {
  uint8_t* item = c.item;
  const auto flags = plat::LoadLe<uint8_t>(item + offsetof(ScreenItemHead, itemFlags));
  const uint32_t time = static_cast<uint32_t>(c.time);
  if (c.time != c.queuedTime) {
    if (parts_.writer.titlePool) parts_.writer.titlePool->Retime(c.queuedTime, c.time);
    StoreAt<uint32_t>(item, kItemTimeOffset, time);
  }
  if (flags & zq::kItemKeyFrame) {
    sink_.PageSwitch(time, static_cast<uint32_t>(ats_), true);
    zqIndex e{};
    e.timeMs = time;
    e.offset = static_cast<uint32_t>(parts_.writer.outputOffset);
    e.cameraFlags = parts_.camera.cameraSizeCode;
    e.bitsPerPixel = static_cast<uint8_t>(parts_.screen.bitsPerPixel);
    e.width = parts_.screen.width;
    e.height = parts_.screen.height;
    e.cursorX = plat::LoadLe<int16_t>(item + offsetof(ScreenItemHead, cursorX));
    e.cursorY = plat::LoadLe<int16_t>(item + offsetof(ScreenItemHead, cursorY));
    sink_.AddIndexEntry(e);
    parts_.camera.dropCameraDeltas.store(1);
    resendCursorPicture_ = time != parts_.writer.startTimeMs;
  }
  // The item becomes a FRAME record: tag over the flag byte, the record's
  // length over the item size, the cursor prefix left out.
  const uint32_t length = static_cast<uint32_t>(c.size) - zq::kScreenItemPrefix;
  StoreAt<uint8_t>(item, offsetof(ScreenItemHead, itemFlags), FRAME);
  StoreAt<uint32_t>(item, offsetof(ScreenItemHead, itemSize), length);
  Emit(item + zq::kScreenItemPrefix, length, false);
  q_.screen->Consume(item, c.size);
  AppendTitles(c.time);

  if (resendCursorPicture_) {
    resendCursorPicture_ = false;
    const CursorPicture* pic = parts_.cursor.cursorPictures ? parts_.cursor.cursorPictures->Get(lastCursorPicture_) : nullptr;
    TraceMessage("CursorPicID = %d, picWidth = %d, picLength = %d", lastCursorPicture_,
                 pic ? pic->picWidth : 0, pic ? static_cast<int>(pic->data.size()) : 0);
    dictionary_[0] = lastCursorPicture_;
    dictionaryCount_ = 1;
    WriteFullCursorPic(c.time, lastCursorX_, lastCursorY_, 0, lastCursorPicture_);
  }
}

bool RecordMultiplexer::WriteCamera(const Candidate& c) {
  uint8_t* item = c.item;
  const uint8_t tag = item[0];
  if (parts_.camera.dropCameraDeltas.load()) {
    if (tag == VIDEX) {
      TraceMessage("drop VideoX %d", c.queuedTime);
      q_.video->Consume(item, c.size);
      return false;
    }
    if (tag == VIDEO) parts_.camera.dropCameraDeltas.store(0);
  }
  if (c.time != c.queuedTime) StoreAt<uint32_t>(item, kRecordTimeOffset, static_cast<uint32_t>(c.time));
  Emit(item, static_cast<uint32_t>(c.size), true);
  q_.video->Consume(item, c.size);
  sink_.AddAttributes(parts_.camera.cameraSizeCode);
  return true;
}

void RecordMultiplexer::AppendTitles(int32_t time) {
  if (!parts_.writer.titlePool || parts_.writer.inteIndexPath.empty()) return;
  const std::vector<std::u16string> titles = parts_.writer.titlePool->TakeTitlesAt(time);
  if (titles.empty()) return;
  FILE* f = std::fopen(parts_.writer.inteIndexPath.c_str(), "ab");
  if (!f) {
    TraceMessage("open %s failed", parts_.writer.inteIndexPath.c_str());
    return;
  }
  for (const std::u16string& title : titles) {
    std::string text = plat::Utf16ToUtf8(title);
    // One point per line: a title's own line breaks would start new points.
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
    std::fprintf(f, "%d,%s\n", time, text.c_str());
  }
  if (std::fclose(f) != 0) TraceMessage("write %s failed", parts_.writer.inteIndexPath.c_str());
}
