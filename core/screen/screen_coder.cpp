#include "core/screen/screen_coder.h"

#include <algorithm>
#include <cstring>

#include "core/core_trace.h"
#include "plat/base/ticks.h"

namespace screen {

ScreenCoder::ScreenCoder(ScreenPart& screen, CameraPart& camera, TitlePool* titles, RecorderGlobals& globals,
                         ScreenGrabber& grabber, zqcore::JpegComponent* jpeg, std::function<void(int)> setError)
    : screen_(screen),
      camera_(camera),
      titles_(titles),
      g_(globals),
      grabber_(grabber),
      setError_(std::move(setError)),
      coder_(jpeg, grabber.bitsPerPixel()),
      bpp_(grabber.bitsPerPixel()),
      pixelBytes_(grabber.pixelBytes()) {}

ScreenCoder::~ScreenCoder() { StopCompressThread(); }

bool ScreenCoder::Init(bool useCompressThread) {
  width_ = grabber_.width();
  height_ = grabber_.height();
  const size_t pixels = static_cast<size_t>(width_) * height_;
  const size_t frame = pixels * BufferBytesPerPixel(bpp_) + 65536;
  // JPEG of a 5-6-5 block codes its B, G, R form, which may outgrow the raw
  // bytes: the pack buffer is sized for the larger of the two.
  const size_t packed = std::max(grabber_.rawSize(), pixels * 3) + 163472;
  useSlot_ = useCompressThread;
  if (!bufA_.Allocate(frame) || !bufB_.Allocate(frame) || !pack_.Allocate(packed) ||
      (useSlot_ && !slotPixels_.Allocate(frame)))
    return false;
  ref_ = bufA_.data();
  cur_ = bufB_.data();
  TraceMessage("ref.buffer = (%p , %p) %d", static_cast<void*>(ref_),
               static_cast<void*>(ref_ + frame), static_cast<int>(frame));
  TraceMessage("curr.buffer = (%p , %p) %d", static_cast<void*>(cur_),
               static_cast<void*>(cur_ + frame), static_cast<int>(frame));
  TraceMessage("pack_buf = (%p , %p) %d", static_cast<void*>(pack_.data()),
               static_cast<void*>(pack_.data() + packed), static_cast<int>(packed));
  if (g_.whiteFrameMode.load()) {
    std::memset(ref_, 0xFF, frame);
    std::memset(cur_, 0xFF, frame);
  }
  return true;
}

void ScreenCoder::StartCompressThread() {
  if (!useSlot_ || compressThread_.Joinable()) return;
  compressRun_ = true;
  compressDone_.Reset();
  slotFree_.Set();
  // A failed compress thread leaves the slot free, so the grab never waits.
  if (!compressThread_.Start(
          "zqCompress", [this] { CompressLoop(); }, [this] { compressRun_ = false; },
          [this] {
            slotFree_.Set();
            compressDone_.Set();
          }))
    compressRun_ = false;
}

void ScreenCoder::StopCompressThread() {
  if (!compressThread_.Joinable()) return;
  compressRun_ = false;
  blockReady_.Set();
  compressDone_.Wait(5000);
  compressThread_.Join();
}

void ScreenCoder::CompressLoop() {
  auto codePending = [this] {
    if (slotFree_.IsSet()) return;
    CodeAndQueue(slotPixels_.data(), slot_);
    screen_.newestFrameTimeMs = slot_.timeMs;
    slotFree_.Set();
  };
  while (true) {
    blockReady_.Wait();
    codePending();
    if (!compressRun_.load()) {
      // A block handed over just before the stop is still coded.
      codePending();
      break;
    }
    plat::Sleep(3);
  }
  compressDone_.Set();
}

bool ScreenCoder::QueueHasRoom(size_t bytes) const {
  CStreamBuffer* q = screen_.kScreen.get();
  if (!q) return false;
  const size_t stored = q->StoredBytes();
  return stored <= q->Capacity() && q->Capacity() - stored >= bytes;
}

void ScreenCoder::NoteTitle(const std::u16string& title) {
  if (title.empty() || title == lastTitle_) return;
  lastTitle_ = title;
  pendingTitle_ = title;
}

void ScreenCoder::StampTitle(int32_t time) {
  if (!pendingTitle_) return;
  if (titles_) titles_->Add(time, *pendingTitle_);
  pendingTitle_.reset();
}

void ScreenCoder::FirstKeyFrame(int32_t t, int16_t cursorX, int16_t cursorY) {
  camera_.cameraKeyTimeMs = t;
  screen_.newestFrameTimeMs = t;
  g_.keyFrameResult = t;
  screen_.lastKeyTimeWritten = t;
  WriteKeyFrame(cur_, t, zq::kItemKeyFrame | zq::kItemAskedKey, cursorX, cursorY);
  std::swap(cur_, ref_);
}

void ScreenCoder::WriteKeyFrame(const uint8_t* picture, int32_t time, uint8_t itemFlags,
                                int16_t cursorX, int16_t cursorY) {
  screen_.jpegFramesSinceKey = 0;
  screen_.frameBytesSinceKey = 0;
  screen_.otherBytesSinceKey = 0;
  forceKey_ = false;
  StampTitle(time);
  SlotBlock b;
  b.rect = {0, 0, width_ - 1, height_ - 1};
  b.timeMs = time;
  b.itemFlags = itemFlags;
  b.key = true;
  b.cursorX = cursorX;
  b.cursorY = cursorY;
  Emit(picture, nullptr, b);
}

KeyFrameState ScreenCoder::KeyState() const {
  return {g_.keyFrameRequest.load() != 0,  forceKey_.load(),
          g_.whiteFrameMode.load() != 0,  screen_.jpegFramesSinceKey.load(),
          screen_.frameBytesSinceKey.load(), screen_.otherBytesSinceKey.load()};
}

bool ScreenCoder::KeyFrameDue() const {
  const PreDiffDecision d = DecideBeforeDiff(KeyState());
  return d != PreDiffDecision::Compare && d != PreDiffDecision::SkipWhite;
}

void ScreenCoder::NoteTimeWithoutBlock(int32_t h) {
  // Not past a block the compress thread still codes: the multiplexer
  // would write later records before it.
  if (screen_.frameRate <= 10 || slotFree_.IsSet()) screen_.newestFrameTimeMs = h;
}

StepResult ScreenCoder::Unchanged(int32_t h) {
  NoteTimeWithoutBlock(h);
  return StepResult::NoChange;
}

StepResult ScreenCoder::DiffStep(int32_t h, int16_t cursorX, int16_t cursorY) {
  CapturedPart whole;
  whole.rect = {0, 0, width_ - 1, height_ - 1};
  whole.lowest = cur_;
  whole.stride = static_cast<ptrdiff_t>(width_) * pixelBytes_;
  return DiffStepPart(h, cursorX, cursorY, whole);
}

StepResult ScreenCoder::DiffStepPart(int32_t h, int16_t cursorX, int16_t cursorY,
                                     const CapturedPart& part) {
  const PreDiffDecision d = DecideBeforeDiff(KeyState());
  uint8_t keyFlags = 0;
  switch (d) {
    case PreDiffDecision::KeyAsked:
      g_.keyFrameRequest = 0;
      if (KeyFrameTime(h) == screen_.lastKeyTimeWritten.load()) {
        // A key frame at that time is in the file already (an ask in the
        // first tick): a second one would give one time two index entries.
        g_.keyFrameResult = screen_.lastKeyTimeWritten.load();
        break;
      }
      keyFlags = zq::kItemKeyFrame | zq::kItemAskedKey;
      break;
    case PreDiffDecision::KeyJpegCount:
      TraceMessage("NaturePic trigger keyframe");
      keyFlags = zq::kItemKeyFrame;
      break;
    case PreDiffDecision::KeyByteBudget:
    case PreDiffDecision::KeyForced:
      keyFlags = zq::kItemKeyFrame;
      break;
    case PreDiffDecision::SkipWhite:
      NoteTimeWithoutBlock(h);
      return StepResult::Skipped;
    case PreDiffDecision::Compare:
      break;
  }

  const size_t rowBytes = static_cast<size_t>(width_) * pixelBytes_;
  const BlockRect& p = part.rect;
  auto partRow = [&](int32_t row) { return part.lowest + part.stride * (row - p.top); };
  BlockRect rect;
  const bool changed =
      FindChangedRect(ref_ + rowBytes * p.top + static_cast<size_t>(p.left) * pixelBytes_,
                      static_cast<ptrdiff_t>(rowBytes), part.lowest, part.stride, p.width(),
                      p.height(), pixelBytes_, rect);
  if (changed) {
    rect.left += p.left;
    rect.right += p.left;
    rect.top += p.top;
    rect.bottom += p.top;
  }
  if (!keyFlags) {
    if (!changed) {
      NoteTimeWithoutBlock(h);
      return StepResult::NoChange;
    }
    if (!QueueHasRoom(size_t{2} * width_ * height_)) return StepResult::NoRoom;
    WidenRightEdge(rect, width_, bpp_);
    const int64_t blockPixels = int64_t{rect.width()} * rect.height();
    if (BlockBecomesKeyFrame(blockPixels, int64_t{width_} * height_,
                             screen_.frameBytesSinceKey.load())) {
      keyFlags = zq::kItemKeyFrame;
    }
  }
  if (changed) {
    // The reference takes the changed pixels and so becomes the picture the
    // file shows; the widened column outside the part is unchanged already.
    const int32_t right = std::min(rect.right, p.right);
    const size_t n = static_cast<size_t>(right - rect.left + 1) * pixelBytes_;
    const size_t from = static_cast<size_t>(rect.left - p.left) * pixelBytes_;
    for (int32_t row = rect.top; row <= rect.bottom; ++row) {
      std::memcpy(ref_ + rowBytes * row + static_cast<size_t>(rect.left) * pixelBytes_,
                  partRow(row) + from, n);
    }
  }

  int32_t time = h;
  if (keyFlags) {
    time = KeyFrameTime(h);
    TraceMessage("trigger XVid make Iframe on %d/%d", time, h);
    camera_.cameraKeyTimeMs = time;
    if (keyFlags & zq::kItemAskedKey) {
      g_.keyFrameResult = time;
      screen_.lastKeyTimeWritten = time;
      TraceMessage("addkeyframe on %d", time);
    }
    WriteKeyFrame(ref_, time, keyFlags, cursorX, cursorY);
  } else {
    StampTitle(time);
    SlotBlock b;
    b.rect = rect;
    b.timeMs = time;
    // current() is free until the next grab: it takes the packed rows.
    Emit(ref_, cur_, b);
  }
  if (screen_.frameRate <= 10) screen_.newestFrameTimeMs = time;
  return keyFlags ? StepResult::KeyFrame : StepResult::Block;
}

StepResult ScreenCoder::DrawStep(int32_t h, int32_t x, int32_t y, int32_t sw, int32_t sh,
                                 const uint8_t* square) {
  const size_t rowBytes = static_cast<size_t>(width_) * pixelBytes_;
  uint8_t* at = ref_ + rowBytes * y + static_cast<size_t>(x) * pixelBytes_;
  const size_t squareRow = static_cast<size_t>(sw) * pixelBytes_;
  BlockRect r;
  if (!FindChangedRect(at, rowBytes, square, squareRow, sw, sh, pixelBytes_, r)) {
    return StepResult::NoChange;
  }
  if (bpp_ != 32 && r.right < sw - 1 && x + r.right < width_ - 1) ++r.right;
  // The reference takes the change, so it stays the picture the file shows.
  const size_t blockRow = static_cast<size_t>(r.width()) * pixelBytes_;
  for (int32_t row = r.top; row <= r.bottom; ++row) {
    std::memcpy(at + rowBytes * row + static_cast<size_t>(r.left) * pixelBytes_,
                square + squareRow * row + static_cast<size_t>(r.left) * pixelBytes_, blockRow);
  }
  SlotBlock b;
  b.rect = {x + r.left, y + r.top, x + r.right, y + r.bottom};
  b.timeMs = h;
  StampTitle(h);
  Emit(ref_, cur_, b);
  if (screen_.frameRate <= 10) screen_.newestFrameTimeMs = h;
  return StepResult::Block;
}

void ScreenCoder::Emit(const uint8_t* picture, uint8_t* scratch, const SlotBlock& b) {
  const size_t rowBytes = static_cast<size_t>(width_) * pixelBytes_;
  const bool fullRows = b.rect.left == 0 && b.rect.right == width_ - 1;
  if (useSlot_ && compressThread_.Joinable()) {
    // Never overwrite a block the compress thread has not coded yet.
    while (!slotFree_.Wait(100)) {
      if (!compressRun_.load()) return;
    }
    slotFree_.Reset();
    if (fullRows) {
      std::memcpy(slotPixels_.data(), picture + rowBytes * b.rect.top,
                  rowBytes * b.rect.height());
    } else {
      PackBlock(picture, width_, pixelBytes_, b.rect, slotPixels_.data());
    }
    slot_ = b;
    blockReady_.Set();
    return;
  }
  const uint8_t* packed = picture + rowBytes * b.rect.top;
  if (!fullRows) {
    PackBlock(picture, width_, pixelBytes_, b.rect, scratch);
    packed = scratch;
  }
  CodeAndQueue(packed, b);
}

void ScreenCoder::CodeAndQueue(const uint8_t* packed, const SlotBlock& b) {
  uint8_t kind = ZQ_COMPRESS_ZLIB;
  const size_t capacity = pack_.size() - kItemHeadSize;
  const size_t n = coder_.Code(packed, b.rect, pack_.data() + kItemHeadSize, capacity, kind);
  if (n == 0) {
    forceKey_ = true;
    return;
  }
  if (kind == ZQ_COMPRESS_JPEG) screen_.jpegFramesSinceKey.fetch_add(1);
  ScreenItemHead head{};
  head.cursorX = b.key ? b.cursorX : 0;
  head.cursorY = b.key ? b.cursorY : 0;
  head.itemFlags = b.itemFlags;
  head.itemSize = static_cast<uint32_t>(n + kItemHeadSize);
  head.timeMs = static_cast<uint32_t>(b.timeMs);
  head.block.bitsPerPixel = static_cast<uint8_t>(bpp_);
  head.block.combineMode = zq::kCombineReplace;
  head.block.compressionKind = kind;
  head.block.flags = b.key ? zq::kBlockKeyFrame : 0;
  head.block.left = static_cast<uint16_t>(b.rect.left);
  head.block.top = static_cast<uint16_t>(b.rect.top);
  head.block.right = static_cast<uint16_t>(b.rect.right);
  head.block.bottom = static_cast<uint16_t>(b.rect.bottom);
  std::memcpy(pack_.data(), &head, kItemHeadSize);
  size_t written = 0;
  if (screen_.kScreen) written = screen_.kScreen->Write(pack_.data(), head.itemSize);
  if (written != head.itemSize) {
    TraceMessage("kScreen->Write(%d) failed, buffer overflow", static_cast<int>(head.itemSize));
    if (setError_) setError_(ENCODER_SCREEN_OVERFLOW);
    // The file now lacks a change the reference holds: make the next
    // picture a key frame so that the file never shows a wrong picture.
    forceKey_ = true;
    return;
  }
  screen_.frameBytesSinceKey.fetch_add(head.itemSize - 4);
}

}  // namespace screen
