// The play-list builder: the Part's table of edits, its trace, its
// failures, and what reaches the player.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "appbase/tests/message_capture.h"
#include "audio_fixture.h"
#include "temp_dir.h"

namespace {

using audioeditor::AudioSegRecord;
using audioeditor::FrameSegRecord;
using audiotest::Project;
using audiotest::TakenPlayList;

const char kMedia[] = "/work/p/media.zq";
const char kNarration[] = "/tmp/_zqAdv_1/audio/n1.zqa";

std::string F(const std::vector<FrameSegRecord>& v) {
  std::string s;
  for (const auto& r : v)
    s += "(" + std::to_string(r.pos) + "," + std::to_string(r.posEnd) + "," + std::to_string(r.srcPos) + "," +
         std::to_string(r.srcPosEnd) + "," + std::to_string(r.slideStart) + ")";
  return s;
}

std::string A(const std::vector<AudioSegRecord>& v) {
  std::string s;
  for (const auto& r : v)
    s += "(" + std::to_string(r.pos) + "," + std::to_string(r.posEnd) + "," + std::to_string(r.fileIndex) + "," +
         std::to_string(r.srcPos) + "," + std::to_string(r.srcPosEnd) + "," + std::to_string(r.volPercent) + ")";
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class BuilderTest : public ::testing::Test {
 protected:
  BuilderTest() : b(dir.path()) {
    b.SrcFiles = {kMedia};
    b.AddSrcFile(kNarration);
  }
  bool Build(const Project& p, bool silent = false) { return b.BuildAndSendPlayList(p.Inputs(), silent, player); }
  testsupport::TempDir dir;
  audioeditor::CPlayListBuilder b;
  TakenPlayList player;
};

struct Case {
  const char* what;
  std::function<void(Project&)> edit;
  std::string frames, audio;
};

// Rows at 0, 10000 and 20000 of a 30000 ms recording unless a case says.
TEST_F(BuilderTest, EditsBecomeTheseRecords) {
  const std::vector<Case> cases = {
      {"unedited", [](Project&) {}, "(0,30000,0,30000,1)", "(0,30000,0,0,30000,100)"},
      {"unedited, slides shown",
       [](Project& p) {
         for (int16_t r = 1; r <= 3; ++r) p.Seg(0, 2 * r, r, (r - 1) * 10000, r * 10000, kMedia, (r - 1) * 10000);
       },
       "(0,30000,0,30000,1)", "(0,30000,0,0,30000,100)"},
      {"2000 cut from the middle of slide 1",
       [](Project& p) {
         p.Seg(0, 2, 1, 0, 4000, kMedia, 0);
         p.Seg(0, 8, 1, 4000, 8000, kMedia, 6000);
         p.slides.SetLen(1, 8000);
       },
       "(0,4000,0,4000,1)(4000,4001,4000,6001,0)(4001,28000,6001,30000,0)",
       "(0,4000,0,0,4000,100)(4000,28000,0,6000,30000,100)"},
      {"narration inside slide 1's own audio", [](Project& p) { p.Seg(1, 1, 1, 3008, 5056, kNarration, 0); },
       "(0,30000,0,30000,1)", "(0,3008,0,0,3008,100)(3008,5056,1,0,2048,100)(5056,30000,0,5056,30000,100)"},
      {"narration starting in a gap of Track 1",
       [](Project& p) {
         p.Seg(0, 2, 1, 0, 2000, kMedia, 0);
         p.Seg(1, 1, 1, 3000, 4000, kNarration, 640);
       },
       "(0,2000,0,2000,1)(2000,10000,2000,2000,0)(10000,10001,2000,10001,1)(10001,30000,10001,30000,0)",
       "(0,2000,0,0,2000,100)(2000,3000,-1,0,0,0)(3000,4000,1,640,1640,100)(4000,10000,-1,0,0,0)"
       "(10000,30000,0,10000,30000,100)"},
      {"a quieter slide 2", [](Project& p) { p.Seg(0, 4, 2, 10000, 20000, kMedia, 10000, 60); },
       "(0,10000,0,10000,1)(10000,20000,10000,20000,1)(20000,30000,20000,30000,1)",
       "(0,10000,0,0,10000,100)(10000,20000,0,10000,20000,60)(20000,30000,0,20000,30000,100)"},
      {"slide 2 longer by narration past its audio",
       [](Project& p) {
         p.Seg(0, 4, 2, 10000, 20000, kMedia, 10000);
         p.Seg(1, 1, 2, 19008, 23104, kNarration, 0);
         p.slides.SetLen(2, 13104);
       },
       "(0,20000,0,20000,1)(20000,23104,20000,20000,0)(23104,33104,20000,30000,1)",
       "(0,19008,0,0,19008,100)(19008,23104,1,0,4096,100)(23104,33104,0,20000,30000,100)"},
  };
  for (const Case& c : cases) {
    Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
    c.edit(p);
    ASSERT_TRUE(Build(p)) << c.what;
    EXPECT_EQ(F(b.FrameSegArray), c.frames) << c.what;
    EXPECT_EQ(A(b.AudioSegArray), c.audio) << c.what;
  }
}

TEST_F(BuilderTest, OnlyTheFirstSlideStartInAGapCutsIt) {
  Project p(12000, {{"0", ""}, {"4000", ""}, {"6000", ""}, {"8000", ""}});
  p.Seg(0, 2, 1, 0, 1000, kMedia, 0);
  p.loaded = {true, true, true, true};
  p.Seg(0, 8, 4, 8000, 12000, kMedia, 8000);
  ASSERT_TRUE(Build(p));
  EXPECT_EQ(F(b.FrameSegArray),
            "(0,1000,0,1000,1)(1000,4000,1000,1000,0)(4000,8000,1000,1000,1)(8000,8001,1000,8001,1)"
            "(8001,12000,8001,12000,0)");
  EXPECT_EQ(A(b.AudioSegArray), "(0,1000,0,0,1000,100)(1000,8000,-1,0,0,0)(8000,12000,0,8000,12000,100)");
}

TEST_F(BuilderTest, APageRowGetsOnlyItsOwnSegments) {
  Project p(20000, {{"0", ""}, {"-1", "html1/page.html"}, {"10000", ""}});
  ASSERT_TRUE(Build(p));
  EXPECT_EQ(F(b.FrameSegArray), "(0,20000,0,20000,1)");
  EXPECT_EQ(A(b.AudioSegArray), "(0,20000,0,0,20000,100)");
  EXPECT_EQ(b.AudioSegList[0].Count(), 1);
}

TEST_F(BuilderTest, SilentKeepsTheBoundsAndSilencesEveryRecord) {
  Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  p.Seg(1, 1, 1, 3008, 5056, kNarration, 0);
  ASSERT_TRUE(Build(p, true));
  EXPECT_EQ(A(b.AudioSegArray), "(0,3008,0,0,3008,0)(3008,5056,1,0,2048,0)(5056,30000,0,5056,30000,0)");
}

// Many slides and cuts: no cap of 128 records, no fatal message.
TEST_F(BuilderTest, ManyRecordsBuild) {
  Project p(400000, {{"0", ""}});
  for (int16_t k = 0; k < 200; ++k)
    p.Seg(1, static_cast<int16_t>(2 * k + 1), 1, 1024 + k * 1984, 1024 + k * 1984 + 1024, kNarration, k * 1024);
  MessageCapture msgs;
  ASSERT_TRUE(Build(p));
  EXPECT_TRUE(msgs.shown.empty());
  EXPECT_EQ(b.AudioSegArray.size(), 401u);
  EXPECT_EQ(player.nAudio, 401);
  EXPECT_EQ(b.AudioSegArray.back().posEnd, 400000);
}

TEST_F(BuilderTest, WhatThePlayerGetsIsThePackedBuild) {
  Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  p.Seg(1, 1, 2, 12032, 14080, kNarration, 0);
  ASSERT_TRUE(Build(p));
  EXPECT_EQ(player.calls, 1);
  EXPECT_EQ(player.sources, std::string(kMedia) + "?" + kNarration);
  EXPECT_EQ(player.count, 2);
  EXPECT_EQ(player.audio, audioeditor::PackAudioRecords(b.AudioSegArray));
  EXPECT_EQ(player.frames, audioeditor::PackFrameRecords(b.FrameSegArray));
  EXPECT_EQ(player.nFrames, 1);
  EXPECT_EQ(player.nAudio, 3);
}

TEST_F(BuilderTest, TheTraceListsSourcesFramesAndAudio) {
  Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  p.Seg(0, 2, 1, 0, 2000, kMedia, 0);
  p.Seg(1, 1, 1, 3000, 4000, kNarration, 640);
  ASSERT_TRUE(Build(p));
  EXPECT_EQ(ReadAll(dir.File("PlayList.txt")),
            "S, 0, /work/p/media.zq\r\n"
            "S, 1, /tmp/_zqAdv_1/audio/n1.zqa\r\n"
            "F, 0, 2000, 0, 2000, 1\r\n"
            "F, 2000, 10000, 2000, 2000, 0\r\n"
            "F, 10000, 10001, 2000, 10001, 1\r\n"
            "F, 10001, 30000, 10001, 30000, 0\r\n"
            "A, 0, 2000, 0, 0, 2000, 100\r\n"
            "A, 2000, 3000, -1, 0, 0, 0\r\n"
            "A, 3000, 4000, 1, 640, 1640, 100\r\n"
            "A, 4000, 10000, -1, 0, 0, 0\r\n"
            "A, 10000, 30000, 0, 10000, 30000, 100\r\n");
}

TEST_F(BuilderTest, APictureThatJumpsBackFailsTheContinuityCheck) {
  Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  ASSERT_TRUE(Build(p));
  const std::string previousAudio = A(b.AudioSegArray);
  p.Seg(0, 2, 1, 0, 1000, kMedia, 5000);
  p.Seg(0, 8, 1, 1000, 2000, kMedia, 0);
  MessageCapture msgs;
  EXPECT_FALSE(Build(p));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text,
            "Error occured while checking continuity of frame segments! This program will now exit!");
  EXPECT_EQ(msgs.shown[0].title, "SetPlayList");
  EXPECT_EQ(player.calls, 1);
  EXPECT_EQ(A(b.AudioSegArray), previousAudio);
  EXPECT_EQ(ReadAll(dir.File("PlayList.txt")).find("F, "), std::string::npos);
}

TEST_F(BuilderTest, OtherFailuresSayWhyAndHandNothingOver) {
  struct Fail {
    const char* what;
    std::function<void(Project&, TakenPlayList&, audioeditor::CPlayListBuilder&)> edit;
  };
  const std::vector<Fail> cases = {
      {"empty Track 1",
       [](Project& p, TakenPlayList&, auto&) {
         p.loaded = {true, true, true};
       }},
      {"the player refuses", [](Project&, TakenPlayList& t, auto&) { t.accept = false; }},
      {"a source that cannot be joined",
       [](Project& p, TakenPlayList&, auto& b) {
         b.AddSrcFile("/tmp/what?.zqa");
         p.Seg(1, 1, 1, 0, 640, "/tmp/what?.zqa", 0);
       }},
  };
  for (const Fail& c : cases) {
    Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
    TakenPlayList target;
    audioeditor::CPlayListBuilder builder(dir.path());
    builder.SrcFiles = {kMedia};
    c.edit(p, target, builder);
    MessageCapture msgs;
    EXPECT_FALSE(builder.BuildAndSendPlayList(p.Inputs(), false, target)) << c.what;
    ASSERT_EQ(msgs.shown.size(), 1u) << c.what;
    EXPECT_EQ(msgs.shown[0].text.rfind("Error occured while setting play list! This program will now exit!\n"
                                       "(Err.Description: ",
                                       0),
              0u)
        << msgs.shown[0].text;
    EXPECT_EQ(msgs.shown[0].text.back(), ')');
    EXPECT_EQ(msgs.shown[0].title, "SetPlayList");
    EXPECT_LE(target.calls, c.what == std::string("the player refuses") ? 1 : 0) << c.what;
  }
}

TEST_F(BuilderTest, LookupsFollowTheTracks) {
  Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  p.Seg(0, 2, 1, 0, 2000, kMedia, 0);
  p.Seg(0, 4, 2, 10000, 12000, kMedia, 10000);
  p.Seg(1, 1, 1, 1000, 3000, kNarration, 0);
  ASSERT_TRUE(Build(p));
  struct Look {
    int32_t t, track, index, boundary;
  };
  // Track 1 after the layout: [0,2000), [10000,12000), [20000,30000).
  for (const Look& l : std::vector<Look>{{0, 0, 1, 1000},
                                         {1000, 1, 1, 3000},
                                         {2999, 1, 1, 3000},
                                         {3000, -1, -1, 10000},
                                         {12500, -1, -1, 20000},
                                         {25000, 0, 3, 30000}}) {
    int32_t track = 9, index = 9;
    b.FindSegAt(l.t, track, index);
    EXPECT_EQ(track, l.track) << l.t;
    EXPECT_EQ(index, l.index) << l.t;
    EXPECT_EQ(b.NextBoundary(l.t, track, index, 30000), l.boundary) << l.t;
  }
  EXPECT_EQ(b.FindSrcFile(kNarration), 2);
  EXPECT_EQ(b.FindSrcFile("/WORK/p/media.zq"), -1);
  b.ResetSrcFiles();
  EXPECT_EQ(b.SrcFiles, std::vector<std::string>{kMedia});
}

TEST(SlideListResetTest, TheSlideListCopiesTheGridRows) {
  Project p(30000, {{"0", ""}, {"-1", "html1/p.html"}, {"12000", ""}});
  p.slides.SetLen(1, 5000);
  audioeditor::ResetSlideList(p.slides, p.grid);
  ASSERT_EQ(p.slides.Count(), 3);
  EXPECT_EQ(p.slides.GetEnd(1), 12000);
  EXPECT_EQ(p.slides.GetUrl(2), "html1/p.html");
  EXPECT_EQ(p.slides.GetPos(3), 12000);
  EXPECT_EQ(p.slides.duration(), 30000);
}

}  // namespace
