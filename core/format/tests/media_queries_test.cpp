#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "media_builder.h"
#include "plat/base/text.h"
#include "temp_dir.h"

using zqtest::MediaBuilder;
using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

class MediaQueries : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const MediaBuilder& b) {
    std::string p = dir.File(name);
    EXPECT_TRUE(b.WriteTo(p));
    return p;
  }
  testsupport::TempDir dir;
};

TEST_F(MediaQueries, HeaderValuesOfABuiltFile) {
  RecordingLayout s;
  s.keyFrames = 4;
  s.cameraCode = zq::kCamera240;
  MediaBuilder b = Recording(s);
  b.header().codec.audioKbps = 48;
  std::string p = Write("a.zq", b);
  ASSERT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(p)), "");
  EXPECT_EQ(GetLength(p.c_str()), 512);
  EXPECT_EQ(GetVideoAttribute(p.c_str()), 2);
  EXPECT_EQ(zqVideoExists(p.c_str()), 1);
  EXPECT_EQ(GetAudioBitrate(p.c_str()), 48);
  EXPECT_EQ(GetFileFormatVersion(p.c_str()), 0x0800);
  int32_t w = 0, h = 0;
  EXPECT_EQ(GetFileHeaderDim(p.c_str(), &w, &h), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  std::u16string wide = plat::Utf8ToUtf16(p);
  EXPECT_EQ(zqVideoFrameRate(wide.c_str()), 15);
  w = h = 0;
  EXPECT_EQ(zqVideoExists2(wide.c_str(), 300, &w, &h), 1);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 180);
  EXPECT_EQ(IsEmptyProject(p.c_str()), 0);
}

TEST_F(MediaQueries, MissingAndShortFilesGiveTheFailureValues) {
  std::string missing = dir.File("none.zq");
  std::string shortFile = dir.Write("short.zq", std::string(100, '\x01'));
  for (const std::string& p : {missing, shortFile}) {
    const char* c = p.c_str();
    std::u16string wide = plat::Utf8ToUtf16(p);
    int32_t w = 7, h = 7;
    EXPECT_EQ(GetLength(c), 0);
    EXPECT_EQ(GetVideoAttribute(c), 0);
    EXPECT_EQ(zqVideoExists(c), -1);
    EXPECT_EQ(GetAudioBitrate(c), 0);
    EXPECT_EQ(GetFileFormatVersion(c), -1);
    EXPECT_EQ(GetFileHeaderDim(c, &w, &h), -1);
    EXPECT_EQ(GetKeyframeDim(c, 0, &w, &h), -1);
    EXPECT_EQ(zqVideoFrameRate(wide.c_str()), 0);
    EXPECT_EQ(zqVideoExists2(wide.c_str(), 0, &w, &h), 0);
    EXPECT_EQ(IsEmptyProject(c), -1);
    EXPECT_EQ(GetNextFrameTs(c, 0), -1);
    EXPECT_EQ(GetPrevFrameTs(c, 1000), -1);
    EXPECT_EQ(ListIndex(dir.File("list.txt").c_str(), c), 0);
    EXPECT_EQ(verifyZqFile(c), 0);
    EXPECT_EQ(verifyWholeZqFile(c), 0);
    EXPECT_EQ(w, 7);
  }
  EXPECT_EQ(GetLength(nullptr), 0);
}

TEST_F(MediaQueries, KeyframeDimNeedsAnExactTime) {
  std::string p = Write("k.zq", Recording({}));
  int32_t w = 0, h = 0;
  EXPECT_EQ(GetKeyframeDim(p.c_str(), 128, &w, &h), 1);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(GetKeyframeDim(p.c_str(), 130, &w, &h), -1);
}

TEST_F(MediaQueries, CameraSizeOfTheLastEntryAtOrBeforeTheTime) {
  MediaBuilder b(32, 32);
  b.KeyFrame(0).Audio(0).Audio(64);
  b.SetCameraCode(zq::kCamera320).KeyFrame(128).Camera(128, true, zq::kCamera320).Audio(128);
  std::string p = Write("c.zq", b);
  std::u16string wide = plat::Utf8ToUtf16(p);
  int32_t w = 0, h = 0;
  EXPECT_EQ(zqVideoExists2(wide.c_str(), 100, &w, &h), 0);
  EXPECT_EQ(zqVideoExists2(wide.c_str(), 128, nullptr, nullptr), 1);
  EXPECT_EQ(zqVideoExists2(wide.c_str(), 5000, &w, &h), 1);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(zqVideoExists2(wide.c_str(), -1, &w, &h), 0);
}

TEST_F(MediaQueries, NextAndPreviousFrameTimes) {
  // Segments of 128 ms with a partial frame at +64.
  std::string p = Write("f.zq", Recording({}));
  struct { int32_t t, next, prev; } cases[] = {
      {0, 64, -1}, {10, 64, 0}, {64, 128, 0}, {100, 128, 64}, {128, 192, 64},
      {320, -1, 256}, {5000, -1, 320},
  };
  for (auto c : cases) {
    EXPECT_EQ(GetNextFrameTs(p.c_str(), c.t), c.next) << c.t;
    EXPECT_EQ(GetPrevFrameTs(p.c_str(), c.t), c.prev) << c.t;
  }
}

TEST_F(MediaQueries, ListIndexWritesEveryTimeOrASingleZero) {
  RecordingLayout s;
  s.keyFrames = 203;
  std::string p = Write("l.zq", Recording(s));
  std::string list = dir.File("list.txt");
  EXPECT_EQ(ListIndex(list.c_str(), p.c_str()), 203);
  std::string text = dir.Read("list.txt");
  EXPECT_EQ(text.substr(0, 8), "0\n128\n25");
  EXPECT_NE(text.find("\n25856\n"), std::string::npos);  // entry 203, past the header
  EXPECT_EQ(text.size() - text.rfind("25856\n"), 6u);

  std::string empty = dir.File("e.zq");
  ASSERT_EQ(GenerateEmptyProject(empty.c_str()), 0);
  EXPECT_EQ(ListIndex(list.c_str(), empty.c_str()), 0);
  EXPECT_EQ(dir.Read("list.txt"), "0\n");
}

TEST_F(MediaQueries, CutTailKeepsWhatTheHeaderSays) {
  RecordingLayout s;
  s.keyFrames = 203;
  const std::string good = Recording(s).Build();
  const uint64_t eod = reinterpret_cast<const ZQ_Header*>(good.data())->endOfData;
  const std::string list = dir.File("list.txt");
  struct Case {
    const char* what;
    size_t keep;
    int32_t listed;
  } cases[] = {
      {"header only", zq::kHeaderSize, 200},
      {"records cut", zq::kHeaderSize + 3000, 200},
      {"overflow entries cut after the second", eod + 2 * zq::kIndexEntrySize + 7, 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = dir.Write("cut.zq", good.substr(0, c.keep));
    EXPECT_EQ(ListIndex(list.c_str(), p.c_str()), c.listed);
    const std::string text = dir.Read("list.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.listed);
    EXPECT_EQ(text.substr(0, 6), "0\n128\n");
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetKeyframeDim(p.c_str(), 199 * 128, &w, &h), 1);  // entry 200, in the header
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(GetKeyframeDim(p.c_str(), 202 * 128, &w, &h), -1);  // entry 203 is gone
    EXPECT_EQ(GetLength(p.c_str()), 203 * 128);
    EXPECT_EQ(verifyWholeZqFile(p.c_str()), 0);
  }
  // The records that are left still answer.
  const std::string p = dir.Write("cut.zq", good.substr(0, zq::kHeaderSize + 3000));
  EXPECT_EQ(GetNextFrameTs(p.c_str(), 0), 64);
  EXPECT_EQ(GetPrevFrameTs(p.c_str(), 100), 64);
  EXPECT_EQ(GetNextFrameTs(p.c_str(), 199 * 128), -1);
  // A header that is not all there answers nothing.
  const std::string shortHeader = dir.Write("short.zq", good.substr(0, zq::kHeaderSize - 1));
  EXPECT_EQ(ListIndex(list.c_str(), shortHeader.c_str()), 0);
}

TEST_F(MediaQueries, LoaderRejectsCountsAndOffsetsOutsideTheFile) {
  std::string good = Recording({}).Build();
  auto patched = [&](auto patch) {
    std::string b = good;
    auto* h = reinterpret_cast<ZQ_Header*>(b.data());
    patch(*h);
    return b;
  };
  // The queries trust what of the header can be read: the entries in it
  // and the records up to where reading fails.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t keyframeDim;
    int32_t nextFrame;
  } cases[] = {
      // Zero entries past the real ones point at no record.
      {"huge count", patched([](ZQ_Header& h) { h.indexCount = 0x7FFFFFFF; }), 1, -1},
      {"negative count", patched([](ZQ_Header& h) { h.indexCount = -3; }), -1, -1},
      {"count past the file", patched([](ZQ_Header& h) { h.indexCount = 260; }), 1, -1},
      {"end past the file", patched([](ZQ_Header& h) { h.endOfData = 1ull << 40; }), 1, 64},
      {"end inside the header", patched([](ZQ_Header& h) { h.endOfData = 100; }), 1, -1},
  };
  for (const Case& c : cases) {
    std::string p = dir.Write("bad.zq", c.bytes);
    zq::StdFile f(p.c_str(), "rb");
    zq::HeaderAndIndex hi;
    EXPECT_FALSE(zq::LoadHeaderAndIndex(f.get(), hi)) << c.what;
    int32_t w, h;
    EXPECT_EQ(GetKeyframeDim(p.c_str(), 0, &w, &h), c.keyframeDim) << c.what;
    EXPECT_EQ(verifyWholeZqFile(p.c_str()), 0) << c.what;
    EXPECT_EQ(verifyZqFile(p.c_str()), 0) << c.what;
    EXPECT_EQ(GetNextFrameTs(p.c_str(), 0), c.nextFrame) << c.what;
  }
}

TEST_F(MediaQueries, FindIndexEntryComparesSigned) {
  zq::HeaderAndIndex hi;
  hi.entries.resize(3);
  hi.entries[0].timeMs = 0;
  hi.entries[1].timeMs = 640;
  hi.entries[2].timeMs = 1280;
  EXPECT_EQ(zq::FindIndexEntry(hi, -5), &hi.entries[0]);
  EXPECT_EQ(zq::FindIndexEntry(hi, 641), &hi.entries[2]);
  EXPECT_EQ(zq::FindIndexEntry(hi, 1281), nullptr);
}

}  // namespace
