#include "core/writer/tests/support/synthetic_recording.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/writer/stream_items.h"

namespace synth {

SyntheticRecording::SyntheticRecording(RecorderContext& ctx, FeedConfig config)
    : ctx_(ctx),
      config_(config),
      start_(static_cast<int32_t>(ctx.writer.startTimeMs)),
      rng_(config.seed),
      nextScreen_(start_),
      nextKey_(start_),
      nextCursor_(start_),
      nextCamera_(start_),
      nextAudio_(start_) {
  ctx.screen.bitsPerPixel = config.bitsPerPixel;
  ctx.screen.width = config.width;
  ctx.screen.height = config.height;
  ctx.camera.cameraSizeCode = config.cameraEveryMs > 0 ? zq::kCamera320 : 0;
  ctx.screen.newestFrameTimeMs = start_;
  ctx.screen.kScreen = std::make_unique<CScreenStreamBuffer>(config.screenRing);
  ctx.cursor.kCursor = std::make_unique<CCursorStreamBuffer>(streamcap::kCursor);
  ctx.screen.kScreen->InitInstance();
  ctx.cursor.kCursor->InitInstance();
  if (config.cameraEveryMs > 0) {
    ctx.camera.kVideo = std::make_unique<CRecordStreamBuffer>(4u << 20);
    ctx.camera.kVideo->InitInstance();
  }
  audio_ = std::make_unique<CRecordStreamBuffer>(streamcap::kAudioRecords);
  audio_->InitInstance();
  ctx.writer.titlePool = std::make_unique<TitlePool>();
  ctx.cursor.cursorPictures = std::make_unique<CursorPicturePool>();
  for (int i = 1; i <= 3; ++i) {
    CursorPicture pic;
    pic.picWidth = static_cast<uint16_t>(16 * i);
    pic.picHeight = static_cast<uint16_t>(16 * i);
    pic.hotspotX = static_cast<uint16_t>(i);
    pic.hotspotY = static_cast<uint16_t>(i);
    pic.handle = static_cast<uint64_t>(100 + i);
    pic.data.resize(40u * static_cast<unsigned>(i));
    Fill(pic.data.data(), pic.data.size());
    ctx.cursor.cursorPictures->Add(std::move(pic));
  }
}

MuxQueues SyntheticRecording::Queues() {
  return {audio_.get(), ctx_.screen.kScreen.get(), ctx_.cursor.kCursor.get(), ctx_.camera.kVideo.get()};
}

void SyntheticRecording::Fill(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng_());
}

bool SyntheticRecording::QueueScreen(int32_t t, bool key) {
  const uint32_t coded = key ? config_.keyBytes : config_.blockBytes;
  std::vector<uint8_t> item(sizeof(ScreenItemHead) + coded);
  ScreenItemHead h{};
  h.itemFlags = key ? zq::kItemKeyFrame : 0;
  h.itemSize = static_cast<uint32_t>(item.size());
  h.timeMs = static_cast<uint32_t>(t);
  h.block.bitsPerPixel = static_cast<uint8_t>(config_.bitsPerPixel);
  if (key) {
    h.cursorX = static_cast<int16_t>(rng_() % config_.width);
    h.cursorY = static_cast<int16_t>(rng_() % config_.height);
    h.block.flags = zq::kBlockKeyFrame;
    h.block.right = static_cast<uint16_t>(config_.width - 1);
    h.block.bottom = static_cast<uint16_t>(config_.height - 1);
    pendingCameraKey_ = t;
    ++keys_;
    if (config_.titleEveryKeys > 0 && keys_ % config_.titleEveryKeys == 0)
      ctx_.writer.titlePool->Add(t, u"Window " + std::u16string(1, static_cast<char16_t>(u'A' + keys_ % 26)));
  } else {
    h.block.left = static_cast<uint16_t>(rng_() % (config_.width / 2));
    h.block.top = static_cast<uint16_t>(rng_() % (config_.height / 2));
    h.block.right = static_cast<uint16_t>(h.block.left + 1 + rng_() % (config_.width / 2 - 1));
    h.block.bottom = static_cast<uint16_t>(h.block.top + 1 + rng_() % (config_.height / 2 - 1));
  }
  std::memcpy(item.data(), &h, sizeof h);
  Fill(item.data() + sizeof h, coded);
  if (!ctx_.screen.kScreen->Write(item.data(), item.size())) return false;
  ctx_.screen.newestFrameTimeMs = t;
  return true;
}

bool SyntheticRecording::QueueCursor(int32_t t) {
  CursorNode n{};
  n.timeMs = t;
  n.x = static_cast<int16_t>(rng_() % config_.width);
  n.y = static_cast<int16_t>(rng_() % config_.height);
  // The first node names a picture; later ones change shape now and then.
  if (cursorNodes_ == 0 || cursorNodes_ % 11 == 0) {
    n.hasPicture = 1;
    n.poolIndex = static_cast<uint16_t>((cursorNodes_ / 11) % 4);  // 0 is hidden
  }
  ++cursorNodes_;
  return ctx_.cursor.kCursor->Write(&n, sizeof n) != 0;
}

bool SyntheticRecording::QueueCamera(int32_t t) {
  // After a screen key frame the next picture is a key picture with the key
  // frame's time; a delta queued before it is what the multiplexer drops.
  const bool key = pendingCameraKey_ >= 0 && (rng_() % 3 != 0);
  const int32_t time = key ? pendingCameraKey_ : t;
  if (key) pendingCameraKey_ = -1;
  const uint32_t len = zq::kRecordHeadSize + 200 + rng_() % 300;
  std::vector<uint8_t> rec(len);
  const RecordHead h{key ? VIDEO : VIDEX, len, static_cast<uint32_t>(time)};
  std::memcpy(rec.data(), &h, sizeof h);
  Fill(rec.data() + sizeof h, len - sizeof h);
  return ctx_.camera.kVideo->Write(rec.data(), len) != 0;
}

bool SyntheticRecording::QueueAudio(int32_t t) {
  const uint32_t len = zq::kRecordHeadSize + config_.audioBytes;
  std::vector<uint8_t> rec(len);
  const RecordHead h{AUDIO, len, static_cast<uint32_t>(t)};
  std::memcpy(rec.data(), &h, sizeof h);
  Fill(rec.data() + sizeof h, len - sizeof h);
  return audio_->Write(rec.data(), len) != 0;
}

bool SyntheticRecording::FeedUntil(int32_t t) {
  const int32_t end = endTimeMs();
  t = std::min(t, end);
  bool ok = true;
  while (true) {
    // The earliest next event up to t, in a fixed order for equal times.
    int32_t next = std::min({nextAudio_, nextScreen_, nextCursor_,
                             config_.cameraEveryMs > 0 ? nextCamera_ : INT32_MAX});
    if (next > t || next >= end) break;
    if (nextAudio_ == next) {
      ok = QueueAudio(next) && ok;
      nextAudio_ += static_cast<int32_t>(zq::kAudioRecordMs);
    }
    if (nextScreen_ == next) {
      const bool key = next >= nextKey_;
      ok = QueueScreen(key ? nextKey_ : next, key) && ok;
      if (key) nextKey_ += config_.keyEveryMs;
      nextScreen_ += config_.frameEveryMs;
      if (nextScreen_ > nextKey_) nextScreen_ = nextKey_;
    }
    if (nextCursor_ == next) {
      ok = QueueCursor(next) && ok;
      nextCursor_ += config_.cursorEveryMs;
    }
    if (config_.cameraEveryMs > 0 && nextCamera_ == next) {
      ok = QueueCamera(next) && ok;
      nextCamera_ += config_.cameraEveryMs;
    }
  }
  return ok;
}

bool SyntheticRecording::Run(RecordMultiplexer& mux, int32_t stopTrimMs) {
  bool ok = true;
  int32_t wts = start_;
  while (wts < endTimeMs()) {
    wts += static_cast<int32_t>(zq::kAudioRecordMs);
    ok = FeedUntil(wts) && ok;
    const int32_t limit = std::min(ctx_.screen.newestFrameTimeMs.load(), wts - 1200);
    if (mux.ats() < limit) mux.Run(limit);
  }
  ok = FeedUntil(endTimeMs()) && ok;
  const int32_t lastKey = nextKey_ - config_.keyEveryMs;
  mux.Run(wts, std::max(lastKey, wts - stopTrimMs));
  ctx_.writer.header.durationMs = static_cast<uint32_t>(mux.ats());
  return ok;
}

}  // namespace synth
