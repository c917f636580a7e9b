// The cursor track: which samples become nodes, the picture pool, the
// picture conversion and the hold-back of a full queue.
#include "core/engine/cursor_track.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/writer/stream_buffer.h"

namespace {

using plat::screen::CursorImage;

CursorImage Shape(uint64_t serial, uint16_t w = 4, uint16_t h = 4, uint32_t argb = 0xFF102030) {
  CursorImage c;
  c.width = w;
  c.height = h;
  c.hotspotX = 1;
  c.hotspotY = 2;
  c.serial = serial;
  c.argb.assign(size_t{w} * h, argb);
  return c;
}

CursorImage At(CursorImage c, int32_t x, int32_t y) {
  c.x = x;
  c.y = y;
  return c;
}

std::vector<CursorNode> Drain(CStreamBuffer& q) {
  std::vector<CursorNode> out;
  uint8_t* p;
  while (size_t n = q.Peek(&p, sizeof(CursorNode))) {
    CursorNode node;
    std::memcpy(&node, p, sizeof node);
    out.push_back(node);
    q.Consume(p, n);
  }
  return out;
}

struct Track {
  CCursorStreamBuffer queue{streamcap::kCursor};
  CursorPicturePool pool;
  CursorTrack track{queue, pool, {100, 50, 499, 349}, nullptr};
  Track() { queue.InitInstance(); }
};

void ExpectNode(const CursorNode& n, int32_t t, int16_t x, int16_t y, int32_t pic, uint16_t index) {
  // Copies: the node's fields are packed, and gtest binds its arguments by
  // reference.
  EXPECT_EQ(+n.timeMs, t);
  EXPECT_EQ(+n.x, x);
  EXPECT_EQ(+n.y, y);
  EXPECT_EQ(+n.hasPicture, pic);
  EXPECT_EQ(+n.poolIndex, index);
}

TEST(CursorTrack, SamplesBecomeNodesAndShapesArePooledOnce) {
  Track t;
  const CursorImage arrow = Shape(7), beam = Shape(9, 2, 8);
  auto sample = [&](int32_t time, const CursorImage& c, int32_t x, int32_t y) {
    const CursorImage s = At(c, x, y);
    t.track.Sample(time, &s);
  };
  sample(0, arrow, 150, 60);     // first sample: always a picture
  sample(30, arrow, 150, 60);    // unchanged: nothing
  sample(60, arrow, 160, 70);    // moved
  sample(90, arrow, 600, 70);    // outside the area: hidden
  sample(120, arrow, 700, 70);   // still outside: nothing
  sample(150, arrow, 160, 70);   // back with the same shape: a picture again
  sample(180, beam, 160, 70);    // a new shape
  sample(210, arrow, 170, 80);   // an earlier shape: from the pool
  t.track.Sample(240, nullptr);  // cursor not readable: nothing

  const std::vector<CursorNode> n = Drain(t.queue);
  ASSERT_EQ(n.size(), 6u);
  ExpectNode(n[0], 0, 50, 10, 1, 1);
  ExpectNode(n[1], 60, 60, 20, 0, 0);
  ExpectNode(n[2], 90, 0, 0, 1, 0);
  ExpectNode(n[3], 150, 60, 20, 1, 1);
  ExpectNode(n[4], 180, 60, 20, 1, 2);
  ExpectNode(n[5], 210, 70, 30, 1, 1);
  EXPECT_EQ(t.pool.Count(), 3) << "hidden entry, arrow, beam";
  const CursorPicture* beamPic = t.pool.Get(2);
  ASSERT_NE(beamPic, nullptr);
  EXPECT_EQ(beamPic->picWidth, 2);
  EXPECT_EQ(beamPic->picHeight, 8);
  EXPECT_EQ(beamPic->hotspotX, 1);
  EXPECT_EQ(beamPic->hotspotY, 2);
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t size) {
  std::vector<uint8_t> out(size + 16);
  uLongf n = out.size();
  if (uncompress(out.data(), &n, z.data(), z.size()) != Z_OK) return {};
  out.resize(n);
  return out;
}

TEST(CursorTrack, TooLargeACursorIsRecordedAsTheDefaultPicture) {
  const auto pic = cursortrack::PictureOf(Shape(1, 300, 300));
  ASSERT_TRUE(pic.has_value());
  EXPECT_EQ(pic->picWidth, 32);
  EXPECT_EQ(pic->picHeight, 32);
  EXPECT_EQ(pic->hotspotX, 10);
  EXPECT_EQ(pic->hotspotY, 10);
  const std::vector<uint8_t> raw = Inflate(pic->data, 32 * 32 * 3);
  ASSERT_EQ(raw.size(), 32u * 32 * 3);
  // Transparent white around a drawn arrow whose tip is the hotspot.
  auto px = [&](int x, int yTop) { return &raw[static_cast<size_t>(31 - yTop) * 96 + x * 3]; };
  EXPECT_EQ(px(0, 0)[0], 255);
  EXPECT_EQ(px(0, 0)[2], 255);
  EXPECT_NE(px(10, 10)[2], 255) << "the tip is drawn";
}

TEST(CursorTrack, PictureConversionFollowsAlphaOrMask) {
  struct Case {
    const char* name;
    uint32_t c, m;
    uint8_t b, g, r;
  };
  const Case cases[] = {
      {"opaque colour kept", 0xFF102030, 0, 0x30, 0x20, 0x10},
      {"full red drawn as 247", 0xFFFF0000, 0, 0, 0, 247},
      {"half transparent is transparent", 0x7F102030, 0, 255, 255, 255},
      {"no alpha, masked out", 0x00000000, 0x00FFFFFF, 255, 255, 255},
      {"no alpha, drawn", 0x00102030, 0x00000000, 0x30, 0x20, 0x10},
      {"no alpha, red 255 never passes unchanged", 0x00FF0000, 0x00000000, 0, 0, 0xF7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 3-pixel row pads to 12 bytes; the case's pixel is repeated so that the
    // alpha rule sees only it.
    const uint32_t cs[3] = {c.c, c.c, c.c}, ms[3] = {c.m, c.m, c.m};
    const std::vector<uint8_t> out = cursortrack::ConvertTo24(cs, ms, 3, 1);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[6], c.b);
    EXPECT_EQ(out[7], c.g);
    EXPECT_EQ(out[8], c.r);
    EXPECT_EQ(out[9], 0) << "padding";
  }
}

TEST(CursorTrack, AFullQueueHoldsBackThePictureNodeAndFoldsLaterOnesIn) {
  CCursorStreamBuffer queue(3 * sizeof(CursorNode));
  queue.InitInstance();
  CursorPicturePool pool;
  CursorTrack track(queue, pool, {0, 0, 999, 999}, nullptr);
  // Every sample a new shape, so every node names a picture.
  int32_t t = 0;
  uint64_t serial = 0;
  while (!track.holding() && serial < 10) {
    const CursorImage s = At(Shape(++serial), 10, 10);
    track.Sample(t += 30, &s);
  }
  ASSERT_TRUE(track.holding());
  const uint16_t heldIndex = static_cast<uint16_t>(pool.Count() - 1);
  const CursorImage same = Shape(serial);
  const CursorImage moved1 = At(same, 20, 30);
  track.Sample(t += 30, &moved1);  // still full: folded into the held node
  EXPECT_TRUE(track.holding());
  const size_t before = Drain(queue).size();
  EXPECT_EQ(before, serial - 1);
  const CursorImage moved2 = At(same, 40, 50);
  track.Sample(t += 30, &moved2);  // room again: the held node goes in
  EXPECT_FALSE(track.holding());
  const std::vector<CursorNode> n = Drain(queue);
  ASSERT_EQ(n.size(), 1u);
  ExpectNode(n[0], t, 40, 50, 1, heldIndex);
}

}  // namespace
