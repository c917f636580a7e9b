// The audio-edited save through its export: the volume case, hold, cut and
// copy timelines, the overflow index, and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "adv_fixture.h"
#include "advedit/adv_exports.h"
#include "advedit/audio_decoder.h"
#include "core/audio/vorbis_coder.h"
#include "core/writer/stream_buffer.h"
#include "core/format/media_exports.h"
#include "core/format/component_message.h"
#include "temp_dir.h"

namespace {

using namespace advtest;

int32_t RunSave(const std::string& dir, const std::string& sources, int n,
                const std::vector<AudioSegRecord>& a, const std::vector<FrameSegRecord>& f) {
  if (zqAdvSave(dir.c_str(), sources.c_str(), n, a.data(), static_cast<int32_t>(a.size()), f.data(),
                static_cast<int32_t>(f.size())) != 1)
    return -100;
  int32_t v = 0;
  EXPECT_TRUE(WaitUntil([&] {
    v = zqGetSavePercent();
    return v < 0 || v >= 100;
  }));
  return v;
}

std::vector<Rec> NonAudio(const std::vector<Rec>& recs) {
  std::vector<Rec> out;
  for (const Rec& r : recs)
    if (r.tag != AUDIO && r.tag != CMD) out.push_back(r);
  return out;
}

std::vector<uint32_t> Times(const std::vector<zqIndex>& idx) {
  std::vector<uint32_t> t;
  for (const zqIndex& e : idx) t.push_back(e.timeMs);
  return t;
}

void ExpectAudioEvery64(const std::vector<Rec>& recs, uint32_t duration) {
  std::vector<uint32_t> t;
  for (const Rec& r : recs)
    if (r.tag == AUDIO) t.push_back(r.time);
  ASSERT_EQ(t.size(), duration / 64);
  for (size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i], 64 * i);
}

class AdvSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { zqSetAudioBitrate(48); }
  testsupport::TempDir dir;
  std::string Out() const { return zqtest::ReadFileBytes(dir.File("media.zq")); }
};

TEST_F(AdvSaveTest, VolumeChangeKeepsPicturesAndScalesTheSound) {
  zqtest::MediaBuilder b = RealRecording({.keyFrames = 5, .msPerKeyFrame = 256});
  b.header().lockWord = 0;
  const std::string srcBytes = b.Build();
  const std::string src = dir.Write("media.tmp.zq", srcBytes);
  const uint32_t D = 5 * 256;
  ASSERT_EQ(RunSave(dir.path(), src, 1, {{0, int32_t(D), 0, 0, int32_t(D), 50}},
                    {{0, int32_t(D), 0, int32_t(D), 0}}),
            100);
  const std::string out = Out();
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  EXPECT_NE(verifyWholeZqFile(dir.File("media.zq").c_str()), 0);

  const std::vector<Rec> in = Records(srcBytes), got = Records(out);
  const std::vector<Rec> a = NonAudio(in), c = NonAudio(got);
  ASSERT_EQ(a.size(), c.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(c[i].tag, a[i].tag) << i;
    EXPECT_EQ(c[i].time, a[i].time) << i;
    EXPECT_EQ(c[i].payload, a[i].payload) << i;
  }
  EXPECT_EQ(Times(IndexOf(out)), Times(IndexOf(srcBytes)));
  ExpectAudioEvery64(got, D);
  const ZQ_Header h = HeaderOf(out);
  EXPECT_EQ(h.durationMs, D);
  EXPECT_TRUE(zq::IsUnlocked(h));
  const uint32_t extendSize = h.extendSize;  // a packed field
  EXPECT_EQ(extendSize, 0u);

  std::vector<std::string> inPk, outPk;
  for (const Rec& r : in)
    if (r.tag == AUDIO) inPk.push_back(r.payload);
  for (const Rec& r : got)
    if (r.tag == AUDIO) outPk.push_back(r.payload);
  const std::vector<int16_t> before = DecodeAll(inPk), after = DecodeAll(outPk);
  ASSERT_EQ(before.size(), after.size());
  std::vector<int16_t> want;
  for (int16_t v : before) want.push_back(static_cast<int16_t>(v * 50 / 100));
  EXPECT_LT(RelativeErrorAtBestLag(after, want), 0.1);
  EXPECT_GT(RelativeErrorAtBestLag(after, before), 0.4);  // not the old level
}

TEST_F(AdvSaveTest, LockedSourceStaysLockedForTheNewDuration) {
  zqtest::MediaBuilder b = RealRecording({.keyFrames = 3, .msPerKeyFrame = 256});
  std::string bytes = b.Build();
  ZQ_Header h = HeaderOf(bytes);
  h.lockWord = zq::LockedWord(h.durationMs, "secret");
  bytes.replace(0, sizeof h, std::string(reinterpret_cast<char*>(&h), sizeof h));
  const std::string src = dir.Write("src.zq", bytes);
  ASSERT_EQ(RunSave(dir.path(), src, 1, {{0, 512, 0, 0, 512, 100}}, {{0, 512, 0, 512, 0}}), 100);
  const ZQ_Header o = HeaderOf(Out());
  EXPECT_EQ(o.durationMs, 512u);
  EXPECT_EQ(o.lockWord, zq::LockedWord(512, "secret"));
  EXPECT_EQ(zqtest::FirstBrokenRule(Out()), "");
}

TEST_F(AdvSaveTest, CutRepaintsAndHoldMovesTheNextKeyFrame) {
  const std::string srcBytes = RealRecording({.keyFrames = 6, .msPerKeyFrame = 256}).Build();
  const std::string src = dir.Write("src.zq", srcBytes);
  const std::vector<FrameSegRecord> f = {{0, 512, 0, 512, 0},
                                         {512, 513, 512, 1024, 0},
                                         {512, 1024, 1024, 1024, 1},
                                         {1024, 1536, 1024, 1536, 0}};
  const std::vector<AudioSegRecord> a = {{0, 512, 0, 0, 512, 100},
                                         {512, 1024, -1, 0, 0, 0},
                                         {1024, 1536, 0, 1024, 1536, 100}};
  ASSERT_EQ(RunSave(dir.path(), src, 1, a, f), 100);
  const std::string out = Out();
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  // Copied keys, the repaint after the cut, the held key, the copied key.
  EXPECT_EQ(Times(IndexOf(out)), (std::vector<uint32_t>{0, 256, 512, 512, 1280}));
  const std::vector<Rec> got = Records(out);
  ExpectAudioEvery64(got, 1536);
  // The repaint is one raw picture of the source at 1023 ms, coded whole.
  const std::vector<zqIndex> idx = IndexOf(out);
  const Rec* repaint = nullptr;
  for (const Rec& r : got)
    if (r.offset == idx[2].offset) repaint = &r;
  ASSERT_NE(repaint, nullptr);
  ASSERT_EQ(repaint->tag, FRAME);
  ScreenBlock sb;
  std::memcpy(&sb, repaint->payload.data(), sizeof sb);
  EXPECT_EQ(sb.compressionKind, ZQ_COMPRESS_ZLIB);
  EXPECT_EQ(sb.right, 63);
  EXPECT_EQ(sb.bottom, 47);
  // Nothing of the cut range is left, and the copied audio is the source's.
  std::map<uint32_t, std::string> srcAudio;
  for (const Rec& r : Records(srcBytes))
    if (r.tag == AUDIO) srcAudio[r.time] = r.payload;
  for (const Rec& r : got) {
    if (r.tag == AUDIO && (r.time < 512 || r.time >= 1024)) {
      EXPECT_EQ(r.payload, srcAudio[r.time]) << r.time;
    }
    if (r.tag != AUDIO) {
      EXPECT_FALSE(r.time > 512 && r.time < 1024) << int(r.tag) << " " << r.time;
    }
  }
}

TEST_F(AdvSaveTest, HoldOnANonKeyFramePaintsItAndGoesOn) {
  const std::string srcBytes = RealRecording({.keyFrames = 8, .msPerKeyFrame = 256}).Build();
  const std::string src = dir.Write("src.zq", srcBytes);
  const std::vector<FrameSegRecord> f = {{0, 1088, 0, 1088, 0},
                                         {1088, 1536, 1088, 1088, 1},
                                         {1536, 1984, 1088, 1536, 0},
                                         {1984, 2048, 1536, 1600, 0}};
  const std::vector<AudioSegRecord> a = {{0, 1088, 0, 0, 1088, 100},
                                         {1088, 1536, -1, 0, 0, 100},
                                         {1536, 2048, 0, 1088, 1600, 100}};
  ASSERT_EQ(RunSave(dir.path(), src, 1, a, f), 100);
  const std::string out = Out();
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  EXPECT_EQ(Times(IndexOf(out)), (std::vector<uint32_t>{0, 256, 512, 768, 1024, 1088, 1728, 1984}));
  ExpectAudioEvery64(Records(out), 2048);
}

TEST_F(AdvSaveTest, ManyKeyFramesOverflowTheHeaderIndex) {
  const std::string srcBytes =
      RealRecording({.keyFrames = 250, .msPerKeyFrame = 64, .camera = false, .withCmd = false}).Build();
  const std::string src = dir.Write("src.zq", srcBytes);
  const int32_t D = 250 * 64;
  ASSERT_EQ(RunSave(dir.path(), src, 1, {{0, D, 0, 0, D, 100}}, {{0, D, 0, D, 0}}), 100);
  const std::string out = Out();
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  const ZQ_Header h = HeaderOf(out);
  EXPECT_EQ(h.indexCount, 250);
  EXPECT_EQ(out.size() - h.endOfData, 50u * 20);
  EXPECT_EQ(IndexOf(out).back().timeMs, 249u * 64);
}

TEST_F(AdvSaveTest, FailuresEndThePollAndKeepTheOldOutput) {
  const std::string src = dir.Write("src.zq", RealRecording({.keyFrames = 2}).Build());
  dir.Write("media.zq", "old");
  // The sound track ends before the picture does.
  EXPECT_EQ(RunSave(dir.path(), src, 1, {{0, 256, 0, 0, 256, 100}}, {{0, 512, 0, 512, 0}}), -1);
  // A missing audio-track source.
  EXPECT_EQ(RunSave(dir.path(), src + "?" + dir.File("no.zqa"), 2, {{0, 512, 1, 0, 512, 100}},
                    {{0, 512, 0, 512, 0}}),
            -1);
  EXPECT_EQ(dir.Read("media.zq"), "old");
}

std::string g_message;
void Capture(const char* text) { g_message = text; }

TEST_F(AdvSaveTest, MissingAudioComponentIsReportedAndFails) {
  const std::string src = dir.Write("src.zq", RealRecording({.keyFrames = 2}).Build());
  zqcore::SetComponentMessageHandler(&Capture);
  advedit::SetAudioLibraryName("libzqAudioAbsent.so");
  VorbisCOder::SetLibraryName("libzqAudioAbsent.so");
  EXPECT_EQ(RunSave(dir.path(), src, 1, {{0, 512, 0, 0, 512, 100}}, {{0, 512, 0, 512, 0}}), -1);
  advedit::SetAudioLibraryName(nullptr);
  VorbisCOder::SetLibraryName(nullptr);
  zqcore::SetComponentMessageHandler(nullptr);
  EXPECT_EQ(g_message, advedit::kZqAudioMissingText);
}

}  // namespace
