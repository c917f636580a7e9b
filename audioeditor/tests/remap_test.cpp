// The collected index points carried along the frame records of a save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "audio_fixture.h"
#include "audioeditor/inte_index_remap.h"
#include "shared/model/CInteList.h"
#include "temp_dir.h"

namespace {

using audioeditor::FrameSegRecord;

CInteList Points(const std::vector<int32_t>& times, int32_t duration = 100000) {
  std::vector<std::string> titles;
  for (int32_t t : times) titles.push_back("p" + std::to_string(t));
  CInteList l;
  l.LoadAry(times, titles, duration);
  return l;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(InteRemapTest, ARemapIsNeededOnlyWhenTheFramesChangeATime) {
  audiotest::Project p(9000, {{"0", ""}, {"5000", ""}});
  const CInteList none;
  CInteList deletedOnly = Points({1000, 2000});
  deletedOnly.Delete(1, false);
  deletedOnly.Delete(1, false);
  ASSERT_EQ(deletedOnly.Count(), 0);
  const CInteList some = Points({1000});
  struct Case {
    const char* what;
    const CInteList& points;
    std::vector<FrameSegRecord> frames;
    bool want;
  };
  const std::vector<Case> cases = {
      {"no points", none, {{0, 5000, 0, 5000, 1}, {5000, 6000, 5000, 5000, 0}}, false},
      {"deleted points count", deletedOnly, {{0, 9000, 0, 9000, 1}, {9000, 9500, 9000, 9000, 0}}, true},
      {"the same stretch of the media", some, {{0, 9000, 0, 9000, 1}}, false},
      {"split at a slide, unchanged", some, {{0, 5000, 0, 5000, 1}, {5000, 9000, 5000, 9000, 1}}, false},
      {"a hold", some, {{0, 5000, 0, 5000, 1}, {5000, 6000, 5000, 5000, 0}, {6000, 10000, 5000, 9000, 1}}, true},
      {"ends before the last row's end", some, {{0, 8000, 0, 8000, 1}}, true},
      {"no frame records", some, {}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(audioeditor::NeedsInteIndexRemap(c.points, c.frames, p.grid), c.want) << c.what;
}

TEST(InteRemapTest, PointsMoveAlongHoldsAndBridges) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::vector<FrameSegRecord> frames;
    std::vector<int32_t> in;
    int32_t duration;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a hold moves the later points",
       {{0, 5000, 0, 5000, 1}, {5000, 6000, 5000, 5000, 0}, {6000, 9000, 5000, 8000, 1}},
       {1000, 5000, 7000},
       9000,
       "lastFinalPos=8000\n1000,p1000\n6000,p5000\n8000,p7000\n"},
      {"a bridge keeps its last millisecond only",
       {{0, 3000, 0, 3000, 1}, {3000, 3001, 3000, 5000, 0}, {3001, 5001, 5000, 7000, 0}},
       {1000, 4000, 4999, 6000},
       5001,
       "lastFinalPos=4001\n1000,p1000\n3000,p4999\n4001,p6000\n"},
      {"points past the new length go",
       {{0, 2000, 0, 2000, 1}, {2000, 2001, 2000, 8001, 0}, {2001, 4000, 8001, 10000, 0}},
       {500, 7999, 8000, 9000, 9999},
       3500,
       "lastFinalPos=3000\n500,p500\n2000,p8000\n3000,p9000\n"},
      {"all dropped", {{0, 1000, 4000, 5000, 1}}, {100, 200}, 1000, "lastFinalPos=0\n"},
      {"no points", {{0, 1000, 0, 1000, 1}}, {}, 1000, "lastFinalPos=0\n"},
  };
  for (const Case& c : cases) {
    const std::string dst = dir.File("inteIndex.txt.new");
    ASSERT_TRUE(audioeditor::WriteRemappedInteIndex(Points(c.in), c.frames, c.duration, dst)) << c.what;
    EXPECT_EQ(ReadAll(dst), "ver=1.0\n" + c.want) << c.what;
  }
  EXPECT_FALSE(audioeditor::WriteRemappedInteIndex(Points({5}), {}, 1000, dir.File("x")));
}

}  // namespace
