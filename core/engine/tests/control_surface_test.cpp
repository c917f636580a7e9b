// The control surface without devices: setup exports, the profile, the
// error code rule, an idle AddKeyFrame and the live-mode lock across
// processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "core/engine/encoder_exports.h"
#include "core/engine/recorder_context.h"
#include "core/engine/recording_profile.h"
#include "core/engine/tests/media_walk.h"
#include "core/engine/tests/leftover_fixtures.h"
#include "plat/base/ticks.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordingProfile, BitrateAndCameraSize) {
  struct Case {
    const char* name;
    const char* text;
    int kbps;
    int camera;
    int width, height, cameraKbps, preview;
  };
  const Case cases[] = {
      {"defaults without a profile element", "<audio><bitrate>64</bitrate></audio>", 32, 0, 0, 0, 96, 0},
      {"a bitrate it knows", "<profile><audio><bitrate>64</bitrate></audio></profile>", 64, 0, 0, 0, 96, 0},
      {"a bitrate it does not know", "<profile><audio><bitrate>80</bitrate></audio></profile>", 32, 0, 0, 0, 96, 0},
      {"bitrate only after <audio>", "<profile><bitrate>96</bitrate><audio></audio></profile>", 32, 0, 0, 0, 96, 0},
      {"large camera", "<profile><video><size>320x240</size><preview>1</preview></video></profile>", 32, 1, 320, 240, 320, 1},
      {"middle camera", "<profile><video><size>240x180</size></video></profile>", 32, 1, 240, 180, 192, 0},
      {"any other width is the small camera", "<profile><video><size>640x480</size></video></profile>", 32, 1, 160, 120, 96, 0},
      {"a zero size leaves the camera off", "<profile><video><size>0x0</size></video></profile>", 32, 0, 0, 0, 96, 0},
      {"an unclosed element is missing", "<profile><audio><bitrate>64</audio></profile>", 32, 0, 0, 0, 96, 0},
      {"an empty camera size is not the screen's",
       "<profile><audio><bitrate>48</bitrate></audio><video><bitrate>96</bitrate><size/><preview>1</preview></video>"
       "<screen><size>640x480</size></screen></profile>",
       48, 0, 0, 0, 96, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecorderCodecBlock codec = DefaultCodecBlock();
    const ProfileChoice p = ApplyRecordingProfile(c.text, codec);
    EXPECT_EQ(codec.audioKbps, c.kbps);
    EXPECT_EQ(p.cameraEnabled, c.camera);
    EXPECT_EQ(codec.cameraWidth, c.width);
    EXPECT_EQ(codec.cameraHeight, c.height);
    EXPECT_EQ(codec.cameraKbps, c.cameraKbps);
    EXPECT_EQ(codec.cameraPreview, c.preview);
  }
}

TEST(ControlSurface, SetupOfANewFile) {
  testsupport::TempDir dir;
  const std::string media = dir.File("course/lesson/media.zq");
  const std::string points = dir.File("course/lesson/inteIndex.txt");
  const std::string profile = dir.Write("profile.xml", "<profile><audio><bitrate>48</bitrate></audio></profile>");
  ASSERT_EQ(EncoderSetFilename(media.c_str(), profile.c_str(), points.c_str()), 1);
  RecorderContext& ctx = TheRecorder();
  EXPECT_TRUE(fs::is_directory(media + "._tmp"));
  EXPECT_EQ(ctx.writer.tempFolder, media + "._tmp/");
  EXPECT_EQ(enginetest::ReadText(points), "ver=1.0\nlastFinalPos=0\n");
  EXPECT_EQ(ctx.writer.codecBlock.audioKbps, 48);
  EXPECT_EQ(ctx.writer.outputOffset, zq::kHeaderSize);
  EXPECT_EQ(ctx.writer.startTimeMs, 0u);
  EXPECT_EQ(ctx.writer.nextPieceTimeMs, 60000u);
  EXPECT_EQ(ctx.screen.frameRate, 10);

  EXPECT_EQ(SetCaptureArea(10, 20, 649, 499), 1);
  EXPECT_EQ(SetCaptureArea(100, 20, 100, 499), 1);  // empty: refused
  EXPECT_EQ(SetCaptureArea(10, 500, 649, 499), 1);  // upside down: refused
  EXPECT_EQ(ctx.screen.captureRect.left, 10);
  EXPECT_EQ(ctx.screen.captureRect.bottom, 499);
  EXPECT_EQ(SetCaptureFrameRate(1), -1);
  EXPECT_EQ(ctx.screen.frameRate, 10);
  EXPECT_EQ(SetCaptureFrameRate(30), 0);
  EXPECT_EQ(ctx.screen.frameRate, 30);
  EXPECT_EQ(SetHardAcceleration(3), -1);

  // The index-points file of an earlier recording is kept.
  { std::ofstream(points, std::ios::app) << "0,Notes\n"; }
  ASSERT_EQ(EncoderSetFilename(media.c_str(), "", points.c_str()), 1);
  EXPECT_EQ(enginetest::ReadText(points), "ver=1.0\nlastFinalPos=0\n0,Notes\n");
  EXPECT_EQ(ctx.screen.captureRect.right, 0) << "a new setup forgets the area";
  EXPECT_EQ(ctx.writer.codecBlock.audioKbps, 32);
}

TEST(ControlSurface, AnExistingFileIsContinued) {
  testsupport::TempDir dir;
  const std::string media = dir.File("media.zq");
  enginetest::RecordFinished(media, 3000);
  const enginetest::Walk w = enginetest::WalkFile(media);
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(EncoderSetFilename(media.c_str(), "", dir.File("i.txt").c_str()), 1);
  const RecorderContext& ctx = TheRecorder();
  EXPECT_EQ(ctx.writer.outputOffset, w.hi.header.endOfData - zq::kEofDelimiterSize);
  EXPECT_EQ(ctx.writer.startTimeMs, w.hi.header.durationMs);
  EXPECT_EQ(ctx.writer.nextPieceTimeMs, w.hi.header.durationMs + 60000);
}

TEST(ControlSurface, ErrorCodeKeepsAFileFailure) {
  struct Case {
    int first, later, kept;
  };
  const Case cases[] = {{4, 6, 6}, {3, 6, 3}, {3, 13, 3}, {10, 3, 3}, {3, 0, 0}};
  for (const Case& c : cases) {
    SetErrorCode(0);
    SetErrorCode(c.first);
    SetErrorCode(c.later);
    EXPECT_EQ(RecorderErrorCode(), c.kept) << c.first << " then " << c.later;
  }
  SetErrorCode(0);
  EXPECT_EQ(EncoderState(), ENCODER_NORMAL);
  SetErrorCode(ENCODER_DISK_FULL);
  EXPECT_EQ(EncoderState(), ENCODER_DISK_FULL);
  SetErrorCode(0);
}

TEST(ControlSurface, IdleCallsAnswerAtOnce) {
  const uint32_t t0 = plat::GetTickCount();
  EXPECT_EQ(AddKeyFrame(), -1);
  EXPECT_EQ(TheRecorderGlobals().keyFrameRequest.load(), 0) << "no request left for the next recording";
  EXPECT_EQ(EncoderQueryDevice(), 0);
  EXPECT_EQ(EncoderCloseDevice(), 0);
  EXPECT_EQ(EncoderStart(0), 1);
  EXPECT_EQ(EncoderStop(0), 1);
  EXPECT_LT(plat::GetTickCount() - t0, 500u);
}

// Takes the live-mode lock, says what it got and holds it until killed.
TEST_CHILD(hold_live_lock) {
  std::printf("%d\n", zqdStart(0));
  std::fflush(stdout);
  std::ofstream(args.at(0)) << "held";
  for (;;) plat::Sleep(1000);
}

TEST(LiveMode, OneHolderAcrossProcessesUntilItDies) {
  testsupport::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  const std::string marker = runtime.File("held");
  testsupport::Child holder;
  ASSERT_TRUE(holder.Start("hold_live_lock", {marker}));
  for (int i = 0; i < 200 && !fs::exists(marker); ++i) plat::Sleep(20);
  ASSERT_TRUE(fs::exists(marker));
  EXPECT_EQ(zqdStart(0), 0) << "the other process holds it";
  ::kill(holder.pid(), SIGKILL);
  std::string out;
  holder.Wait(&out);
  EXPECT_EQ(out, "1\n") << "the first holder made it new";
  EXPECT_EQ(zqdStart(0), 1) << "new again once its holder died";
  EXPECT_EQ(zqdStart(0), 0) << "a second start in the same process finds it";
  EXPECT_EQ(zqdStop(), 1);
  EXPECT_EQ(zqdStart(0), 1);
  EXPECT_EQ(zqdStop(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
