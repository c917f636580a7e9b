#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "ext/morlet/morlet.h"
#include "ext/morlet/morlet_layouts.h"
#include "tests/support/media/media_builder.h"

namespace fs = std::filesystem;
using namespace morlet;

namespace {

template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// The records of a current-edition recording, without the cursor pictures
// (the editions before 7 kept none) and, for edition 5, with 7-byte heads.
struct OldRecords {
  std::string records;
  std::vector<uint32_t> keyOffsets;  // from the first record
};

OldRecords Reheaded(const std::string& q8, const ZQ_Header& h, const std::vector<zqIndex>& index, bool shortHeads) {
  OldRecords out;
  size_t at = zq::kHeaderSize;
  size_t k = 0;
  while (at < h.endOfData - zq::kEofDelimiterSize) {
    RecordHead head;
    std::memcpy(&head, q8.data() + at, sizeof head);
    const std::string payload = q8.substr(at + sizeof head, head.length - sizeof head);
    if (k < index.size() && index[k].offset == at) {
      out.keyOffsets.push_back(static_cast<uint32_t>(out.records.size()));
      ++k;
    }
    if (head.tag != CURSOR_PIC) {
      if (shortHeads)
        out.records += Bytes(Q5RecordHead{head.tag, static_cast<uint16_t>(payload.size()), head.timeMs}) + payload;
      else
        out.records += Bytes(head) + payload;
    }
    at += head.length;
  }
  out.records.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  return out;
}

class Upgrade : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("morlet-up-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    current = (dir / "lesson.qvm").string();
    old = (dir / "media.zq").string();
    target = (dir / "media.qvm").string();
    zqtest::RecordingLayout shape;
    shape.keyFrames = 5;
    built = zqtest::Recording(shape);
    ASSERT_TRUE(built.WriteTo(current));
    q8 = zqtest::ReadFileBytes(current);
    std::memcpy(&h8, q8.data(), sizeof h8);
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
  // The upgraded file verifies and keeps the recording's key pictures.
  void ExpectCurrentWithKeys() {
    EXPECT_FALSE(fs::exists(target + ".part"));
    ASSERT_EQ(verifyWholeZqFile(target.c_str()), 1) << zqtest::FirstBrokenRule(zqtest::ReadFileBytes(target));
    zq::StdFile f(target.c_str(), "rb");
    zq::HeaderAndIndex hi;
    ASSERT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), hi));
    EXPECT_EQ(hi.header.version, zq::kVersion);
    EXPECT_EQ(hi.header.width, 64);
    EXPECT_EQ(hi.header.height, 48);
    EXPECT_EQ(hi.header.durationMs, h8.durationMs);
    ASSERT_EQ(hi.count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hi.entries[i].timeMs, built.index()[i].timeMs) << i;
  }
  fs::path dir;
  std::string current, old, target, q8;
  ZQ_Header h8{};
  zqtest::MediaBuilder built{1, 1};
};

TEST_F(Upgrade, EditionSevenComesBackAsTheRecordingItWas) {
  ASSERT_EQ(Q8DowngradeQ7(current.c_str(), old.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  EXPECT_EQ(GetZqLength(old.c_str()), static_cast<int32_t>(h8.durationMs));
  ASSERT_EQ(Q7Upgrade(old.c_str(), target.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  ExpectCurrentWithKeys();
  // The records are the recording's own, in place.
  const std::string out = zqtest::ReadFileBytes(target);
  const size_t records = h8.endOfData - zq::kHeaderSize;
  EXPECT_EQ(out.compare(zq::kHeaderSize, records, q8, zq::kHeaderSize, records), 0);
  const uint64_t endOfData = h8.endOfData;  // a copy: the packed field is not 8-byte aligned
  EXPECT_EQ(out.size(), endOfData) << "nothing behind the records: the project is embedded later";
}

TEST_F(Upgrade, EditionSixGainsTheStandardCursorAtEveryKeyPicture) {
  const OldRecords r = Reheaded(q8, h8, built.index(), false);
  Q6Header h{};
  std::memcpy(h.magic, kQ6Magic, 4);
  h.edition = 6;
  h.bitsPerPixel = h8.bitsPerPixel;
  h.width = h8.width;
  h.height = h8.height;
  h.durationMs = h8.durationMs;
  h.endOfData = static_cast<uint32_t>(sizeof h + r.records.size());
  h.indexCount = static_cast<int32_t>(r.keyOffsets.size());
  std::string file = Bytes(h) + r.records;
  for (size_t i = 0; i < r.keyOffsets.size(); ++i)
    file += Bytes(Q6IndexEntry{built.index()[i].timeMs, static_cast<uint32_t>(sizeof h + r.keyOffsets[i])});
  ASSERT_TRUE(zqtest::WriteFileBytes(old, file));
  ASSERT_EQ(B6Upgrade(old.c_str(), target.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  ExpectCurrentWithKeys();
}

TEST_F(Upgrade, EditionFiveWidensItsHeadsAndFindsItsKeyPictures) {
  const OldRecords r = Reheaded(q8, h8, built.index(), true);
  const Q5Header h{{'Q', 'V', '5', 'M'}, 5, h8.width, h8.height, h8.bitsPerPixel, h8.durationMs};
  ASSERT_TRUE(zqtest::WriteFileBytes(old, Bytes(h) + r.records));
  int32_t w = 0, hh = 0;
  EXPECT_EQ(GetB5FileHeaderDim(old.c_str(), &w, &hh), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(hh, 48);
  ASSERT_EQ(B5Upgrade(old.c_str(), target.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  ExpectCurrentWithKeys();
}

TEST_F(Upgrade, WrongEditionsAndDamageLeaveNoFile) {
  ASSERT_EQ(Q8DowngradeQ7(current.c_str(), old.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  EXPECT_EQ(B6Upgrade(old.c_str(), target.c_str()), 0) << "an edition-7 file is no edition-6 one";
  EXPECT_EQ(B5Upgrade(current.c_str(), target.c_str()), 0);
  EXPECT_EQ(GetZqLength(current.c_str()), -1);
  EXPECT_EQ(GetB5FileHeaderDim(old.c_str(), nullptr, nullptr), 0);
  // Cut inside its records: the conversion starts, then fails.
  std::string bytes = zqtest::ReadFileBytes(old);
  Q7Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  bytes[h.endOfData - zq::kEofDelimiterSize] = 0x42;  // the delimiter is gone
  ASSERT_TRUE(zqtest::WriteFileBytes(old, bytes));
  ASSERT_EQ(Q7Upgrade(old.c_str(), target.c_str()), 1);
  EXPECT_EQ(WaitEnd(), kFailed);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target + ".part"));
}

TEST_F(Upgrade, AStoppedUpgradeLeavesNoFile) {
  zqtest::RecordingLayout shape;
  shape.keyFrames = 3000;
  ASSERT_TRUE(zqtest::Recording(shape).WriteTo(current));
  ASSERT_EQ(Q8DowngradeQ7(current.c_str(), old.c_str()), 1);
  ASSERT_EQ(WaitEnd(), kEnded);
  ASSERT_EQ(Q7Upgrade(old.c_str(), target.c_str()), 1);
  EXPECT_EQ(StopConvert(), 1);
  const int32_t end = GetConvertTime();
  EXPECT_LT(end, 0);
  if (end != kEnded) {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(fs::exists(target + ".part"));
}

}  // namespace
