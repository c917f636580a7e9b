#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ext/morlet/morlet.h"
#include "ext/morlet/morlet_layouts.h"
#include "tests/support/media/media_builder.h"

namespace fs = std::filesystem;
using namespace morlet;

namespace {

class Downgrade : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("morlet-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    source = (dir / "lesson.qvm").string();
    target = (dir / "media.zq").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  int32_t WaitEnd() {
    for (int i = 0; i < 2000; ++i) {
      const int32_t t = GetConvertTime();
      if (t < 0) return t;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
  fs::path dir;
  std::string source, target;
};

TEST_F(Downgrade, RecordsKeptWholeHeaderAndIndexInTheEditionSevenLayout) {
  zqtest::RecordingLayout shape;
  shape.keyFrames = 4;
  const zqtest::MediaBuilder b = zqtest::Recording(shape);
  ASSERT_TRUE(b.WriteTo(source));
  const std::string in = zqtest::ReadFileBytes(source);
  ZQ_Header h8;
  std::memcpy(&h8, in.data(), sizeof h8);

  ASSERT_EQ(Q8DowngradeQ7(source.c_str(), target.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  EXPECT_FALSE(fs::exists(target + ".part"));
  const std::string out = zqtest::ReadFileBytes(target);
  ASSERT_GE(out.size(), sizeof(Q7Header));
  Q7Header h;
  std::memcpy(&h, out.data(), sizeof h);
  EXPECT_EQ(std::string(h.magic, 4), "QV7M");
  EXPECT_EQ(h.edition, 7);
  EXPECT_EQ(h.width, 64);
  EXPECT_EQ(h.height, 48);
  EXPECT_EQ(h.durationMs, h8.durationMs);
  EXPECT_EQ(h.indexCount, 4);
  // The records and the delimiter are the current edition's bytes, moved.
  const size_t records = h8.endOfData - zq::kHeaderSize;
  ASSERT_EQ(h.endOfData, sizeof(Q7Header) + records);
  EXPECT_EQ(out.compare(sizeof(Q7Header), records, in, zq::kHeaderSize, records), 0);
  ASSERT_EQ(out.size(), h.endOfData + 4 * sizeof(Q7IndexEntry)) << "nothing but the index after the records";
  for (int i = 0; i < 4; ++i) {
    Q7IndexEntry e;
    std::memcpy(&e, out.data() + h.endOfData + i * sizeof e, sizeof e);
    EXPECT_EQ(e.timeMs, b.index()[i].timeMs);
    EXPECT_EQ(e.offset, b.index()[i].offset - zq::kHeaderSize + sizeof(Q7Header));
    EXPECT_EQ(static_cast<uint8_t>(out[e.offset]), FRAME) << "entry " << i << " names no FRAME record";
  }
}

TEST_F(Downgrade, AStoppedJobAndAnUnreadableSourceLeaveNoFile) {
  zqtest::RecordingLayout shape;
  shape.keyFrames = 400;
  ASSERT_TRUE(zqtest::Recording(shape).WriteTo(source));
  ASSERT_EQ(Q8DowngradeQ7(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(StopConvert(), 1);
  EXPECT_LT(GetConvertTime(), 0);
  if (GetConvertTime() != kEnded) {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(fs::exists(target + ".part"));

  ASSERT_TRUE(zqtest::WriteFileBytes(source, "not a recording"));
  fs::remove(target);
  EXPECT_EQ(Q8DowngradeQ7(source.c_str(), target.c_str()), 0);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target + ".part"));
  EXPECT_EQ(Q8DowngradeQ7(nullptr, target.c_str()), 0);
}

}  // namespace
