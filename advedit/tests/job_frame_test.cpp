// The library frame: progress words, the bit-rate setting, argument limits,
// the audio-track header queries and LZMA packing.
#include <gtest/gtest.h>

#include <lzma/LzmaDec.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "advedit/adv_exports.h"
#include "advedit/adv_save.h"
#include "advedit/lzma_pack.h"
#include "core/format/lzma_unpack.h"
#include "core/picture/key_frame_picture.h"
#include "plat/base/job_family.h"
#include "plat/base/job_progress.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

TEST(JobProgressTest, WeightedSumTruncatesEachTerm) {
  plat::JobProgress p;
  p.Start({45, 50, 5});
  p.SetPhase(0, 100);
  p.SetPhase(1, 99);
  p.SetPhase(2, 100);
  EXPECT_EQ(p.Read(), 45 + 49 + 5);
  p.SetPhase(1, 100);
  EXPECT_EQ(p.Read(), 100);
}

TEST(JobProgressTest, FinishFailsWhenAWeightedPhaseIsShort) {
  plat::JobProgress p;
  p.Start({45, 50, 0, 5});
  p.SetPhase(0, 100);
  p.SetPhase(1, 100);
  p.Finish();  // phase 2 weighs nothing; the last is set by Finish
  EXPECT_EQ(p.Read(), 100);
  p.Start({45, 50, 5});
  p.SetPhase(0, 100);
  p.SetPhase(1, 80);
  p.Finish();
  EXPECT_EQ(p.Read(), -1);
}

TEST(JobFamilyTest, SecondStartWhileOneRunsIsRefused) {
  static plat::JobFamily family{"test family"};
  static plat::JobProgress progress;
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  auto body = [&] {
    ++runs;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    family.Finish([&] { progress.SetPhase(0, 100); });
  };
  ASSERT_TRUE(family.Start([&] { progress.Start({100}); }, body, [] {}));
  progress.SetPhase(0, 40);
  EXPECT_FALSE(family.Start([&] { progress.Start({100}); }, body, [] {}));
  EXPECT_EQ(progress.Read(), 40);  // the running job's words are untouched
  release = true;
  for (int i = 0; i < 5000 && family.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(progress.Read(), 100);
  EXPECT_EQ(runs.load(), 1);
  // Once finished, the family takes the next job.
  release = true;
  EXPECT_TRUE(family.Start([&] { progress.Start({100}); }, body, [] {}));
  for (int i = 0; i < 5000 && family.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(runs.load(), 2);
}

TEST(JobFamilyTest, AnExceptionInTheWorkerEndsAsFailure) {
  static plat::JobFamily family{"test family"};
  static plat::JobProgress progress;
  ASSERT_TRUE(family.Start([&] { progress.Start({100}); },
                           [] { throw std::runtime_error("boom"); }, [&] { progress.Fail(); }));
  for (int i = 0; i < 5000 && family.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(family.Running());
  EXPECT_EQ(progress.Read(), -1);
}

TEST(JobFamilyTest, DestroyingTheFamilyWaitsForItsJob) {
  // A library unloaded or a process exiting while a job runs: the job ends
  // before the family and the words it writes go.
  std::atomic<bool> finished{false};
  {
    plat::JobFamily family{"test family"};
    ASSERT_TRUE(family.Start([] {},
                             [&] {
                               std::this_thread::sleep_for(std::chrono::milliseconds(100));
                               family.Finish([&] { finished = true; });
                             },
                             [] {}));
  }
  EXPECT_TRUE(finished.load());
}

TEST(JobFrameTest, PollsBeforeAnyJobReadFailure) {
  EXPECT_EQ(GetImportProgress(), -1);
  EXPECT_EQ(zqGetSavePercent(), -1);
  ImportProgress().Fail(-2);
  EXPECT_EQ(GetImportProgress(), -2);
  ImportProgress().Fail(0);
}

TEST(JobFrameTest, BitrateKeepsTheLow16Bits) {
  EXPECT_EQ(zqSetAudioBitrate(0x10030), 1);
  EXPECT_EQ(AudioBitrate(), 48);
}

TEST(JobFrameTest, TooLongArgumentsAreRefused) {
  const std::string longPath(300, 'a');
  EXPECT_EQ(zqWaveSampling(longPath.c_str(), nullptr, 0, 64, 1, 0), 0);
  int16_t s[4];
  EXPECT_EQ(zqWaveSampling(longPath.c_str(), s, 0, 64, 1, 0), 0);
  EXPECT_EQ(zqGetWaveSamplingProgress(), -1);
  EXPECT_EQ(zqAudioReEncode("/tmp/x", longPath.c_str(), 32), 0);
  EXPECT_EQ(zqGetAudioReEncodeState(), -2);
  FrameSegRecord f{0, 64, 0, 64, 0};
  EXPECT_EQ(zqAdvSave(longPath.c_str(), "/tmp/a", 1, nullptr, 0, &f, 1), 0);
  EXPECT_EQ(zqGetSavePercent(), -1);
}

TEST(JobFrameTest, SourceListsSplitIntoExactlyCountEntries) {
  struct Case {
    std::string joined;
    int32_t count;
    bool ok;
    std::vector<std::string> parts;
  };
  const std::string e255(255, 'p'), e256(256, 'p');
  const std::vector<Case> cases = {
      {"a?b?c", 3, true, {"a", "b", "c"}},
      {"a?b?c", 2, true, {"a", "b"}},
      {"a", 2, true, {"a", ""}},
      {e255 + "?b", 2, true, {e255, "b"}},
      {e256 + "?b", 2, false, {}},
      {std::string(260, 'q'), 1, false, {}},
      {"a", 0, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    EXPECT_EQ(SplitSourceList(c.joined.c_str(), c.count, out), c.ok) << c.joined.substr(0, 8);
    if (c.ok) {
      EXPECT_EQ(out, c.parts);
    }
  }
}

TEST(JobFrameTest, AudioTrackHeaderQueries) {
  testsupport::TempDir dir;
  EXPECT_EQ(zqaGetDuration(dir.File("none.zqa").c_str()), 0);
  EXPECT_EQ(zqaVideoExists(dir.File("none.zqa").c_str()), -1);
  AudioTrackHeader h{1, 12345, 160, 0, 23, 0};
  const std::string half = dir.Write("half.zqa", std::string(reinterpret_cast<char*>(&h), sizeof h));
  EXPECT_EQ(zqaGetDuration(half.c_str()), 12345);
  EXPECT_EQ(zqaVideoExists(half.c_str()), 0);
  h.pictureHeight = 120;
  const std::string cam = dir.Write("cam.zqa", std::string(reinterpret_cast<char*>(&h), sizeof h));
  EXPECT_EQ(zqaVideoExists(cam.c_str()), 1);
  EXPECT_EQ(zqaGetDuration(dir.Write("short.zqa", "abc").c_str()), 0);
}

TEST(LzmaPackTest, UnpacksToTheSameBytes) {
  std::vector<uint8_t> src(50000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
  std::vector<uint8_t> packed(src.size() + 1024);
  size_t len = packed.size();
  ASSERT_EQ(LzmaPackBlock(packed.data(), &len, src.data(), src.size(), 9), SZ_OK);
  EXPECT_GT(len, kLzmaPropsBytes);
  EXPECT_LT(len, src.size());
  std::vector<uint8_t> back(src.size());
  size_t got = back.size();
  ASSERT_EQ(zq::LzmaUnpackBlock(back.data(), &got, packed.data(), len), SZ_OK);
  EXPECT_EQ(got, src.size());
  EXPECT_EQ(back, src);
}

TEST(LzmaPackTest, RoomIsCountedWithTheProperties) {
  std::vector<uint8_t> src(4096, 1);
  std::vector<uint8_t> dst(64, 0xEE);
  // Room for the properties and a stream of a few bytes only.
  size_t len = 5;
  EXPECT_NE(LzmaPackBlock(dst.data(), &len, src.data(), src.size(), 9), SZ_OK);
  // Whatever the coder needs, nothing is written past the room given.
  size_t small = 16;
  LzmaPackBlock(dst.data(), &small, src.data(), src.size(), 9);
  for (size_t i = 16; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;
}

}  // namespace
