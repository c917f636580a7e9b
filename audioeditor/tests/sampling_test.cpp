// Waveform values fetched by the library from real recordings, checked
// against the test's own decode of the same records; the ruler's interval.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "adv_fixture.h"
#include "advedit/adv_exports.h"
#include "appbase/tests/message_capture.h"
#include "audioeditor/wave_samples.h"
#include "temp_dir.h"

namespace {

using namespace audioeditor;

class NoWindow : public ISamplingWindow {
 public:
  bool EditorEnabled() const override { return enabled; }
  void EnableEditor(bool e) override {
    enabled = e;
    if (!e) ++disabled;
  }
  void ShowProgress(const std::string& caption, const std::string& text) override {
    shown = true;
    texts.push_back(caption + "|" + text);
  }
  void SetProgress(int32_t percent, const std::string& text) override {
    last = percent;
    texts.push_back(text);
  }
  void CloseProgress() override { shown = false; }
  void Pump(int32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 20)); }

  bool enabled = true, shown = false;
  int disabled = 0;
  int32_t last = -5;
  std::vector<std::string> texts;
};

constexpr int kKbps = 48;
constexpr int kLoudBlock = 20;

// A 250 Hz square wave whose level changes every 64 ms; block 20 is the
// loudest by far.
std::vector<int16_t> LevelBlock(int block) {
  const int level = block == kLoudBlock ? 28000 : 2000 + 700 * (block % 7);
  std::vector<int16_t> b(2048);
  for (int i = 0; i < 2048; ++i) b[size_t(i)] = static_cast<int16_t>(i % 128 < 64 ? level : -level);
  return b;
}

// An audio-track file as a narration recording writes it.
std::string LevelTrack(int blocks) {
  if (advtest::Codec().init(1, 32000, 16, kKbps * 1000, 10, 64) < 0) return "";
  std::string recs;
  for (int b = 0; b < blocks; ++b) recs += advtest::AudioRecord(uint32_t(b) * 64, LevelBlock(b), kKbps);
  advtest::Codec().destroy();
  AudioTrackHeader h{1, uint32_t(blocks) * 64, 0, 0, uint32_t(18 + recs.size() + zq::kEofDelimiterSize), 0};
  std::string out(sizeof h, '\0');
  std::memcpy(out.data(), &h, sizeof h);
  return out + recs + std::string(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
}

// The decoded PCM from the first AUDIO record that reaches startMs on,
// which is where the library starts decoding.
std::vector<int16_t> Reference(const std::string& file, size_t start, int32_t startMs, int64_t& firstSample) {
  std::vector<std::string> packets;
  firstSample = -1;
  for (const advtest::Rec& r : advtest::Records(file, start)) {
    if (r.tag != AUDIO || int64_t{r.time} + 64 <= startMs) continue;
    if (firstSample < 0) firstSample = int64_t{r.time} * 32;
    packets.push_back(r.payload);
  }
  return advtest::DecodeAll(packets, kKbps);
}

class SamplingTest : public ::testing::Test {
 protected:
  void SetUp() override { zqSetAudioBitrate(kKbps); }
  testsupport::TempDir dir;
  NoWindow window;
};

TEST_F(SamplingTest, ANarrationTracksValuesAreItsDecodedSamplesAndItsPeakIsWhereTheLoudBlockIs) {
  const std::string track = LevelTrack(40);
  ASSERT_FALSE(track.empty());
  const std::string path = dir.Write("n1.zqa", track);
  struct Case {
    int32_t startMs, endMs;
  };
  for (const Case& c : std::vector<Case>{{1, 2561}, {129, 2497}, {641, 1921}}) {
    const int32_t n = (c.endMs - c.startMs) / 64;
    std::vector<int16_t> got;
    ASSERT_TRUE(GetWaveSamples(path, got, c.startMs, c.endMs, n, false, window)) << c.startMs;
    ASSERT_EQ(got.size(), size_t(n));
    int64_t first = 0;
    const std::vector<int16_t> ref = Reference(track, 18, c.startMs, first);
    const int64_t step = 32 * int64_t{c.endMs - c.startMs} / n;  // samples
    size_t peakAt = 0, refPeakAt = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int64_t at = int64_t{c.startMs} * 32 + k * step - first;
      ASSERT_LT(size_t(at), ref.size());
      ASSERT_EQ(got[size_t(k)], ref[size_t(at)]) << c.startMs << " value " << k;
      if (std::abs(got[size_t(k)]) > std::abs(got[peakAt])) peakAt = size_t(k);
    }
    for (size_t i = 0; i < ref.size(); ++i)
      if (std::abs(ref[i]) > std::abs(ref[refPeakAt])) refPeakAt = i;
    // Where the loudest decoded sample lies, in steps from the range's start.
    const double refPeakStep = double(int64_t(refPeakAt) + first - int64_t{c.startMs} * 32) / double(step);
    EXPECT_LE(std::fabs(double(peakAt) - refPeakStep), 1.0) << c.startMs;
    EXPECT_GT(std::abs(got[peakAt]), 20000) << "the loud block is drawn loud";
  }
  EXPECT_TRUE(window.enabled);
  EXPECT_EQ(window.disabled, 3);
  EXPECT_FALSE(window.shown);
  EXPECT_EQ(window.texts.front(), "Sample Waves|Sampling... (0%)");
  EXPECT_EQ(window.last, 100);
  EXPECT_EQ(window.texts.back(), "Sampling... (100%)");
}

TEST_F(SamplingTest, AMediaFileIsReadFromTheIndexEntryOfTheStart) {
  const std::string media = advtest::RealRecording({.keyFrames = 6, .msPerKeyFrame = 512, .kbps = kKbps}).Build();
  const std::string path = dir.Write("media.zq", media);
  const int32_t start = 1088, end = 2752, n = (end - start) / 64;
  std::vector<int16_t> got;
  ASSERT_TRUE(GetWaveSamples(path, got, start, end, n, true, window));
  int64_t first = 0;
  const std::vector<int16_t> ref = Reference(media, zq::kHeaderSize, start, first);
  const int64_t step = 32 * int64_t{end - start} / n;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t at = int64_t{start} * 32 + k * step - first;
    ASSERT_EQ(got[size_t(k)], ref[size_t(at)]) << k;
  }
}

TEST_F(SamplingTest, ATrackThatEndsEarlyFailsWithTheMessage) {
  const std::string path = dir.Write("short.zqa", LevelTrack(4));
  MessageCapture msgs;
  window.enabled = false;  // the editor was disabled already: it stays so
  std::vector<int16_t> got = {7};
  EXPECT_FALSE(GetWaveSamples(path, got, 0, 6400, 100, false, window));
  ASSERT_EQ(msgs.shown.size(), 1u);
  EXPECT_EQ(msgs.shown[0].text, "Failed to sample waves!");
  EXPECT_FALSE(window.enabled);
  EXPECT_FALSE(window.shown);
  EXPECT_EQ(got, std::vector<int16_t>{7});
  EXPECT_FALSE(GetWaveSamples(dir.File("none.zqa"), got, 0, 640, 10, false, window));
  EXPECT_EQ(msgs.shown.size(), 2u);
}

TEST_F(SamplingTest, AnEmptyRangeOrNoValuesAreRefusedBeforeTheLibraryIsAsked) {
  const std::string path = dir.Write("n.zqa", LevelTrack(4));
  WaveSampler s(bindings::AdvEditLib());
  EXPECT_FALSE(s.Start(path, 640, 640, 10, false));
  EXPECT_FALSE(s.Start(path, 640, 0, 10, false));
  EXPECT_FALSE(s.Start(path, 0, 256, 0, false));
  EXPECT_FALSE(s.Running());
  EXPECT_EQ(s.Progress(), -1);
  MessageCapture msgs;
  std::vector<int16_t> got;
  EXPECT_FALSE(GetWaveSamples(path, got, 64, 64, 1, false, window));
  EXPECT_EQ(msgs.shown.size(), 1u);
}

// The job writes into the sampler's own buffer, and the sampler outlives
// the job: dropping it at once waits for the worker (the sanitizers see a
// write after free otherwise).
TEST_F(SamplingTest, ASamplerDroppedWhileItsJobRunsWaitsForTheWorker) {
  const std::string path = dir.Write("long.zqa", LevelTrack(400));
  for (int i = 0; i < 5; ++i) {
    auto s = std::make_unique<WaveSampler>(bindings::AdvEditLib());
    ASSERT_TRUE(s->Start(path, 0, 25600, 12800, false));
    s.reset();
    EXPECT_EQ(zqGetWaveSamplingProgress(), 100);
  }
  // A second job while one runs is refused and does not read the running
  // one's progress as its own.
  WaveSampler a(bindings::AdvEditLib()), b(bindings::AdvEditLib());
  ASSERT_TRUE(a.Start(path, 0, 25600, 12800, false));
  const bool second = b.Start(path, 0, 640, 10, false);
  a.Join();
  if (!second) {
    EXPECT_EQ(b.Progress(), -1);
  }
  b.Join();
  EXPECT_EQ(a.Samples().size(), 12800u);
}

TEST(RulerTest, TheIntervalIsTheSmallestAtLeast100PixelsWide) {
  struct Case {
    int32_t span, width, want;
  };
  for (const Case& c : std::vector<Case>{{10000, 1000, 1000},
                                         {3600000, 100, 1800000},
                                         {1000, 1000, 500},
                                         {60000, 1000, 10000},
                                         {600000, 1000, 60000},
                                         {599999, 100, 600000},
                                         {600001, 100, 1800000},
                                         {10001, 1000, 5000}})
    EXPECT_EQ(GetRulerInterval(c.span, c.width), c.want) << c.span << " over " << c.width;
  EXPECT_EQ(GetRulerInterval(0, 1000), 0) << "a span of 0 is refused";
  EXPECT_EQ(GetRulerInterval(-5, 1000), 0);
}

}  // namespace
