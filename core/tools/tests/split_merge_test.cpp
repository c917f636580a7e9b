#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

int32_t SplitAndWait(const std::string& media) {
  EXPECT_EQ(zqSplit(media.c_str()), 0);
  zq::WaitForSplit();
  return getZqSplitStatus();
}

const char kPage[] =
    "<html><OBJECT id='zq' classid='x'>\n  <param name='ByteRange' value='0'>\n"
    "  <param name='SRC' value='media.zq'></OBJECT></html>";

TEST(SplitMerge, RoundTripIsByteIdentical) {
  RecordingLayout overflow;
  overflow.keyFrames = 205;
  overflow.cameraCode = zq::kCamera160;
  zqtest::MediaBuilder withExtend = Recording(overflow);
  withExtend.Extend("<project/>", "GIF89a", "photo", std::string("0\n128\n"));
  // One key-frame segment larger than the 10 MiB copy piece.
  zqtest::MediaBuilder big(64, 48);
  big.KeyFrame(0).Audio(0, 11u << 20).Audio(64).KeyFrame(128).Audio(128);
  for (const zqtest::MediaBuilder* b : {&withExtend, &big}) {
    testsupport::TempDir dir;
    const std::string media = dir.File("media.zq");
    ASSERT_TRUE(b->WriteTo(media));
    dir.Write(zq::kControlPageName, kPage);
    const std::string before = zqtest::ReadFileBytes(media);
    const int32_t n = reinterpret_cast<const ZQ_Header*>(before.data())->indexCount;

    ASSERT_EQ(SplitAndWait(media), -1);
    EXPECT_FALSE(std::filesystem::exists(media));
    EXPECT_FALSE(std::filesystem::exists(dir.File("media.spt")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("0.bin")));
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::to_string(n) + ".bin")));
    EXPECT_EQ(FilesIn(dir.path()), static_cast<size_t>(n) + 2);
    // Chunk 2 starts with the second key frame.
    EXPECT_EQ(static_cast<uint8_t>(dir.Read("2.bin")[0]), FRAME);

    ASSERT_EQ(zqMerge(media.c_str()), 1);
    EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
    EXPECT_EQ(FilesIn(dir.path()), 2u) << "chunks and header file are gone";
    std::string page = dir.Read(zq::kControlPageName);
    EXPECT_NE(page.find("<param name='ByteRange' value='1'>"), std::string::npos) << page;
    EXPECT_EQ(page.find("value='0'"), std::string::npos) << page;
  }
}

TEST(SplitMerge, FailedSplitLeavesTheOriginal) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  zqtest::MediaBuilder noIndex(16, 16);
  noIndex.Audio(0).Audio(64);
  zqtest::MediaBuilder badOffsets = Recording({});
  badOffsets.index()[2].offset = badOffsets.index()[1].offset;
  for (const zqtest::MediaBuilder* b : {&noIndex, &badOffsets}) {
    ASSERT_TRUE(b->WriteTo(media));
    const std::string before = zqtest::ReadFileBytes(media);
    EXPECT_EQ(SplitAndWait(media), -2);
    EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
  // A failed split does not touch a series already in the folder.
  dir.Write("0.bin", "earlier series");
  EXPECT_EQ(SplitAndWait(media), -2);
  EXPECT_EQ(dir.Read("0.bin"), "earlier series");
  std::remove(media.c_str());
  EXPECT_EQ(SplitAndWait(media), -2);
}

TEST(SplitMerge, MergeRefusesWithoutTouchingTheChunks) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  ASSERT_TRUE(Recording({}).WriteTo(media));
  EXPECT_EQ(zqMerge(media.c_str()), 0) << "the media file exists";
  EXPECT_EQ(zqMerge(dir.File("other.zq").c_str()), 0) << "no header file";
  ASSERT_EQ(SplitAndWait(media), -1);
  std::remove(dir.File("2.bin").c_str());
  EXPECT_EQ(zqMerge(media.c_str()), 0) << "a chunk is missing";
  EXPECT_FALSE(std::filesystem::exists(media));
  EXPECT_TRUE(std::filesystem::exists(dir.File("1.bin")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("0.bin")));
  EXPECT_EQ(FilesIn(dir.path()), 3u) << "no temporary file is left";
}

TEST(SplitMerge, DamagedChunksAreRefusedAndKept) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& chunk);
  } cases[] = {
      {"a chunk cut short",
       [](const std::string& c) { std::filesystem::resize_file(c, std::filesystem::file_size(c) - 1); }},
      {"a chunk that does not begin with its key frame",
       [](const std::string& c) {
         std::string b = zqtest::ReadFileBytes(c);
         b[0] = static_cast<char>(AUDIO);
         zqtest::WriteFileBytes(c, b);
       }},
      {"the last chunk without its delimiter",
       [](const std::string& c) {
         std::string b = zqtest::ReadFileBytes(c);
         b[b.size() - 1] = 0;
         zqtest::WriteFileBytes(c, b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string media = dir.File("media.zq");
    RecordingLayout s;
    s.keyFrames = 3;
    ASSERT_TRUE(Recording(s).WriteTo(media));
    ASSERT_EQ(SplitAndWait(media), -1);
    dir.Write(zq::kControlPageName, "<OBJECT a></OBJECT>");
    c.damage(dir.File(std::string(c.what).find("last") != std::string::npos ? "3.bin" : "2.bin"));
    EXPECT_EQ(zqMerge(media.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(media));
    EXPECT_EQ(FilesIn(dir.path()), 5u) << "the series is kept and no temporary file is left";
  }
}

TEST(SplitMerge, MergeWithoutControlPageRebuildsButReportsTheEdit) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  ASSERT_TRUE(Recording({}).WriteTo(media));
  const std::string before = zqtest::ReadFileBytes(media);
  ASSERT_EQ(SplitAndWait(media), -1);
  EXPECT_EQ(zqMerge(media.c_str()), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
}

TEST(SplitMerge, ObjectParameterEdit) {
  struct {
    const char* text;
    int32_t result;
    const char* expect;
  } cases[] = {
      {"<OBJECT a>  <param name='ByteRange' value='0'></OBJECT>", 1,
       "<OBJECT a> <param name='ByteRange' value='1'> </OBJECT>"},
      {"x<OBJECT>\n<param name='SRC' value='m'>\n</OBJECT>", 1,
       "x<OBJECT> <param name='ByteRange' value='1'> <param name='SRC' value='m'>\n</OBJECT>"},
      {"<embed ByteRange>", 0, "<embed ByteRange>"},
      {"", -1, ""},
  };
  for (auto c : cases) {
    std::string t = c.text;
    EXPECT_EQ(zq::SetObjectParam(t, "ByteRange", "1"), c.result) << c.text;
    EXPECT_EQ(t, c.expect);
  }
  std::string t = "<OBJECT>";
  EXPECT_EQ(zq::SetObjectParam(t, nullptr, "1"), -1);
}

}  // namespace
