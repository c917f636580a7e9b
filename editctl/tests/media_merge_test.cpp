// The append's merged header: fields of both inputs and the lock.
#include <gtest/gtest.h>

#include <cstring>

#include "core/format/media_exports.h"
#include "editctl/media_merge.h"
#include "media_builder.h"

namespace {

zq::HeaderAndIndex Loaded(const zqtest::MediaBuilder& b) {
  zq::HeaderAndIndex h;
  const std::string bytes = b.Build();
  std::memcpy(&h.header, bytes.data(), sizeof h.header);
  h.entries = b.index();
  return h;
}

TEST(Append, MergedHeaderFields) {
  struct Case {
    uint16_t attrA, attrB, levelA, levelB;
    uint16_t wantAttr, wantLevel, wantKbps, wantCamW;
  } cases[] = {
      {0, 4, 0, 0, 4, 0, 320, 320},                  // no camera and 320 x 240
      {1, 2, 0, 0, 3, 0, 192, 240},                  // codes 1 and 2 merge to 3
      {0x80 | 0x10, 0x80, 9, 9, 0x90, 9, 96, 160},   // optimised in both
      {0x80 | 0x40, 0x2000, 9, 0, 0x40, 0, 96, 160}, // optimised in one; other bits dropped
  };
  for (const Case& k : cases) {
    zqtest::MediaBuilder a = zqtest::Recording({}), b = zqtest::Recording({});
    a.header().attributes = k.attrA;
    b.header().attributes = k.attrB;
    a.header().optimizeLevel = k.levelA;
    b.header().optimizeLevel = k.levelB;
    b.header().width = 100;
    b.header().version = 0x0801;
    const zq::HeaderAndIndex m = editctl::MergeMediaHeaders(Loaded(a), Loaded(b), 1000);
    EXPECT_EQ(m.header.attributes, k.wantAttr);
    EXPECT_EQ(m.header.optimizeLevel, k.wantLevel);
    EXPECT_EQ(m.header.codec.cameraKbps, k.wantKbps);
    EXPECT_EQ(m.header.codec.cameraWidth, k.wantCamW);
    EXPECT_EQ(m.header.width, 100);
    EXPECT_EQ(m.header.version, 0x0801);
    EXPECT_EQ(+m.header.durationMs, 768u);
    EXPECT_TRUE(zq::IsUnlocked(m.header));
    ASSERT_EQ(m.count(), 6);
    EXPECT_EQ(m.entries[3].timeMs, 384u);
    EXPECT_EQ(m.entries[3].offset, b.index()[0].offset + 1000);
  }
  // Either input locked: the output is locked under its password.
  for (int lockedSide = 0; lockedSide < 2; ++lockedSide) {
    zq::HeaderAndIndex a = Loaded(zqtest::Recording({})), b = Loaded(zqtest::Recording({}));
    ZQ_Header& locked = lockedSide == 0 ? a.header : b.header;
    locked.lockWord = zq::LockedWord(locked.durationMs, "secret");
    const zq::HeaderAndIndex m = editctl::MergeMediaHeaders(a, b, 0);
    EXPECT_EQ(m.header.lockWord, zq::LockedWord(m.header.durationMs, "secret")) << lockedSide;
  }
}

}  // namespace
