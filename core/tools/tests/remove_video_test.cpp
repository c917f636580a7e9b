#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

const ZQ_Header& HeaderOf(const std::string& bytes) {
  return *reinterpret_cast<const ZQ_Header*>(bytes.data());
}

TEST(RemoveVideo, CameraRecordsGoAndTheIndexFollows) {
  testsupport::TempDir dir;
  RecordingLayout cam;
  cam.keyFrames = 205;
  cam.cameraCode = zq::kCamera320;
  zqtest::MediaBuilder withCam = Recording(cam);
  withCam.Extend("<p/>", "c", "ph");
  const std::string src = dir.File("media.zq"), dst = dir.File("media_bak.zq");
  ASSERT_TRUE(withCam.WriteTo(src));
  ASSERT_EQ(removeVideo(src.c_str(), dst.c_str()), 1);
  const std::string out = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  EXPECT_EQ(verifyWholeZqFile(dst.c_str()), 1);
  EXPECT_EQ(zqVideoExists(dst.c_str()), 0);
  EXPECT_EQ(+(HeaderOf(out).extendSize), +(0u));
  // The source's records without the camera ones, in the same order.
  const std::string in = zqtest::ReadFileBytes(src);
  std::string expect;
  for (uint64_t pos = 4096; pos < HeaderOf(in).endOfData - 5;) {
    RecordHead r;
    std::memcpy(&r, in.data() + pos, sizeof r);
    if (r.tag != VIDEO && r.tag != VIDEX) expect += in.substr(pos, r.length);
    pos += r.length;
  }
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096, expect.size()), expect));
  EXPECT_EQ(+(HeaderOf(out).endOfData), +(4096 + expect.size() + 5));
  EXPECT_EQ(+(HeaderOf(out).indexCount), +(205));
  for (int i = 0; i < 200; ++i) EXPECT_EQ(HeaderOf(out).index[i].cameraFlags & 7, 0) << i;
}

TEST(RemoveVideo, FileWithoutCameraKeepsItsRecords) {
  testsupport::TempDir dir;
  const std::string src = dir.File("a.zq"), dst = dir.File("b.zq");
  zqtest::MediaBuilder b = Recording({});
  b.Extend("<p/>", "c", "ph");
  ASSERT_TRUE(b.WriteTo(src));
  ASSERT_EQ(removeVideo(src.c_str(), dst.c_str()), 1);
  const std::string in = zqtest::ReadFileBytes(src), out = zqtest::ReadFileBytes(dst);
  const uint64_t end = HeaderOf(in).endOfData;
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096), in.substr(4096, end - 4096)));
}

TEST(RemoveVideo, Failures) {
  testsupport::TempDir dir;
  const std::string src = dir.File("a.zq");
  EXPECT_EQ(removeVideo(src.c_str(), dir.File("b.zq").c_str()), 0);
  zqtest::MediaBuilder old = Recording({});
  old.header().version = 0x0700;
  ASSERT_TRUE(old.WriteTo(src));
  EXPECT_EQ(removeVideo(src.c_str(), dir.File("b.zq").c_str()), -1);
  ASSERT_TRUE(Recording({}).WriteTo(src));
  EXPECT_EQ(removeVideo(src.c_str(), dir.File("no/folder/b.zq").c_str()), 0);
}

TEST(MediaToolsMutation, DamagedFilesNeverCrashTheTools) {
  testsupport::TempDir dir;
  std::mt19937 rng(77);
  RecordingLayout cam;
  cam.cameraCode = zq::kCamera240;
  cam.keyFrames = 6;
  const std::string seed = Recording(cam).Build();
  const std::string good = dir.File("good.zq");
  for (int round = 0; round < 150; ++round) {
    std::string b = seed;
    for (int e = 0; e < 3; ++e) {
      size_t at = rng() % b.size();
      if (rng() % 3 == 0) {
        uint32_t v = static_cast<uint32_t>(rng());
        if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
      } else {
        b[at] = static_cast<char>(b[at] ^ (1 << (rng() % 8)));
      }
    }
    if (round % 10 == 0) b.resize(rng() % b.size());
    const std::string p = dir.Write("m.zq", b);
    int32_t r = removeVideo(p.c_str(), dir.File("out.zq").c_str());
    EXPECT_TRUE(r == 1 || r == 0 || r == -1);
    r = RebuildIndex(p.c_str());
    EXPECT_TRUE(r == 0 || r == 1);
    ASSERT_TRUE(zqtest::WriteFileBytes(good, seed));
    r = zqAppend(good.c_str(), p.c_str());
    EXPECT_TRUE(r == 0 || r == 1);
    if (r == 0) {
      EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(good), seed)) << round;
    }
  }
}

}  // namespace
