// The difference step and coding on a synthetic screen, one picture at a
// time, read back from kScreen.
#include <gtest/gtest.h>

#include <cstring>

#include "core/format/jpeg_component.h"
#include "core/screen/screen_coder.h"
#include "core/screen/tests/screen_test_util.h"
#include "plat/base/sync.h"
#include "plat/base/ticks.h"
#include "plat/screen/synthetic_screen.h"

namespace screen {
namespace {

using screentest::Drain;
using screentest::Item;

std::vector<int> g_errors;
void RecordError(int code) { g_errors.push_back(code); }

struct Rig {
  plat::screen::SyntheticScreen screen;
  std::unique_ptr<RecorderContext> ctx;
  RecorderGlobals globals;
  ScreenGrabber grabber{screen};
  zqcore::JpegComponent jpeg;
  std::unique_ptr<ScreenCoder> coder;

  Rig(int w, int h, int bpp, bool withJpeg = true, size_t queueBytes = 46080000)
      : screen(w, h, bpp), ctx(screentest::MakeContext(queueBytes)) {
    g_errors.clear();
    EXPECT_TRUE(grabber.Setup(0, 0, 0, 0, 0, 0));
    if (withJpeg) {
      EXPECT_EQ(jpeg.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
    }
    coder = std::make_unique<ScreenCoder>(ctx->screen, ctx->camera, ctx->writer.titlePool.get(), globals, grabber,
                                          &jpeg, &RecordError);
    EXPECT_TRUE(coder->Init(false));
  }
  void Grab() { ASSERT_TRUE(grabber.GrabArea(coder->current(), 0)); }
  std::vector<Item> Items() { return Drain(*ctx->screen.kScreen); }
  // The screen as a bottom-up packed picture.
  std::vector<uint8_t> Expected() {
    std::vector<uint8_t> p(grabber.rawSize());
    EXPECT_TRUE(grabber.GrabArea(p.data(), 0));
    return p;
  }
};

TEST(ScreenCoder, FirstKeyFrameDecodesToTheScreen) {
  Rig rig(64, 48, 32);
  rig.screen.FillRect(10, 5, 20, 7, 0x336699);
  rig.screen.SetTitle(u"Editor");
  rig.Grab();
  rig.coder->NoteTitle(rig.screen.ForegroundTitle());
  rig.coder->FirstKeyFrame(0, 12, 7);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  const Item& k = items[0];
  EXPECT_EQ(+k.head.itemFlags, 0x60);
  EXPECT_EQ(k.head.block.flags & zq::kBlockKeyFrame, 1);
  EXPECT_EQ(+k.head.block.bitsPerPixel, 32);
  EXPECT_EQ(+k.head.block.compressionKind, ZQ_COMPRESS_ZLIB);
  EXPECT_EQ(+k.head.block.right, 63);
  EXPECT_EQ(+k.head.block.bottom, 47);
  EXPECT_EQ(+k.head.cursorX, 12);
  EXPECT_EQ(+k.head.cursorY, 7);
  EXPECT_EQ(+k.head.itemSize, sizeof(ScreenItemHead) + k.data.size());
  EXPECT_EQ(k.pixels, rig.Expected());
  EXPECT_EQ(rig.ctx->screen.frameBytesSinceKey.load(), k.head.itemSize - 4);
  EXPECT_EQ(rig.globals.keyFrameResult.load(), 0);
  auto titles = rig.ctx->writer.titlePool->TakeTitlesAt(0);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], u"Editor");
}

TEST(ScreenCoder, UnchangedScreenWritesNothingButMovesTheNewestTime) {
  Rig rig(64, 48, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  for (int32_t t : {100, 200, 300}) {
    rig.Grab();
    EXPECT_EQ(rig.coder->DiffStep(t, 0, 0), StepResult::NoChange);
    EXPECT_EQ(rig.ctx->screen.newestFrameTimeMs.load(), t);
  }
  EXPECT_TRUE(rig.Items().empty());
}

TEST(ScreenCoder, OnePixelChangeAtEachDepth) {
  for (int bpp : {32, 24, 16}) {
    Rig rig(50, 40, bpp);
    rig.Grab();
    rig.coder->FirstKeyFrame(0, 0, 0);
    rig.Items();
    rig.screen.SetPixel(20, 30, 0x00FF00FF);  // screen row 30 = buffer row 9
    rig.Grab();
    ASSERT_EQ(rig.coder->DiffStep(100, 0, 0), StepResult::Block) << bpp;
    auto items = rig.Items();
    ASSERT_EQ(items.size(), 1u);
    const ScreenBlock& b = items[0].head.block;
    EXPECT_EQ(+b.flags, 0);
    EXPECT_EQ(+items[0].head.itemFlags, 0);
    EXPECT_EQ(+b.left, 20);
    EXPECT_EQ(+b.right, bpp == 32 ? 20 : 21) << bpp;
    EXPECT_EQ(+b.top, 9);
    EXPECT_EQ(+b.bottom, 9);
    // The block's pixels are the screen's.
    const auto pic = rig.Expected();
    const int px = bpp / 8;
    ASSERT_EQ(items[0].pixels.size(), static_cast<size_t>(zq::BlockWidth(b)) * px);
    EXPECT_EQ(0, std::memcmp(items[0].pixels.data(), &pic[(9 * 50 + 20) * px],
                             items[0].pixels.size()));
    EXPECT_EQ(+items[0].head.timeMs, 100u);
  }
}

// The recorder compares only the part the server reports changed, straight
// on the source's rows; the file must be the one a whole-picture comparison
// writes, step after step (the reference must follow too).
TEST(ScreenCoder, ComparingOnlyTheChangedPartWritesWhatTheWholeComparisonWrites) {
  struct Change {
    const char* name;
    int x, y, w, h;         // screen pixels, top-down
    int px, py, pw, ph;     // the part reported changed, screen pixels
  };
  const Change changes[] = {
      {"pixel inside", 20, 30, 1, 1, 10, 25, 30, 10},
      {"at the part's right edge (widened past it)", 30, 5, 4, 3, 25, 5, 9, 3},
      {"part is exactly the change", 0, 0, 5, 5, 0, 0, 5, 5},
      {"last row and column", 49, 39, 1, 1, 40, 30, 10, 10},
      {"part larger than the change, change spans it", 2, 2, 46, 36, 0, 0, 50, 40},
  };
  for (int bpp : {32, 24, 16}) {
    Rig whole(50, 40, bpp), part(50, 40, bpp);
    for (Rig* r : {&whole, &part}) {
      r->Grab();
      r->coder->FirstKeyFrame(0, 0, 0);
      r->Items();
    }
    uint32_t colour = 0x102030;
    int32_t t = 64;
    for (const Change& c : changes) {
      colour = colour * 2654435761u + 0x1234;
      for (Rig* r : {&whole, &part}) r->screen.FillRect(c.x, c.y, c.w, c.h, colour & 0xFFFFFF);
      whole.Grab();
      const StepResult a = whole.coder->DiffStep(t, 0, 0);
      CapturedPart captured;
      const BlockRect rows{c.px, 40 - (c.py + c.ph), c.px + c.pw - 1, 40 - 1 - c.py};
      ASSERT_TRUE(part.grabber.CapturePart(rows, captured)) << c.name;
      const StepResult b = part.coder->DiffStepPart(t, 0, 0, captured);
      EXPECT_EQ(a, b) << c.name << " " << bpp;
      const auto wa = whole.Items(), pa = part.Items();
      ASSERT_EQ(wa.size(), pa.size()) << c.name << " " << bpp;
      for (size_t i = 0; i < wa.size(); ++i) {
        EXPECT_EQ(0, std::memcmp(&wa[i].head, &pa[i].head, sizeof wa[i].head)) << c.name;
        EXPECT_EQ(wa[i].pixels, pa[i].pixels) << c.name << " " << bpp;
      }
      t += 64;
    }
    // Both references hold the screen: an asked key frame is the same picture.
    whole.globals.keyFrameRequest = 1;
    part.globals.keyFrameRequest = 1;
    EXPECT_TRUE(part.coder->KeyFrameDue());
    whole.Grab();
    whole.coder->DiffStep(t, 0, 0);
    CapturedPart all;
    ASSERT_TRUE(part.grabber.CapturePart(part.grabber.wholeArea(), all));
    part.coder->DiffStepPart(t, 0, 0, all);
    const auto wk = whole.Items(), pk = part.Items();
    ASSERT_EQ(wk.size(), 1u);
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(wk[0].pixels, pk[0].pixels) << bpp;
    EXPECT_EQ(pk[0].pixels, part.Expected()) << bpp;
  }
}

TEST(ScreenCoder, UnchangedPassMovesTheNewestTimeWithoutGrabbing) {
  Rig rig(32, 32, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  EXPECT_FALSE(rig.coder->KeyFrameDue());
  EXPECT_EQ(rig.coder->Unchanged(500), StepResult::NoChange);
  EXPECT_EQ(rig.ctx->screen.newestFrameTimeMs.load(), 500);
  EXPECT_TRUE(rig.Items().empty());
}

TEST(ScreenCoder, TwoChangesFarApartMakeOneBlock) {
  Rig rig(80, 60, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  rig.screen.SetPixel(3, 2, 0xFFFFFF);
  rig.screen.SetPixel(70, 55, 0xFFFFFF);
  rig.Grab();
  rig.coder->DiffStep(64, 0, 0);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  const ScreenBlock& b = items[0].head.block;
  EXPECT_EQ(+b.left, 3);
  EXPECT_EQ(+b.right, 70);
  EXPECT_EQ(+b.top, 60 - 1 - 55);
  EXPECT_EQ(+b.bottom, 60 - 1 - 2);
}

TEST(ScreenCoder, AskedKeyFrameGetsTheNextGridTime) {
  Rig rig(32, 32, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  rig.globals.keyFrameResult = -1;
  rig.globals.keyFrameRequest = 1;
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(1000, 4, 5), StepResult::KeyFrame);
  EXPECT_EQ(rig.globals.keyFrameRequest.load(), 0);
  EXPECT_EQ(rig.globals.keyFrameResult.load(), 1024);
  EXPECT_EQ(rig.ctx->screen.lastKeyTimeWritten.load(), 1024);
  EXPECT_EQ(rig.ctx->camera.cameraKeyTimeMs.load(), 1024);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].head.timeMs, 1024u);
  EXPECT_EQ(+items[0].head.itemFlags, 0x60);
  EXPECT_EQ(+items[0].head.cursorX, 4);
}

TEST(ScreenCoder, KeyFrameAskedAtTheFirstKeysTimeIsAnsweredByIt) {
  Rig rig(32, 32, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  rig.globals.keyFrameResult = -1;
  rig.globals.keyFrameRequest = 1;
  rig.screen.SetPixel(3, 2, 0xFFFFFF);
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(0, 0, 0), StepResult::Block);
  EXPECT_EQ(rig.globals.keyFrameRequest.load(), 0);
  EXPECT_EQ(rig.globals.keyFrameResult.load(), 0);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].head.itemFlags & zq::kItemKeyFrame, 0) << "a second key frame at 0";
}

TEST(ScreenCoder, NoisyBlocksGoToJpegAndTheHundredAndFirstForcesAKeyFrame) {
  const int w = 400, h = 300;  // 480000 raw bytes: over the one-seventh limit
  Rig rig(w, h, 32);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  std::vector<uint8_t> noise(static_cast<size_t>(w) * h * 4);
  int jpegBlocks = 0;
  for (int i = 1; i <= 102; ++i) {
    // Change most of the picture each time, with noise zlib cannot shrink.
    screentest::Noise(noise.data(), noise.size(), static_cast<uint32_t>(i));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; x += 2) {
        uint32_t v;
        std::memcpy(&v, &noise[(static_cast<size_t>(y) * w + x) * 4], 4);
        rig.screen.SetPixel(x, y, v & 0xFFFFFF);
      }
    rig.ctx->screen.frameBytesSinceKey = 0;  // keep the byte rules out of the way
    rig.Grab();
    const StepResult r = rig.coder->DiffStep(i * 64, 0, 0);
    auto items = rig.Items();
    ASSERT_EQ(items.size(), 1u);
    if (i <= 101) {
      ASSERT_EQ(r, StepResult::Block) << i;
      EXPECT_EQ(+items[0].head.block.compressionKind, ZQ_COMPRESS_JPEG) << i;
      EXPECT_FALSE(items[0].pixels.empty());
      ++jpegBlocks;
    } else {
      EXPECT_EQ(r, StepResult::KeyFrame);
      EXPECT_EQ(+items[0].head.itemFlags, 0x20);
      EXPECT_EQ(rig.ctx->screen.jpegFramesSinceKey.load(), 1u);  // the key frame itself
    }
  }
  EXPECT_EQ(jpegBlocks, 101);
}

TEST(ScreenCoder, WhiteFrameModeWritesOnlyKeyFrames) {
  Rig rig(32, 32, 32);
  rig.globals.whiteFrameMode = 1;
  ASSERT_TRUE(rig.coder->Init(false));  // buffers white
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.screen.FillRect(0, 0, 32, 32, 0x123456);
  EXPECT_EQ(rig.coder->DiffStep(100, 0, 0), StepResult::Skipped);
  EXPECT_EQ(rig.ctx->screen.newestFrameTimeMs.load(), 100);
  rig.globals.keyFrameRequest = 1;
  EXPECT_EQ(rig.coder->DiffStep(200, 0, 0), StepResult::KeyFrame);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 2u);
  for (const Item& it : items) {
    EXPECT_TRUE(it.head.block.flags & zq::kBlockKeyFrame);
    EXPECT_EQ(it.pixels, std::vector<uint8_t>(32 * 32 * 4, 0xFF));
  }
}

// A screen queue whose writes wait while it is held shut.
class HeldScreenQueue : public CScreenStreamBuffer {
 public:
  using CScreenStreamBuffer::CScreenStreamBuffer;
  plat::Event open{true, true};

 protected:
  size_t DoWrite(const void* source, size_t length) override {
    open.Wait();
    return CScreenStreamBuffer::DoWrite(source, length);
  }
};

TEST(ScreenCoder, NewestTimeWaitsForTheKeyFrameInTheSlot) {
  Rig rig(32, 32, 32);
  auto held = std::make_unique<HeldScreenQueue>(1 << 20);
  ASSERT_EQ(held->InitInstance(), 1);
  HeldScreenQueue& queue = *held;
  rig.ctx->screen.kScreen = std::move(held);
  rig.ctx->screen.frameRate = 30;
  rig.globals.whiteFrameMode = 1;
  ASSERT_TRUE(rig.coder->Init(true));
  rig.coder->StartCompressThread();
  rig.coder->FirstKeyFrame(0, 0, 0);
  for (int i = 0; i < 500 && rig.ctx->screen.kScreen->StoredBytes() == 0; ++i) plat::Sleep(10);
  ASSERT_GT(rig.ctx->screen.kScreen->StoredBytes(), 0u);
  {
    // The compress thread cannot queue while the queue is held.
    queue.open.Reset();
    rig.globals.keyFrameRequest = 1;
    EXPECT_EQ(rig.coder->DiffStep(100, 0, 0), StepResult::KeyFrame);  // at 128, in the slot
    EXPECT_EQ(rig.coder->DiffStep(200, 0, 0), StepResult::Skipped);
    EXPECT_EQ(rig.coder->DiffStep(300, 0, 0), StepResult::Skipped);
    EXPECT_LT(rig.ctx->screen.newestFrameTimeMs.load(), 128);
    queue.open.Set();
  }
  rig.coder->StopCompressThread();
  EXPECT_EQ(rig.ctx->screen.newestFrameTimeMs.load(), 128);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(+items[1].head.timeMs, 128u);
}

void PaintNoise(plat::screen::SyntheticScreen& s, int w, int h, uint32_t seed) {
  std::vector<uint8_t> noise(static_cast<size_t>(w) * h * 4);
  screentest::Noise(noise.data(), noise.size(), seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, &noise[(static_cast<size_t>(y) * w + x) * 4], 4);
      s.SetPixel(x, y, v);
    }
}

TEST(ScreenCoder, NoFrameWhileTheQueueLacksRoomForTwoPictures) {
  Rig rig(64, 64, 32, true, 12000);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  std::vector<uint8_t> filler(4000, 0);
  ScreenItemHead fh{};
  fh.itemSize = static_cast<uint32_t>(filler.size());
  std::memcpy(filler.data(), &fh, sizeof fh);
  ASSERT_EQ(rig.ctx->screen.kScreen->Write(filler.data(), filler.size()), filler.size());
  rig.screen.SetPixel(1, 1, 0xFFFFFF);
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(64, 0, 0), StepResult::NoRoom);  // 8000 free < 2 x 64 x 64
  EXPECT_TRUE(g_errors.empty());
  rig.Items();
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(128, 0, 0), StepResult::Block);  // the change is still there
}

TEST(ScreenCoder, ARefusedBlockMakesTheNextPictureAKeyFrame) {
  // Room for the first (black) key frame, not for a block of noise.
  Rig rig(64, 64, 32, true, 12000);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  ASSERT_EQ(rig.Items().size(), 1u);
  PaintNoise(rig.screen, 64, 64, 7);
  rig.Grab();
  rig.coder->DiffStep(64, 0, 0);
  ASSERT_EQ(g_errors, std::vector<int>{ENCODER_SCREEN_OVERFLOW});
  EXPECT_TRUE(rig.Items().empty());
  // The file lacks that change.  With room again, the next pass writes a key
  // frame although the screen did not change since.
  rig.ctx->screen.kScreen = std::make_unique<CScreenStreamBuffer>(1 << 20);
  ASSERT_EQ(rig.ctx->screen.kScreen->InitInstance(), 1);
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(128, 0, 0), StepResult::KeyFrame);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(+items[0].head.itemFlags, 0x20);
  EXPECT_EQ(+items[0].head.timeMs, 128u);
  EXPECT_EQ(items[0].pixels, rig.Expected());
}

TEST(ScreenCoder, DrawingModeSquareUpdatesTheReference) {
  Rig rig(300, 300, 24);
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  rig.Items();
  rig.screen.FillRect(100, 100, 3, 2, 0x0000FF);
  // The square (40, 40)..(295, 295) in screen pixels; bottom row index 4.
  std::vector<uint8_t> square(256 * 256 * 3);
  ASSERT_TRUE(rig.grabber.Grab(40, 40, 256, 256, square.data(), 0));
  EXPECT_EQ(rig.coder->DrawStep(500, 40, 300 - 296, 256, 256, square.data()), StepResult::Block);
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 1u);
  const ScreenBlock& b = items[0].head.block;
  EXPECT_EQ(+b.left, 100);
  EXPECT_EQ(+b.right, 103);  // widened at 24 bits
  EXPECT_EQ(+b.top, 300 - 1 - 101);
  EXPECT_EQ(+b.bottom, 300 - 1 - 100);
  // The reference now holds the change: a normal pass finds nothing.
  rig.Grab();
  EXPECT_EQ(rig.coder->DiffStep(600, 0, 0), StepResult::NoChange);
}

TEST(ScreenCoder, CompressThreadCodesTheSlot) {
  Rig rig(64, 48, 32);
  rig.ctx->screen.frameRate = 30;
  ASSERT_TRUE(rig.coder->Init(true));
  rig.coder->StartCompressThread();
  rig.Grab();
  rig.coder->FirstKeyFrame(0, 0, 0);
  for (int i = 1; i <= 5; ++i) {
    rig.screen.SetPixel(i * 3, i, 0xFFFFFF);
    rig.Grab();
    rig.coder->DiffStep(i * 33, 0, 0);
  }
  rig.coder->StopCompressThread();
  auto items = rig.Items();
  ASSERT_EQ(items.size(), 6u);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(+items[i].head.timeMs, static_cast<uint32_t>(i * 33));
    EXPECT_EQ(+items[i].head.block.left, i * 3);
    EXPECT_EQ(items[i].pixels, std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0}));
  }
  EXPECT_EQ(rig.ctx->screen.newestFrameTimeMs.load(), 165);
}

}  // namespace
}  // namespace screen
