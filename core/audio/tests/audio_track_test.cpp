#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "audio_test_support.h"
#include "core/audio/audio_track.h"
#include "core/audio/vorbis_coder.h"
#include "plat/base/ticks.h"
#include "temp_dir.h"
#include "track_file.h"

namespace {

using audiotest::Block;

void Feed(int blocks, int16_t value = 1200) {
  for (int i = 0; i < blocks; ++i) {
    auto b = Block(static_cast<int16_t>(value + i));
    EXPECT_EQ(WriteTrackPcm(b.data(), 4096), 1);
  }
}

double ProcessCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class AudioTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    VorbisCOder::SetLibraryName(nullptr);
    SetErrorCode(0);
  }
  void TearDown() override { FinishAudioTrack(); }
  testsupport::TempDir dir;
};

TEST_F(AudioTrack, RecordsAVerifiableTrack) {
  const std::string path = dir.File("narration.zqa");
  ASSERT_EQ(OpenAudioTrack(path.c_str(), 48), 0);
  EXPECT_EQ(WriteTrackPcm(Block(1).data(), 4096), 0) << "stored before StartRecordAudio";
  EXPECT_EQ(StartRecordAudio(), 1);
  EXPECT_TRUE(TrackRecording());
  Feed(20);
  EXPECT_EQ(StopRecordAudio(), 1);
  EXPECT_FALSE(TrackRecording());
  FinishAudioTrack();
  audiotest::TrackFile f;
  audiotest::VerifyTrack(path, f);
  EXPECT_EQ(f.times.size(), 20u);
  EXPECT_EQ(RecorderErrorCode(), 0);
}

TEST_F(AudioTrack, OpeningAgainFinishesTheFirstTrack) {
  const std::string first = dir.File("first.zqa"), second = dir.File("second.zqa");
  ASSERT_EQ(OpenAudioTrack(first.c_str(), 32), 0);
  StartRecordAudio();
  Feed(5);
  ASSERT_EQ(OpenAudioTrack(second.c_str(), 32), 0);
  EXPECT_FALSE(TrackRecording());
  audiotest::TrackFile f1;
  audiotest::VerifyTrack(first, f1);
  EXPECT_EQ(f1.times.size(), 5u);
  StartRecordAudio();
  Feed(3);
  StopRecordAudio();
  FinishAudioTrack();
  audiotest::TrackFile f2;
  audiotest::VerifyTrack(second, f2);
  EXPECT_EQ(f2.times.size(), 3u);
}

TEST_F(AudioTrack, EncodeThreadWaitsForData) {
  ASSERT_EQ(OpenAudioTrack(dir.File("idle.zqa").c_str(), 32), 0);
  StartRecordAudio();
  const double before = ProcessCpuMs();
  plat::Sleep(600);
  const double used = ProcessCpuMs() - before;
  StopRecordAudio();
  // A polling thread would burn the whole 600 ms.
  EXPECT_LT(used, 150.0);
}

// The device callback runs on its own thread and does not stop when the
// track is finished.
TEST_F(AudioTrack, FinishingWaitsForACallbackInside) {
  std::atomic<bool> run{true};
  std::atomic<int> stored{0};
  std::thread device([&] {
    const auto b = Block(700);
    while (run) stored += WriteTrackPcm(b.data(), 4096);
  });
  for (int i = 0; i < 100; ++i) {
    const std::string path = dir.File("t" + std::to_string(i) + ".zqa");
    ASSERT_EQ(OpenAudioTrack(path.c_str(), 32), 0);
    const int before = stored.load();
    StartRecordAudio();
    for (int wait = 0; stored.load() < before + 3; ++wait) {
      ASSERT_LT(wait, 5000) << "the device's blocks are not stored";
      plat::Sleep(1);
    }
    FinishAudioTrack();
    audiotest::TrackFile f;
    audiotest::VerifyTrack(path, f);
    EXPECT_FALSE(f.times.empty());
  }
  run = false;
  device.join();
}

TEST_F(AudioTrack, UnwritablePathFails) {
  EXPECT_EQ(OpenAudioTrack(dir.File("no/such/folder/t.zqa").c_str(), 32), -1);
  EXPECT_EQ(OpenAudioTrack(nullptr, 32), -1);
  EXPECT_EQ(WriteTrackPcm(Block(1).data(), 4096), 0);
}

}  // namespace
