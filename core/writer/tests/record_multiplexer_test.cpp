#include "core/writer/record_multiplexer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"
#include "core/writer/stream_items.h"
#include "core/writer/tests/memory_sink.h"
#include "temp_dir.h"

namespace {

// Rings, pools and a memory sink around one multiplexer's context.
struct MuxRig {
  MuxRig() {
    ctx.screen.bitsPerPixel = 32;
    ctx.screen.width = 64;
    ctx.screen.height = 48;
    ctx.camera.cameraSizeCode = zq::kCamera240;
    ctx.screen.kScreen = std::make_unique<CScreenStreamBuffer>(1 << 16);
    ctx.cursor.kCursor = std::make_unique<CCursorStreamBuffer>(streamcap::kCursor);
    ctx.camera.kVideo = std::make_unique<CRecordStreamBuffer>(1 << 16);
    ctx.screen.kScreen->InitInstance();
    ctx.cursor.kCursor->InitInstance();
    ctx.camera.kVideo->InitInstance();
    audio.InitInstance();
    ctx.writer.titlePool = std::make_unique<TitlePool>();
    ctx.cursor.cursorPictures = std::make_unique<CursorPicturePool>();
    for (int i = 1; i <= 3; ++i) {
      CursorPicture pic;
      pic.picWidth = pic.picHeight = static_cast<uint16_t>(8 * i);
      pic.data.assign(static_cast<size_t>(10 * i), static_cast<uint8_t>(i));
      ctx.cursor.cursorPictures->Add(pic);
    }
  }

  void PushScreen(int32_t t, uint8_t flags) {
    std::vector<uint8_t> item(sizeof(ScreenItemHead) + 16, 0x5A);
    ScreenItemHead h{};
    h.cursorX = 7;
    h.cursorY = 9;
    h.itemFlags = flags;
    h.itemSize = static_cast<uint32_t>(item.size());
    h.timeMs = static_cast<uint32_t>(t);
    h.block.bitsPerPixel = 32;
    if (flags & zq::kItemKeyFrame) {
      h.block.flags = zq::kBlockKeyFrame;
      h.block.right = 63;
      h.block.bottom = 47;
    }
    std::memcpy(item.data(), &h, sizeof h);
    ASSERT_TRUE(ctx.screen.kScreen->Write(item.data(), item.size()));
    ctx.screen.newestFrameTimeMs = std::max(ctx.screen.newestFrameTimeMs.load(), t);
  }
  void PushRecord(CStreamBuffer& ring, uint8_t tag, int32_t t, uint32_t payload) {
    std::vector<uint8_t> rec(9 + payload, 0x33);
    const RecordHead h{tag, static_cast<uint32_t>(rec.size()), static_cast<uint32_t>(t)};
    std::memcpy(rec.data(), &h, sizeof h);
    ASSERT_TRUE(ring.Write(rec.data(), rec.size()));
  }
  void PushCursor(int32_t t, int pool, int16_t x = 3, int16_t y = 4) {
    CursorNode n{t, x, y, pool >= 0 ? 1 : 0, static_cast<uint16_t>(pool >= 0 ? pool : 0)};
    ASSERT_TRUE(ctx.cursor.kCursor->Write(&n, sizeof n));
  }

  // Tokens: a<t> audio, k<t> key frame, f<t> difference frame, d<t> dropped
  // frame, p<t>:<pool> cursor with picture, c<t> cursor move, v<t> VIDEO,
  // x<t> VIDEX, run=<sound>[,<picture>] runs the multiplexer.
  void Script(RecordMultiplexer& mux, const std::string& script) {
    std::istringstream in(script);
    std::string tok;
    while (in >> tok) {
      if (tok.rfind("run=", 0) == 0) {
        int32_t sound = 0, picture = INT32_MAX;
        if (std::sscanf(tok.c_str() + 4, "%d,%d", &sound, &picture) < 1) FAIL() << tok;
        mux.Run(sound, picture);
        continue;
      }
      const int32_t t = std::atoi(tok.c_str() + 1);
      switch (tok[0]) {
        case 'a': PushRecord(audio, AUDIO, t, 20); break;
        case 'k': PushScreen(t, zq::kItemKeyFrame); break;
        case 'f': PushScreen(t, 0); break;
        case 'd': PushScreen(t, zq::kItemDrop); break;
        case 'p': PushCursor(t, std::atoi(tok.c_str() + tok.find(':') + 1)); break;
        case 'c': PushCursor(t, -1); break;
        case 'v': PushRecord(*ctx.camera.kVideo, VIDEO, t, 30); break;
        case 'x': PushRecord(*ctx.camera.kVideo, VIDEX, t, 30); break;
        default: FAIL() << "bad token " << tok;
      }
    }
  }

  MuxQueues Queues() { return {&audio, ctx.screen.kScreen.get(), ctx.cursor.kCursor.get(), ctx.camera.kVideo.get()}; }

  RecorderContext ctx;
  CRecordStreamBuffer audio{1 << 16};
  MemorySink sink;
};

class MuxTest : public ::testing::Test, public MuxRig {};

TEST(Multiplexer, OrderingRules) {
  struct Case {
    const char* name;
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"a screen item wins a tie with a cursor node",
       "a0 p0:1 k0 run=64", "K0 P0 A0"},
      {"a camera record wins only when strictly earlier",
       "a0 a64 k0 p0:1 v0 c30 x30 x40 c50 run=128", "K0 P0 V0 A0 C30 X30 X40 C50 A64"},
      {"items wait for the sound that reaches them",
       "a0 a64 k0 p0:1 f100 c90 run=128", "K0 P0 A0 A64"},
      {"a late item takes the last written time",
       "a0 a64 a128 k0 p0:1 run=128 f20 v30 c40 run=192", "K0 P0 A0 A64 F128 C128 V128 A128"},
      {"a key frame queued at the file's end keeps its own time",
       "a0 a64 a128 a192 k0 p0:1 c100 run=192 k128 run=256",
       "K0 P0 A0 A64 C100 A128 K128 P128 A192"},
      // Later records are in the file already: it goes in at the file's
      // end, and the sound and what follows it go on.
      {"a key frame older than the file's end goes in at the file's end",
       "a0 a64 a128 a192 k0 p0:1 c100 run=192 k64 c150 run=256 run=320",
       "K0 P0 A0 A64 C100 A128 K192 P192 C192 A192"},
      {"camera deltas wait for a key picture after a key frame",
       "a0 a64 k0 p0:1 x10 v20 x30 k64 x70 v80 run=128", "K0 P0 A0 V20 X30 K64 P64 A64"},
      {"the cursor picture follows every key frame but the first",
       "a0 a64 a128 a192 k0 p0:1 c30 p40:2 k64 p70:1 p80:2 p90:3 run=256",
       "K0 P0 A0 C30 P40 K64 P64 A64 P70 R80 P90 A128 A192"},
      {"dropped screen items are not written",
       "a0 a64 k0 p0:1 d10 f20 run=128", "K0 P0 A0 F20 A64"},
      {"the picture limit holds back pictures, cursor and camera",
       "a0 a64 a128 k0 p0:1 f10 c20 x30 f100 c110 run=192,64", "K0 P0 A0 F10 C20 A64 A128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MuxRig rig;
    RecordMultiplexer mux(rig.ctx, rig.Queues(), rig.sink);
    rig.Script(mux, c.script);
    EXPECT_EQ(rig.sink.Describe(), c.expected);
  }
}

TEST_F(MuxTest, KeyFrameGetsIndexEntryAndPieceSwitch) {
  ctx.writer.outputOffset = 5000;
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 k0 p0:1 c10 x20 v30 k64 run=128");
  ASSERT_EQ(sink.index.size(), 2u);
  ASSERT_EQ(sink.switches, (std::vector<uint32_t>{0, 64}));
  const auto recs = sink.Records();
  for (int i = 0; i < 2; ++i) {
    const zqIndex& e = sink.index[i];
    // Each entry points at its FRAME record in the target.
    auto it = std::find_if(recs.begin(), recs.end(),
                           [&](const ParsedRecord& r) { return r.tag == FRAME && r.time == int32_t(e.timeMs); });
    ASSERT_NE(it, recs.end());
    EXPECT_EQ(+e.offset, 5000 + it->offset);
    EXPECT_EQ(+e.cameraFlags, zq::kCamera240);
    EXPECT_EQ(+e.bitsPerPixel, 32);
    EXPECT_EQ(+e.width, 64);
    EXPECT_EQ(+e.height, 48);
    EXPECT_EQ(+e.cursorX, 7);
    EXPECT_EQ(+e.cursorY, 9);
  }
  EXPECT_EQ(ctx.writer.outputOffset, 5000 + sink.bytes.size());
  EXPECT_EQ(sink.attributes, zq::kCamera240);  // from the one written VIDEO
  // The FRAME record is the item without its 4-byte prefix.
  EXPECT_EQ(recs[0].length, sizeof(ScreenItemHead) + 16 - 4);
}

// A key frame queued behind records already in the file goes in at the
// file's end, its index entry naming the time it carries; the sound goes on
// behind it (holding it back stopped the sound for good).
TEST_F(MuxTest, LateKeyFrameGoesInAtTheFilesEndAndTheSoundGoesOn) {
  ctx.writer.outputOffset = 5000;
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 a128 a192 a256 k0 p0:1 run=128");
  EXPECT_FALSE(mux.Run(192).keyFrameRetimed);
  Script(mux, "k64");
  EXPECT_TRUE(mux.Run(320).keyFrameRetimed);
  EXPECT_EQ(sink.Describe(), "K0 P0 A0 A64 A128 K192 P192 A192 A256");
  ASSERT_EQ(sink.index.size(), 2u);
  const auto recs = sink.Records();
  auto key = std::find_if(recs.begin(), recs.end(), [&](const ParsedRecord& r) {
    return r.tag == FRAME && 5000 + r.offset == sink.index[1].offset;
  });
  ASSERT_NE(key, recs.end());
  EXPECT_EQ(key->time, int32_t(sink.index[1].timeMs));
  for (size_t i = 1; i < recs.size(); ++i) EXPECT_GE(recs[i].time, recs[i - 1].time) << i;
}

TEST_F(MuxTest, PieceSwitchesKeepEachKeyFrameAtTheStartOfItsPiece) {
  const char* script = "a0 a64 a128 a192 a256 k0 p0:1 c10 k64 c70 k128 f150 k192 p200:2 k256 run=320";
  MuxRig plain;
  RecordMultiplexer plainMux(plain.ctx, plain.Queues(), plain.sink);
  plain.Script(plainMux, script);

  // 1 starts a piece; -1 (a failed switch) keeps the key frame where it is.
  sink.switchResults = {0, 1, -1, 1, 0};
  ctx.writer.outputOffset = zq::kHeaderSize;
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, script);
  EXPECT_EQ(sink.Describe(), plain.sink.Describe());
  EXPECT_EQ(sink.bytes, plain.sink.bytes);
  ASSERT_EQ(sink.pieces.size(), 3u);
  EXPECT_EQ(sink.pieces[0].index.size(), 1u);
  EXPECT_EQ(sink.pieces[1].index.size(), 2u);  // 64, and 128 after the failed switch
  EXPECT_EQ(sink.pieces[2].index.size(), 2u);
  for (size_t p = 0; p < sink.pieces.size(); ++p) {
    SCOPED_TRACE(p);
    const size_t start = sink.pieces[p].start;
    const size_t end = p + 1 < sink.pieces.size() ? sink.pieces[p + 1].start : sink.bytes.size();
    ASSERT_LT(start, sink.bytes.size());
    // A piece starts with its key frame, and its entries name key frames in it.
    EXPECT_EQ(sink.bytes[start], FRAME);
    EXPECT_EQ(sink.pieces[p].index.front().offset, zq::kHeaderSize + start);
    for (const zqIndex& e : sink.pieces[p].index) {
      const size_t at = e.offset - zq::kHeaderSize;
      ASSERT_GE(at, start);
      ASSERT_LT(at, end);
      EXPECT_EQ(sink.bytes[at], FRAME);
      EXPECT_TRUE(sink.bytes[at + 12] & zq::kBlockKeyFrame);
      uint32_t time;
      std::memcpy(&time, &sink.bytes[at + 5], 4);
      EXPECT_EQ(time, e.timeMs);
    }
  }
  EXPECT_EQ(ctx.writer.outputOffset, zq::kHeaderSize + sink.bytes.size());
}

TEST_F(MuxTest, CursorPictureAfterKeyFrameCarriesLastPositionInSlotZero) {
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 k0 p0:1 p10:2 c20 k64 run=128");
  auto recs = sink.Records();
  ASSERT_EQ(sink.Describe(), "K0 P0 A0 P10 C20 K64 P64 A64");
  const ParsedRecord& resend = recs[6];
  CursorPicInfo info;
  std::memcpy(&info, &sink.bytes[resend.offset + 9], sizeof info);
  EXPECT_EQ(+info.slot, 0);
  EXPECT_EQ(+info.picWidth, 16);  // pool entry 2, the last picture
  EXPECT_EQ(+info.x, 3);
  EXPECT_EQ(+info.y, 4);
  EXPECT_EQ(resend.length, zq::kCursorPicFullLength + 20);
  // The second picture took slot 1 before the key frame.
  std::memcpy(&info, &sink.bytes[recs[3].offset + 9], sizeof info);
  EXPECT_EQ(+info.slot, 1);
}

TEST_F(MuxTest, ItemQueuedWhileTheSoundIsWrittenNeverGoesBackInTime) {
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 a128 k0 p0:1 run=0");
  // The screen thread queues an old difference frame while the loop writes
  // the sound of 64.
  int audioSeen = 0;
  sink.onAudio = [&] {
    if (++audioSeen == 2) PushScreen(30, 0);
  };
  mux.Run(192);
  EXPECT_EQ(sink.Describe(), "K0 P0 A0 A64 F64 A128");
}

TEST_F(MuxTest, TitlesOfAFrameGoToTheIndexPointsFileOnOneLineEach) {
  testsupport::TempDir dir;
  ctx.writer.inteIndexPath = dir.Write("inteIndex.txt", "ver=1.0\nlastFinalPos=0\n");
  ctx.writer.titlePool->Add(0, u"First");
  ctx.writer.titlePool->Add(64, u"Two\r\nlines");
  ctx.writer.titlePool->Add(64, u"Caf\u00e9");
  ctx.writer.titlePool->Add(500, u"Later");
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 a128 k0 p0:1 f64 run=192");
  EXPECT_EQ(dir.Read("inteIndex.txt"),
            "ver=1.0\nlastFinalPos=0\n0,First\n64,Two  lines\n64,Caf\xc3\xa9\n");
  EXPECT_EQ(ctx.writer.titlePool->Count(), 1u);
}

TEST_F(MuxTest, TitleOfAMovedFrameMovesWithIt) {
  testsupport::TempDir dir;
  ctx.writer.inteIndexPath = dir.Write("inteIndex.txt", "");
  RecordMultiplexer mux(ctx, Queues(), sink);
  Script(mux, "a0 a64 a128 k0 p0:1 run=128");
  ctx.writer.titlePool->Add(20, u"Late window");
  Script(mux, "f20 run=192");
  EXPECT_EQ(sink.Describe(), "K0 P0 A0 A64 F128 A128");
  EXPECT_EQ(dir.Read("inteIndex.txt"), "128,Late window\n");
}

TEST(Multiplexer, FrameIntervalFollowsTheScreenLag) {
  struct Case {
    const char* name;
    int32_t ats;
    int32_t interval;
    int32_t oldestScreen;
    int32_t newest;
    int32_t expectInterval;
    bool lag;
  };
  // frameRate 10: the normal interval is 100 ms.
  const Case cases[] = {
      {"screen lag slows the grab", 3840, 100, 0, 4000, 140, true},
      {"and so does a file far behind", 0, 100, 0, 4000, 180, true},  // +40 at start and end
      {"slow enough already", 3840, 500, 0, 4000, 500, true},
      {"no lag speeds it up again", 3840, 300, 3900, 4000, 280, false},
      {"at the normal rate it stays", 3840, 100, 3900, 4000, 100, false},
      {"between 1500 and 3000 it holds", 3840, 300, 2000, 4000, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MuxRig rig;
    rig.ctx.screen.frameRate = 10;
    rig.ctx.screen.frameInterval = c.interval;
    rig.ctx.writer.startTimeMs = static_cast<uint32_t>(c.ats);
    RecordMultiplexer mux(rig.ctx, rig.Queues(), rig.sink);
    rig.PushRecord(rig.audio, AUDIO, c.ats, 20);
    rig.PushScreen(c.oldestScreen, 0);
    rig.ctx.screen.newestFrameTimeMs = c.newest;
    const MuxResult r = mux.Run(c.ats + 64, -1);
    EXPECT_EQ(r.lag, c.lag);
    EXPECT_EQ(rig.ctx.screen.frameInterval.load(), c.expectInterval);
  }
}

// The screen thread queues while the multiplexer rewrites the items it took
// in place (each becomes a FRAME record; late key frames get the file's end
// time): the ring's own lock is all that keeps the two apart.  Every record
// must arrive whole and in order; build.sh tsan runs this under
// ThreadSanitizer.
TEST(Multiplexer, ScreenQueuedWhileItemsAreRewrittenInPlace) {
  constexpr uint32_t kItems = 20000;
  constexpr uint32_t kPayload = 40;
  MuxRig rig;
  rig.ctx.screen.kScreen = std::make_unique<CScreenStreamBuffer>(4096);  // wraps every few dozen items
  ASSERT_EQ(rig.ctx.screen.kScreen->InitInstance(), 1);
  CStreamBuffer& queue = *rig.ctx.screen.kScreen;
  RecordMultiplexer mux(rig.ctx, rig.Queues(), rig.sink);
  std::atomic<bool> done{false};
  std::thread screen([&] {
    std::vector<uint8_t> item(sizeof(ScreenItemHead) + kPayload);
    for (uint32_t i = 0; i < kItems; ++i) {
      const bool key = i % 50 == 0;
      ScreenItemHead h{};
      h.itemFlags = key ? zq::kItemKeyFrame : 0;
      h.itemSize = static_cast<uint32_t>(item.size());
      // A key frame stamped 192 ms back arrives after later records.
      h.timeMs = 64 * i - (key && i >= 3 ? 192 : 0);
      h.block.bitsPerPixel = 32;
      std::memcpy(item.data(), &h, sizeof h);
      std::memcpy(item.data() + sizeof h, &i, 4);
      for (uint32_t k = 4; k < kPayload; ++k) item[sizeof h + k] = static_cast<uint8_t>(i + k);
      while (queue.Write(item.data(), item.size()) == 0) std::this_thread::yield();
      rig.ctx.screen.newestFrameTimeMs.store(static_cast<int32_t>(64 * i), std::memory_order_release);
    }
    done = true;
  });
  // The sound runs ahead; what is written stops at the newest picture, as
  // in a recording.
  int32_t t = 0;
  while (!done.load()) {
    if (rig.audio.StoredBytes() < (1 << 14)) {
      rig.PushRecord(rig.audio, AUDIO, t, 8);
      t += 64;
    }
    mux.Run(std::min(t, rig.ctx.screen.newestFrameTimeMs.load(std::memory_order_acquire) + 64));
  }
  screen.join();
  const int32_t end = static_cast<int32_t>(kItems) * 64 + 128;
  for (; t <= end; t += 64) rig.PushRecord(rig.audio, AUDIO, t, 8);
  mux.Run(end);

  uint32_t frames = 0, bad = 0;
  int32_t last = INT32_MIN;
  for (const ParsedRecord& r : rig.sink.Records()) {
    bad += r.time < last;
    last = r.time;
    if (r.tag != FRAME) continue;
    const uint8_t* payload = &rig.sink.bytes[r.offset + r.length - kPayload];
    uint32_t seq;
    std::memcpy(&seq, payload, 4);
    bad += seq != frames || r.length != sizeof(ScreenItemHead) + kPayload - zq::kScreenItemPrefix;
    for (uint32_t k = 4; k < kPayload; ++k) bad += payload[k] != static_cast<uint8_t>(seq + k);
    ++frames;
  }
  EXPECT_EQ(frames, kItems);
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(queue.StoredBytes(), 0u);
}

}  // namespace
