// The play list's byte layout, its record kinds, the sources text, the
// readers' volume rule and the check that guards every hand-over.
#include <gtest/gtest.h>

#include "advedit/audio_track_encoder.h"
#include "audioeditor/play_list_records.h"
#include "player/play_list.h"

namespace {

// The library's records share their global names with the save's.
using audioeditor::AudioSegRecord;
using audioeditor::FrameSegRecord;
using namespace audioeditor;

TEST(PlayListRecordsTest, RecordsArePackedLittleEndianWithoutPadding) {
  const auto f = PackFrameRecords({{0x01020304, -2, 0x7FFFFFFF, 64, 1}});
  const std::vector<uint8_t> wantF = {4,    3,    2,  1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0x7F, 64, 0, 0,    0,    1,    0,    0,    0};
  EXPECT_EQ(f, wantF);
  const auto a = PackAudioRecords({{0, 640, -1, 0, 0, 0}, {640, 1280, 2, 5000, 5640, 250}});
  ASSERT_EQ(a.size(), 48u);
  const std::vector<uint8_t> second(a.begin() + 24, a.end());
  const std::vector<uint8_t> wantA = {0x80, 2,    0, 0, 0,    5,    0, 0, 2,   0, 0, 0,
                                      0x88, 0x13, 0, 0, 0x08, 0x16, 0, 0, 250, 0, 0, 0};
  EXPECT_EQ(second, wantA);
  EXPECT_EQ(a[8], 0xFF) << "silence is file -1";
  // Back again, and a part record at the end is not a record.
  std::vector<uint8_t> cut = a;
  cut.resize(47);
  ASSERT_EQ(UnpackAudioRecords(cut).size(), 1u);
  const auto back = UnpackAudioRecords(a);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].srcPos, 5000);
  EXPECT_EQ(back[1].volPercent, 250);
  EXPECT_EQ(UnpackFrameRecords(f)[0].posEnd, -2);
}

TEST(PlayListRecordsTest, KindsAreToldApartHoldFirst) {
  struct Case {
    FrameSegRecord f;
    FrameKind want;
  };
  for (const Case& c : std::vector<Case>{{{100, 101, 500, 500, 0}, FrameKind::Hold},  // 1 ms, yet a hold
                                         {{100, 101, 500, 501, 0}, FrameKind::Bridge},
                                         {{100, 101, 500, 9000, 0}, FrameKind::Bridge},
                                         {{100, 5000, 700, 700, 1}, FrameKind::Hold},
                                         {{100, 5000, 700, 5600, 0}, FrameKind::Normal}})
    EXPECT_EQ(FrameKindOf(c.f), c.want) << c.f.pos << ".." << c.f.posEnd << " " << c.f.srcPos << ".." << c.f.srcPosEnd;
}

TEST(PlayListRecordsTest, SourcesAreJoinedWithoutOuterSeparators) {
  EXPECT_EQ(JoinSources({"/p/media.zq"}), "/p/media.zq");
  EXPECT_EQ(JoinSources({"/p/media.zq", "/t/a.zqa", "/t/b.zqa"}), "/p/media.zq?/t/a.zqa?/t/b.zqa");
}

// Both readers scale a sample of volume v as v x s / 100, clipped at
// 3276700 / v to +-32767.
TEST(PlayListRecordsTest, BothReadersApplyTheVolumeRule) {
  struct Case {
    int32_t vol;
    int16_t in, want;
  };
  const std::vector<Case> cases = {{200, 16382, 32764},   {200, 16383, 32767},  {200, -16383, -32767},
                                   {200, -16382, -32764}, {50, -32768, -16384}, {50, 32767, 16383},
                                   {0, 12345, 0},         {1, 32767, 327},      {150, -7, -10}};
  for (const Case& c : cases) {
    int16_t player = c.in;
    zqplayer::ScaleSamples(&player, 1, c.vol);
    EXPECT_EQ(player, c.want) << "player, volume " << c.vol << " sample " << c.in;
    int16_t saved = 0;
    advedit::ScaleVolume(&c.in, &saved, 2, c.vol);
    EXPECT_EQ(saved, c.want) << "save, volume " << c.vol << " sample " << c.in;
  }
}

TEST(PlayListRecordsTest, OneRecordEachDescribesTheUneditedMedia) {
  EXPECT_EQ(CheckPlayList({"/p/media.zq"}, {{0, 9000, 0, 9000, 1}}, {{0, 9000, 0, 0, 9000, 80}}), "");
}

TEST(PlayListRecordsTest, ListsThatBreakTheReadersRulesAreRefused) {
  const std::vector<std::string> two = {"/p/media.zq", "/t/n.zqa"};
  const std::vector<FrameSegRecord> frames = {
      {0, 3000, 0, 3000, 1}, {3000, 3001, 3000, 5001, 0}, {3001, 5001, 5001, 7001, 0}};
  const std::vector<AudioSegRecord> audio = {{0, 3000, 0, 0, 3000, 100}, {3000, 5001, 0, 5000, 7001, 100}};
  ASSERT_EQ(CheckPlayList(two, frames, audio), "");
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    std::vector<FrameSegRecord> frames;
    std::vector<AudioSegRecord> audio;
  };
  auto f = [&](size_t i, FrameSegRecord r) {
    auto c = frames;
    c[i] = r;
    return c;
  };
  auto a = [&](size_t i, AudioSegRecord r) {
    auto c = audio;
    c[i] = r;
    return c;
  };
  const std::vector<Case> cases = {
      {"no sources", {}, frames, audio},
      {"an empty path", {"/p/media.zq", ""}, frames, audio},
      {"a path of 256", {"/p/media.zq", "/" + std::string(255, 'x')}, frames, audio},
      {"a path with ?", {"/p/media.zq", "/t/why?.zqa"}, frames, audio},
      {"no frames", two, {}, audio},
      {"first frame not at 0", two, f(0, {64, 3000, 64, 3000, 1}), audio},
      {"first frame not from 0", two, f(0, {0, 3000, 64, 3064, 1}), audio},
      {"a jump back in the source", two, f(2, {3001, 5001, 4000, 6000, 0}), audio},
      {"a gap on the timeline", two, f(2, {3002, 5001, 5001, 7000, 0}), audio},
      {"no audio", two, frames, {}},
      {"audio not from 0", two, frames, a(0, {64, 3000, 0, 64, 3000, 100})},
      {"a gap in the audio", two, frames, a(1, {3064, 5001, 0, 5064, 7001, 100})},
      {"audio shorter than the picture", two, frames, a(1, {3000, 4936, 0, 5000, 6936, 100})},
      {"a file not listed", two, frames, a(1, {3000, 5001, 2, 0, 2001, 100})},
      {"a negative volume", two, frames, a(1, {3000, 5001, 1, 0, 2001, -5})},
      {"a source range of another length", two, frames, a(1, {3000, 5001, 1, 0, 2000, 100})},
      {"a file read backwards",
       two,
       frames,
       {{0, 1000, 1, 5000, 6000, 100}, {1000, 3000, 1, 0, 2000, 100}, {3000, 5001, -1, 0, 0, 0}}},
      {"the media heard off its picture", two, frames, a(1, {3000, 5001, 0, 5064, 7065, 100})},
  };
  for (const Case& c : cases) EXPECT_NE(CheckPlayList(c.sources, c.frames, c.audio), "") << c.what;
}

}  // namespace
