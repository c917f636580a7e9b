// Whole recordings through the exports, on an X server of the test's own and
// the test sound server's sine microphone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "core/audio/system_sound.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/engine_timings.h"
#include "core/engine/grab_thread.h"
#include "core/engine/recorder_context.h"
#include "core/engine/tests/media_walk.h"
#include "core/format/media_exports.h"
#include "plat/base/ticks.h"
#include "plat/screen/testing/x_test_display.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using enginetest::Walk;
using enginetest::WalkFile;

namespace {

constexpr char kMicrophone[] = "Sine microphone";
constexpr int kW = 640, kH = 480;

std::string g_display;

std::unique_ptr<plat::screen::ScreenSource> OpenTestScreen() {
  return plat::screen::OpenX11Screen(g_display.c_str());
}

std::vector<uint8_t> Pattern(int w, int h, int shift) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      const bool on = ((x + shift) / 8 + y / 8) % 2;
      p[0] = on ? 200 : 30;
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x + shift);
      p[3] = 0;
    }
  return px;
}

// Sets up and starts a recording of the whole test screen as the recorder
// does; false when the sound device or the start did not come up.
bool StartRecording(const std::string& media, const std::string& inteIndex) {
  if (EncoderSetFilename(media.c_str(), "", inteIndex.c_str()) != 1) return false;
  SetCaptureArea(0, 0, kW - 1, kH - 1);
  SetCaptureFrameRate(10);
  EncoderInitDevice();
  if (EncoderQueryDevice() != 1) return false;
  EncoderStart(0);
  return TheRecorder().run.started.load() == 1;
}

// Sound every 64 ms from 0 to the file's duration, without a gap.
void ExpectContinuousSound(const Walk& w) {
  const std::vector<int32_t> t = w.AudioTimes();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), 0);
  for (size_t i = 1; i < t.size(); ++i) ASSERT_EQ(t[i], t[i - 1] + 64) << "record " << i;
  EXPECT_EQ(static_cast<uint32_t>(t.back() + 64), +w.hi.header.durationMs);
}

// Every index entry names a key frame of the file.
void ExpectIndexAtKeyFrames(const Walk& w) {
  ASSERT_FALSE(w.hi.entries.empty());
  for (const zqIndex& e : w.hi.entries)
    EXPECT_TRUE(w.KeyFrameAt(e.offset, static_cast<int32_t>(e.timeMs))) << e.timeMs;
}

bool HasEntryAt(const Walk& w, uint32_t time) {
  for (const zqIndex& e : w.hi.entries)
    if (e.timeMs == time) return true;
  return false;
}

class EngineX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new screentest::XvfbServer(kW, kH, 24);
    g_display = server_->display();
    SetRecordingScreenFactory(&OpenTestScreen);
  }
  static void TearDownTestSuite() {
    SetRecordingScreenFactory(nullptr);
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok());
    TheEngineTimings() = EngineTimings{};
    zqSetAudioDevice(kMicrophone);
    painter_ = std::make_unique<screentest::XPainter>(g_display.c_str());
    ASSERT_TRUE(painter_->ok());
    ASSERT_TRUE(painter_->Show(40, 40, 200, 150, Pattern(200, 150, 0)));
    painter_->WarpPointer(100, 100);
  }
  void TearDown() override { EncoderStop(0); }

  // Changes the picture and moves the pointer for ms milliseconds.
  void Animate(uint32_t ms) {
    const uint32_t t0 = plat::GetTickCount();
    int step = 0;
    while (plat::GetTickCount() - t0 < ms) {
      ++step;
      painter_->Put(0, 0, 200, 40, Pattern(200, 40, step * 3));
      painter_->MovePointer(100 + (step * 7) % 300, 100 + (step * 5) % 200);
      painter_->Sync();
      plat::Sleep(100);
    }
  }

  static screentest::XvfbServer* server_;
  std::unique_ptr<screentest::XPainter> painter_;
  testsupport::TempDir dir_;
};
screentest::XvfbServer* EngineX11::server_ = nullptr;

TEST_F(EngineX11, RecordsANewFileThenContinuesIt) {
  const std::string media = dir_.File("lesson/media.zq");
  const std::string points = dir_.File("lesson/inteIndex.txt");
  painter_->MakeActive("Lecture notes", 1);
  ASSERT_TRUE(StartRecording(media, points));
  Animate(5000);
  EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
  EncoderStop(0);
  EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const Walk first = WalkFile(media);
  ASSERT_TRUE(first.ok);
  ExpectContinuousSound(first);
  ExpectIndexAtKeyFrames(first);
  const uint32_t d1 = first.hi.header.durationMs;
  EXPECT_NEAR(static_cast<double>(d1), 5000, 700);
  EXPECT_GE(first.Count(CURSOR), 5);
  ASSERT_GE(first.Count(CURSOR_PIC), 1);
  EXPECT_GT(first.Count(FRAME), 3);
  EXPECT_EQ(first.hi.entries.front().timeMs, 0u);

  painter_->MakeActive("Second title", 1);
  ASSERT_TRUE(StartRecording(media, points));
  EXPECT_EQ(TheRecorder().writer.startTimeMs, d1);
  Animate(3000);
  EncoderStop(0);
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const Walk both = WalkFile(media);
  ASSERT_TRUE(both.ok);
  ExpectContinuousSound(both);
  ExpectIndexAtKeyFrames(both);
  EXPECT_NEAR(static_cast<double>(both.hi.header.durationMs), d1 + 3000.0, 700);
  EXPECT_TRUE(HasEntryAt(both, d1)) << "the second span starts with a key frame";
  // The first span's records are kept as they were.
  ASSERT_GE(both.records.size(), first.records.size());
  EXPECT_EQ(both.records[first.records.size() - 1].offset, first.records.back().offset);

  const std::string text = enginetest::ReadText(points);
  EXPECT_EQ(text.rfind("ver=1.0\nlastFinalPos=0\n", 0), 0u) << text;
  EXPECT_NE(text.find("0,Lecture notes\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(d1) + ",Second title\n"), std::string::npos) << text;
}

// The names of the process's threads, the main thread's first.
std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  const std::string self = "/proc/self/task/" + std::to_string(::getpid());
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name = enginetest::ReadText(task.path().string() + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (task.path() == self)
      names.insert(names.begin(), name);
    else
      names.push_back(name);
  }
  return names;
}

TEST_F(EngineX11, EveryThreadOfARecordingHasAName) {
  ASSERT_TRUE(StartRecording(dir_.File("named/media.zq"), dir_.File("named/inteIndex.txt")));
  Animate(600);
  const std::vector<std::string> names = ThreadNames();
  EncoderStop(0);
  ASSERT_GE(names.size(), 3u);
  // A thread nobody named carries the program's own name.
  const std::string unnamed = names.front();
  std::string all;
  for (const std::string& n : names) all += n + ",";
  size_t unnamedThreads = 0;
  for (size_t i = 1; i < names.size(); ++i) unnamedThreads += names[i] == unnamed;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's own background thread is not ours.
  EXPECT_LE(unnamedThreads, 1u) << all;
#else
  EXPECT_EQ(unnamedThreads, 0u) << all;
#endif
  for (const char* expected : {"zqGrab", "zqScreen"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " in " << all;
}

TEST_F(EngineX11, PauseLeavesNoGapAndKeyFramesAreInTheFile) {
  const std::string media = dir_.File("media.zq");
  ASSERT_TRUE(StartRecording(media, dir_.File("inteIndex.txt")));
  const uint32_t t0 = plat::GetTickCount();
  Animate(1000);
  EncoderPause();
  SetErrorCode(ENCODER_SOUND_OVERFLOW);
  plat::Sleep(1500);
  EXPECT_EQ(EncoderState(), ENCODER_PAUSED) << "paused answers 2 over a recorded code";
  EncoderResume();
  EXPECT_EQ(EncoderState(), ENCODER_SOUND_OVERFLOW);
  SetErrorCode(0);
  Animate(1000);
  // Two callers at once get the same key frame.
  int32_t other = -2;
  std::thread second([&] { other = AddKeyFrame(); });
  plat::Sleep(10);
  const int32_t key = AddKeyFrame();
  second.join();
  EXPECT_EQ(other, key);
  Animate(1500);  // the file lags the sound: let the key frame reach it
  EncoderStop(700);
  const uint32_t wall = plat::GetTickCount() - t0;

  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const Walk w = WalkFile(media);
  ASSERT_TRUE(w.ok);
  ExpectContinuousSound(w);
  ExpectIndexAtKeyFrames(w);
  // The paused 1.5 s are not in media time.
  EXPECT_NEAR(static_cast<double>(w.hi.header.durationMs), wall - 1500.0, 600);
  ASSERT_GE(key, 0);
  EXPECT_EQ(key % 64, 0);
  EXPECT_TRUE(HasEntryAt(w, static_cast<uint32_t>(key))) << key;
  EXPECT_EQ(AddKeyFrame(), -1) << "no recording runs";
  // The stop trim: no picture or cursor record in the last 700 ms.
  const int32_t trimmed = static_cast<int32_t>(w.hi.header.durationMs) - 700;
  for (const zq::RecordInfo& r : w.records) {
    if (r.tag == FRAME || r.tag == CURSOR || r.tag == CURSOR_PIC) {
      EXPECT_LE(r.timeMs, trimmed);
    }
  }
}

TEST_F(EngineX11, CloseWithoutStartWritesNothing) {
  const std::string media = dir_.File("media.zq");
  ASSERT_EQ(EncoderSetFilename(media.c_str(), "", dir_.File("inteIndex.txt").c_str()), 1);
  SetCaptureArea(10, 10, 99, 99);
  CaptureMonitorRect mon{};
  ASSERT_EQ(GetCaptureMonitorRect(&mon), 1);
  EXPECT_EQ(mon.left, 0);
  EXPECT_EQ(mon.top, 0);
  EXPECT_EQ(mon.right, kW);
  EXPECT_EQ(mon.bottom, kH);
  EncoderInitDevice();
  EXPECT_EQ(EncoderQueryDevice(), 1);
  const uint32_t t0 = plat::GetTickCount();
  EXPECT_EQ(EncoderCloseDevice(), 1);
  EXPECT_LT(plat::GetTickCount() - t0, 2000u);
  EXPECT_EQ(TheRecorder().run.working.load(), 0);
  EXPECT_EQ(EncoderQueryDevice(), 0);
  EXPECT_FALSE(fs::exists(media));
}

TEST_F(EngineX11, SystemSoundIsMixedInOrLeftOffWithoutItsComponent) {
  struct Case {
    const char* name;
    const char* library;  // null: the real component
    int32_t enabledAfterStart;
  };
  const Case cases[] = {
      {"component present", nullptr, 1},
      {"component missing", "libDunwick-not-installed.so", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemSoundComponent::SetLibraryName(c.library);
    const std::string media = dir_.File(std::string("sys-") + std::to_string(&c - cases) + ".zq");
    ASSERT_EQ(EncoderSetFilename(media.c_str(), "", dir_.File("inteIndex.txt").c_str()), 1);
    EXPECT_EQ(EnableDunwick(1), 1);
    SetCaptureFrameRate(10);
    EncoderInitDevice();
    ASSERT_EQ(EncoderQueryDevice(), 1) << "the start does not fail";
    EncoderStart(0);
    EXPECT_EQ(TheRecorder().sound.systemAudioEnabled, c.enabledAfterStart);
    Animate(2000);
    EncoderStop(0);
    EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
    ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
    const Walk w = WalkFile(media);
    ASSERT_TRUE(w.ok);
    ExpectContinuousSound(w);
    EXPECT_GT(w.hi.header.durationMs, 1000u);
  }
  SystemSoundComponent::SetLibraryName(nullptr);
}

// Records with a piece a second and a key frame every half second until it
// is killed; writes "<media>.started" once the recording runs.
TEST_CHILD(record_until_killed) {
  g_display = args.at(0);
  const std::string media = args.at(1);
  SetRecordingScreenFactory(&OpenTestScreen);
  TheEngineTimings().pieceIntervalMs = 1000;
  zqSetAudioDevice(kMicrophone);
  if (!StartRecording(media, media + ".points")) return 2;
  FILE* f = std::fopen((media + ".started").c_str(), "w");
  if (f) std::fclose(f);
  for (;;) {
    AddKeyFrame();
    plat::Sleep(500);
  }
}

TEST_F(EngineX11, KilledRecordingIsRecoveredWhenTheNextStarts) {
  const std::string media = dir_.File("killed.zq");
  testsupport::Child child;
  ASSERT_TRUE(child.Start("record_until_killed", {g_display, media}));
  uint32_t started = 0;
  for (int i = 0; i < 300 && !started; ++i) {
    plat::Sleep(50);
    if (fs::exists(media + ".started")) started = plat::GetTickCount();
  }
  ASSERT_NE(started, 0u) << "the child did not start recording";
  Animate(5300);
  const uint32_t recorded = plat::GetTickCount() - started;
  ::kill(child.pid(), SIGKILL);
  child.Wait();
  ASSERT_TRUE(fs::exists(media + "._tmp"));

  // The next recording on the target brings the pieces in first.
  ASSERT_TRUE(StartRecording(media, dir_.File("inteIndex.txt")));
  const uint32_t recovered = TheRecorder().writer.startTimeMs;
  Animate(1000);
  EncoderStop(0);
  EXPECT_GE(recovered + 3000, recorded) << "recovered " << recovered << " of " << recorded;
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const Walk w = WalkFile(media);
  ASSERT_TRUE(w.ok);
  ExpectContinuousSound(w);
  ExpectIndexAtKeyFrames(w);
  EXPECT_GE(w.hi.entries.size(), 6u) << "several pieces were merged";
  EXPECT_TRUE(HasEntryAt(w, recovered));
  for (const auto& e : fs::directory_iterator(media + "._tmp"))
    EXPECT_EQ(e.path().filename().string().rfind("TMP", 0), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists(media + "._tmp/damaged"));
}

}  // namespace
