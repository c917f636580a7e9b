#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "child_process.h"
#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::Recording;
using zqtest::RecordingSpec;

namespace {

const ZQ_Header& HeaderOf(const std::string& bytes) {
  return *reinterpret_cast<const ZQ_Header*>(bytes.data());
}

TEST(MediaAppend, HundredAndHundredFiftyGiveTwoHundredFifty) {
  testsupport::TempDir dir;
  RecordingSpec a;
  a.keyFrames = 100;
  RecordingSpec b;
  b.keyFrames = 150;
  b.startMs = 100 * 128;
  b.cameraCode = zq::kCamera240;
  zqtest::MediaBuilder first = Recording(a);
  first.header().optimizeLevel = 3;
  first.Extend("<p/>", "c", "ph");
  zqtest::MediaBuilder second = Recording(b);
  second.header().optimizeLevel = 6;
  second.header().width = 80;
  const std::string dst = dir.File("a.zq"), src = dir.File("b.zq");
  ASSERT_TRUE(first.WriteTo(dst));
  ASSERT_TRUE(second.WriteTo(src));
  ASSERT_EQ(ECT(dst.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  const std::string before = zqtest::ReadFileBytes(dst), srcBytes = zqtest::ReadFileBytes(src);

  EXPECT_EQ(IsAppendFinish(), 0);
  ASSERT_EQ(zqAppend(dst.c_str(), src.c_str()), 1);
  EXPECT_EQ(IsAppendFinish(), 1);

  const std::string out = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  const ZQ_Header& h = HeaderOf(out);
  EXPECT_EQ(+(h.indexCount), +(250));
  EXPECT_EQ(+(out.size() - h.endOfData), +(50u * 20)) << "50 entries after the data, no embedded data";
  EXPECT_EQ(+(h.durationMs), +(250u * 128));
  EXPECT_EQ(h.width, 80);
  EXPECT_EQ(h.optimizeLevel, 2);
  EXPECT_EQ(h.attributes & 7, 2);
  EXPECT_EQ(h.codec.cameraKbps, 192);
  EXPECT_EQ(h.codec.cameraWidth, 240);
  EXPECT_EQ(+(h.extendSize), +(0u));
  EXPECT_EQ(verifyWholeZqFile(dst.c_str()), 1);
  EXPECT_EQ(GetECTState(dst.c_str()), 1) << "the lock moves with the duration";
  EXPECT_EQ(UnECT(dst.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  // The source's records follow the destination's, moved over its delimiter.
  const uint64_t dstRecords = HeaderOf(before).endOfData - 5 - 4096;
  const uint64_t srcRecords = HeaderOf(srcBytes).endOfData - 4096;
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096, dstRecords), before.substr(4096, dstRecords)));
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096 + dstRecords, srcRecords), srcBytes.substr(4096, srcRecords)));
  int32_t w, hh;
  EXPECT_EQ(GetKeyframeDim(dst.c_str(), 249 * 128, &w, &hh), 1);
  EXPECT_EQ(w, 64) << "entries keep their own picture size";
}

TEST(MediaAppend, MissingFileOrBadSourceLeavesTheDestination) {
  testsupport::TempDir dir;
  const std::string dst = dir.File("a.zq");
  ASSERT_TRUE(Recording({}).WriteTo(dst));
  const std::string before = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqAppend(dst.c_str(), dir.File("none.zq").c_str()), 0);
  EXPECT_EQ(IsAppendFinish(), 0);
  EXPECT_EQ(zqAppend(dir.File("none.zq").c_str(), dst.c_str()), 0);
  EXPECT_EQ(zqAppend(dst.c_str(), dst.c_str()), 0) << "a file is not appended to itself";
  zqtest::MediaBuilder bad = Recording({});
  bad.index()[1].offset = 0x7FFFFFF0;
  const std::string src = dir.File("bad.zq");
  ASSERT_TRUE(bad.WriteTo(src));
  EXPECT_EQ(zqAppend(dst.c_str(), src.c_str()), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(dst), before));
}

// Appends with the file size limited so that the copy fails part-way.
TEST_CHILD(AppendUnderSizeLimit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{static_cast<rlim_t>(std::stoull(args.at(2))), RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &lim);
  return zqAppend(args.at(0).c_str(), args.at(1).c_str()) == 0 ? 0 : 1;
}

TEST(MediaAppend, FailedCopyRestoresTheDestination) {
  testsupport::TempDir dir;
  RecordingSpec a;
  a.keyFrames = 210;
  zqtest::MediaBuilder first = Recording(a);
  first.Extend("<project/>", "cursor", "photo", std::string("0\n"));
  RecordingSpec b;
  b.keyFrames = 400;
  b.startMs = 210 * 128;
  const std::string dst = dir.File("a.zq"), src = dir.File("b.zq");
  ASSERT_TRUE(first.WriteTo(dst));
  ASSERT_TRUE(Recording(b).WriteTo(src));
  const std::string before = zqtest::ReadFileBytes(dst);
  const std::string limit = std::to_string(before.size() + 20000);
  ASSERT_EQ(testsupport::RunChild("AppendUnderSizeLimit", {dst, src, limit}), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(dst), before));
  EXPECT_EQ(verifyWholeZqFile(dst.c_str()), 1);
}

}  // namespace
