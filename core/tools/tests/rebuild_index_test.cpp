#include <gtest/gtest.h>

#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

TEST(RebuildIndex, IntactFileIsUnchanged) {
  testsupport::TempDir dir;
  RecordingLayout s;
  s.keyFrames = 204;
  zqtest::MediaBuilder b = Recording(s);
  b.Extend("<p/>", "c", "ph", std::string("0\n"));
  const std::string media = dir.File("m.zq");
  ASSERT_TRUE(b.WriteTo(media));
  const std::string before = zqtest::ReadFileBytes(media);
  ASSERT_EQ(RebuildIndex(media.c_str()), 1);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
}

TEST(RebuildIndex, WrongEntriesAreReplacedFromTheScan) {
  testsupport::TempDir dir;
  RecordingLayout s;
  s.keyFrames = 203;
  s.cameraCode = zq::kCamera160;
  const zqtest::MediaBuilder good = Recording(s);
  const std::string expect = good.Build();
  zqtest::MediaBuilder bad = good;
  bad.index()[0].offset += 9;         // not at a record
  bad.index()[5].offset = bad.index()[3].offset;  // goes backwards
  bad.index()[7].timeMs = 1;          // time goes backwards
  bad.index()[201].offset = 0;        // overflow entry
  const std::string media = dir.File("m.zq");
  ASSERT_TRUE(bad.WriteTo(media));
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 0);
  ASSERT_EQ(RebuildIndex(media.c_str()), 1);
  EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const std::string after = zqtest::ReadFileBytes(media);
  ASSERT_EQ(after.size(), expect.size());
  // Replaced entries take time, offset and size from the scan, the cursor
  // from the last CURSOR record and the camera bits from the first entry.
  const auto* h = reinterpret_cast<const ZQ_Header*>(after.data());
  const zqIndex* overflow = reinterpret_cast<const zqIndex*>(after.data() + h->endOfData);
  for (int i = 0; i < 203; ++i) {
    const zqIndex& e = i < 200 ? h->index[i] : overflow[i - 200];
    const zqIndex& g = good.index()[i];
    EXPECT_EQ(+(e.timeMs), +(g.timeMs)) << i;
    EXPECT_EQ(+(e.offset), +(g.offset)) << i;
    EXPECT_EQ(e.width, g.width) << i;
    EXPECT_EQ(e.cameraFlags, g.cameraFlags) << i;
  }
  EXPECT_EQ(+(h->index[5].cursorX), +(576 % 60)) << "cursor of the CURSOR record before key frame 6";
  EXPECT_EQ(+(h->index[5].cursorY), +(5));
  EXPECT_TRUE(zqtest::SameBytes(after.substr(4096, h->endOfData - 4096), expect.substr(4096, h->endOfData - 4096)));
}

TEST(RebuildIndex, CountBeyondTheKeyFramesFoundStaysInBounds) {
  testsupport::TempDir dir;
  zqtest::MediaBuilder b = Recording({});
  // Two more entries than key frames, pointing nowhere.
  zqIndex ghost = b.index().back();
  ghost.offset = 5;
  b.index().push_back(ghost);
  b.index().push_back(ghost);
  const std::string media = dir.File("m.zq");
  ASSERT_TRUE(b.WriteTo(media));
  ASSERT_EQ(RebuildIndex(media.c_str()), 1);
  const std::string after = zqtest::ReadFileBytes(media);
  const auto* h = reinterpret_cast<const ZQ_Header*>(after.data());
  EXPECT_EQ(+(h->indexCount), +(5));
  EXPECT_EQ(+(h->index[0].offset), +(4096u));
  EXPECT_EQ(+(h->index[4].offset), +(5u)) << "no key frame to take it from: left as it was";
}

TEST(RebuildIndex, MissingOrBadFile) {
  testsupport::TempDir dir;
  EXPECT_EQ(RebuildIndex(dir.File("none.zq").c_str()), 0);
  std::string b = Recording({}).Build();
  reinterpret_cast<ZQ_Header*>(b.data())->indexCount = 1 << 30;
  EXPECT_EQ(RebuildIndex(dir.Write("bad.zq", b).c_str()), 0);
}

}  // namespace
