// The Keyrell program on movies made by ffmpeg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "plat/base/file_io.h"
#include "plat/proc/process.h"

namespace fs = std::filesystem;

namespace {

class KeyrellProgram : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("keyrell-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KEYRELL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::Process p;
    if (!p.Start(argv, plat::StartOptions{true, {}})) return -1;
    p.Wait(60000);
    return static_cast<int>(p.ExitCode());
  }
  fs::path dir;
};

TEST_F(KeyrellProgram, ListsTheMoviesKeyFramesAsTheExportReadsThem) {
  const std::string movie = (dir / "media.mp4").string();
  // 25 pictures a second, a key frame every 50: at 0, 2 and 4 s.
  plat::Process ff;
  ASSERT_TRUE(ff.Start({"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                        "-t", "5", "-c:v", "libx264", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", movie},
                       plat::StartOptions{true, {}}));
  ASSERT_TRUE(ff.Wait(60000));
  ASSERT_EQ(ff.ExitCode(), 0u);
  const std::string list = (dir / "keyframe.txt").string();
  // The caller's quoting leaves a blank behind the movie's path.
  ASSERT_EQ(Run({movie + " ", list}), 0);
  std::string text;
  ASSERT_TRUE(plat::ReadWholeFile(list, text));
  EXPECT_EQ(text, "0.000\n2.000\n4.000\n");
}

TEST_F(KeyrellProgram, NoListForAFileWithoutVideo) {
  const std::string notMovie = (dir / "media.mp4").string();
  ASSERT_TRUE(plat::WriteFileAtomic(notMovie, "not a movie"));
  const std::string list = (dir / "keyframe.txt").string();
  EXPECT_EQ(Run({notMovie, list}), 1);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_EQ(Run({(dir / "missing.mp4").string(), list}), 1);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_EQ(Run({notMovie}), 2);
}

}  // namespace
