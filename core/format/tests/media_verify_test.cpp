#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/media_reader.h"
#include "media_builder.h"
#include "temp_dir.h"

using zqtest::MediaBuilder;
using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

struct Verdict {
  int32_t quick, whole;
};

class MediaVerify : public ::testing::Test {
 protected:
  Verdict Check(const std::string& bytes) {
    std::string p = dir.Write("v.zq", bytes);
    return {verifyZqFile(p.c_str()), verifyWholeZqFile(p.c_str())};
  }
  testsupport::TempDir dir;
};

TEST_F(MediaVerify, WellFormedFilesOfEveryKindPass) {
  RecordingLayout plain;
  RecordingLayout camera;
  camera.cameraCode = zq::kCamera320;
  camera.withCmd = true;
  RecordingLayout many;
  many.keyFrames = 230;
  for (const RecordingLayout& s : {plain, camera, many}) {
    MediaBuilder b = Recording(s);
    b.Extend("<project/>", "GIF89a", "", std::string("0\n"));
    std::string bytes = b.Build();
    ASSERT_EQ(zqtest::FirstBrokenRule(bytes), "");
    Verdict v = Check(bytes);
    EXPECT_EQ(v.quick, 1);
    EXPECT_EQ(v.whole, 1);
  }
}

TEST_F(MediaVerify, NoIndexButADelimiterIsValid) {
  MediaBuilder b(16, 16);
  b.Audio(0).Audio(64);
  Verdict v = Check(b.Build());
  EXPECT_EQ(v.quick, 1);
  EXPECT_EQ(v.whole, 1);
}

TEST_F(MediaVerify, FileWithoutRecordsIsValid) {
  // An interrupted recording's project may be nothing but the empty header.
  const std::string p = dir.File("empty.qvm");
  ASSERT_EQ(GenerateEmptyProject(p.c_str()), 0);
  EXPECT_EQ(verifyZqFile(p.c_str()), 1);
  EXPECT_EQ(verifyWholeZqFile(p.c_str()), 1);
  EXPECT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(p)), "");
  // Without records either half of the delimiter in the header's last five
  // bytes will do; an index entry needs records.
  std::string bytes = zqtest::ReadFileBytes(p);
  bytes[zq::kHeaderSize - 5] = '\x01';
  Verdict v = Check(bytes);
  EXPECT_EQ(v.quick, 0);
  EXPECT_EQ(v.whole, 0);
  bytes.replace(zq::kHeaderSize - 4, 4, "\x00\xFF\xFF\xFF", 4);
  v = Check(bytes);
  EXPECT_EQ(v.quick, 1);
  EXPECT_EQ(v.whole, 1);
  bytes[zq::kHeaderSize - 5] = '\0';
  v = Check(bytes);
  EXPECT_EQ(v.quick, 1);
  EXPECT_EQ(v.whole, 1);
  bytes[zq::kHeaderSize - 5] = '\x01';
  bytes[zq::kHeaderSize - 3] = '\x01';
  v = Check(bytes);
  EXPECT_EQ(v.quick, 0);
  EXPECT_EQ(v.whole, 0);
  std::string withEntry = zqtest::ReadFileBytes(p);
  reinterpret_cast<ZQ_Header*>(withEntry.data())->indexCount = 1;
  v = Check(withEntry);
  EXPECT_EQ(v.quick, 0);
  EXPECT_EQ(v.whole, 0);
}

TEST_F(MediaVerify, DelimiterNeedsTagAndLengthTogether) {
  std::string good = Recording({}).Build();
  const uint64_t eod = reinterpret_cast<const ZQ_Header*>(good.data())->endOfData;
  std::string badTag = good;
  badTag[eod - 5] = '\x01';
  std::string badLength = good;
  badLength[eod - 4] = '\x01';
  for (const std::string& b : {badTag, badLength}) {
    Verdict v = Check(b);
    EXPECT_EQ(v.quick, 0);
    EXPECT_EQ(v.whole, 0);
  }
}

TEST_F(MediaVerify, KeyFrameSizeMustMatchItsEntry) {
  MediaBuilder b = Recording({});
  b.index()[1].width = 63;
  Verdict v = Check(b.Build());
  EXPECT_EQ(v.quick, 0);
  EXPECT_EQ(v.whole, 0);
}

TEST_F(MediaVerify, KeyFrameNeedsAFullCursorPictureNext) {
  MediaBuilder b(32, 32);
  b.KeyFrame(0).Audio(0);
  std::string bytes = b.Build();
  // Shrink the CURSOR_PIC after the key frame to the reference form.
  const uint64_t cursorAt = 4096 + 9 + 12 + 64;
  ASSERT_EQ(static_cast<uint8_t>(bytes[cursorAt]), CURSOR_PIC);
  std::string ref = MediaBuilder(32, 32).CursorPicRef(0, 0).Audio(0).Build();
  std::string mutated = bytes.substr(0, cursorAt) + ref.substr(4096, ref.size() - 4096);
  auto* h = reinterpret_cast<ZQ_Header*>(mutated.data());
  h->endOfData = mutated.size();
  Verdict v = Check(mutated);
  EXPECT_EQ(v.quick, 0);
  EXPECT_EQ(v.whole, 0);
}

TEST_F(MediaVerify, QuickCheckStopsAtTheSecondAudioWholeCheckDoesNot) {
  // A time jump of 65 ms late in a segment: only the whole-file check reads it.
  MediaBuilder b(32, 32);
  b.KeyFrame(0).Audio(0).Audio(64).Audio(128).Cursor(193, 1, 1).Audio(193);
  Verdict v = Check(b.Build());
  EXPECT_EQ(v.quick, 1);
  EXPECT_EQ(v.whole, 0);
}

TEST_F(MediaVerify, UnknownTagDamagesTheFile) {
  MediaBuilder b(32, 32);
  b.KeyFrame(0).Audio(0).RawBytes(std::string("\x42\x0d\0\0\0\0\0\0\0xxxx", 13)).Audio(64);
  Verdict v = Check(b.Build());
  EXPECT_EQ(v.whole, 0);
}

TEST_F(MediaVerify, OversizedKeyCursorPictureFailsTheWholeCheck) {
  MediaBuilder b(32, 32);
  b.KeyFrame(0);
  std::string bytes = b.Audio(0).Build();
  const uint64_t cursorAt = 4096 + 9 + 12 + 64;
  // Grow the cursor picture's payload past 3 MiB.
  uint32_t len;
  std::memcpy(&len, bytes.data() + cursorAt + 1, 4);
  const uint32_t grow = 0x300000;
  bytes.insert(cursorAt + len, std::string(grow, '\0'));
  len += grow;
  std::memcpy(bytes.data() + cursorAt + 1, &len, 4);
  reinterpret_cast<ZQ_Header*>(bytes.data())->endOfData += grow;
  Verdict v = Check(bytes);
  EXPECT_EQ(v.quick, 1);
  EXPECT_EQ(v.whole, 0);
}

// VerifyRecord over one record after a 64 ms-old time.
int32_t VerifyOne(const testsupport::TempDir& dir, const MediaBuilder& b, int32_t& lastTime,
                  int32_t maxW = 32, int32_t maxH = 32) {
  std::string bytes = b.Build();
  std::string p = dir.Write("r.zq", bytes);
  zq::StdFile f(p.c_str(), "rb");
  zq::RecordReader records(f.get(), 4096, bytes.size(), 64);
  return zq::VerifyRecord(records, lastTime, maxW, maxH);
}

TEST_F(MediaVerify, RecordClassesAndTimeWindow) {
  struct Case {
    const char* what;
    std::function<void(MediaBuilder&)> add;
    int32_t lastTime, expect;
  } cases[] = {
      {"audio at +64", [](MediaBuilder& b) { b.Audio(164); }, 100, 1},
      {"audio at +65", [](MediaBuilder& b) { b.Audio(165); }, 100, -1},
      {"audio before", [](MediaBuilder& b) { b.Audio(99); }, 100, -1},
      {"mend", [](MediaBuilder& b) { b.AudioMend(100); }, 100, 1},
      {"frame", [](MediaBuilder& b) { b.Frame(100, 0, 0, 31, 31); }, 100, 2},
      {"frame too wide", [](MediaBuilder& b) { b.Frame(100, 0, 0, 32, 31); }, 100, -1},
      {"frame too high", [](MediaBuilder& b) { b.Frame(100, 0, 0, 31, 32); }, 100, -1},
      {"video", [](MediaBuilder& b) { b.Camera(100, true); }, 100, 3},
      {"videx", [](MediaBuilder& b) { b.Camera(100, false); }, 100, 3},
      {"cmd", [](MediaBuilder& b) { b.Cmd(100); }, 100, 4},
      {"cursor", [](MediaBuilder& b) { b.Cursor(100, 1, 2); }, 100, 5},
      {"cursor ref", [](MediaBuilder& b) { b.CursorPicRef(100, 3); }, 100, 5},
      {"hidden cursor", [](MediaBuilder& b) { b.HiddenCursor(100); }, 100, 5},
      {"the delimiter", [](MediaBuilder&) {}, 100, 0},
      {"unknown tag",
       [](MediaBuilder& b) { b.RawBytes(std::string("\x7e\x10\0\0\0\x64\0\0\0", 9) + std::string(7, '\0')); },
       100, -1},
  };
  for (const Case& c : cases) {
    MediaBuilder b(32, 32);
    c.add(b);
    int32_t last = c.lastTime;
    EXPECT_EQ(VerifyOne(dir, b, last), c.expect) << c.what;
  }
}

// Each verified record moves the walk on: the next call checks the next
// record against the time the last one left.
TEST_F(MediaVerify, RecordsAreVerifiedInTurn) {
  MediaBuilder b(32, 32);
  b.Audio(100).Frame(130, 0, 0, 8, 8).Cmd(190).Audio(170);
  std::string bytes = b.Build();
  std::string p = dir.Write("r.zq", bytes);
  zq::StdFile f(p.c_str(), "rb");
  zq::RecordReader records(f.get(), 4096, bytes.size(), 64);
  int32_t last = 100;
  EXPECT_EQ(zq::VerifyRecord(records, last, 32, 32), 1);
  EXPECT_EQ(zq::VerifyRecord(records, last, 32, 32), 2);
  EXPECT_EQ(last, 130);
  EXPECT_EQ(zq::VerifyRecord(records, last, 32, 32), 4);
  EXPECT_EQ(zq::VerifyRecord(records, last, 32, 32), -1) << "170 is before the command's 190";
}

TEST_F(MediaVerify, CursorPictureWithoutSizeFails) {
  MediaBuilder b(32, 32);
  std::string zeroSize(sizeof(CursorPicInfo) + 5, '\0');  // picWidth 0, picHeight 0
  RecordHead h{CURSOR_PIC, static_cast<uint32_t>(9 + zeroSize.size()), 100};
  b.RawBytes(std::string(reinterpret_cast<const char*>(&h), 9) + zeroSize);
  int32_t last = 100;
  EXPECT_EQ(VerifyOne(dir, b, last), -1);
}

TEST_F(MediaVerify, RecordLengthsAreBounded) {
  struct { const char* what; uint8_t tag; uint32_t length; } cases[] = {
      {"zero length audio", AUDIO, 0},
      {"frame shorter than its block", FRAME, 15},
      {"length past the end", AUDIO, 0xFFFFFFF0u},
  };
  for (auto c : cases) {
    MediaBuilder b(32, 32);
    RecordHead h{c.tag, c.length, 100};
    b.RawBytes(std::string(reinterpret_cast<const char*>(&h), 9) + std::string(16, '\0'));
    int32_t last = 100;
    EXPECT_EQ(VerifyOne(dir, b, last), -1) << c.what;
    EXPECT_EQ(Check(b.Build()).whole, 1) << "records before the first key frame are not walked";
  }
}

TEST_F(MediaVerify, TruncationAnywhereIsReportedDamaged) {
  RecordingLayout s;
  s.keyFrames = 5;
  std::string good = Recording(s).Build();
  for (size_t cut = 0; cut < good.size(); cut += 37) {
    Verdict v = Check(good.substr(0, cut));
    EXPECT_EQ(v.whole, 0) << cut;
    EXPECT_EQ(v.quick, 0) << cut;
  }
}

}  // namespace
