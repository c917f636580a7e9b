// The two Windows Media exports share one run: starting either stops the
// other's job, whose end shows before the new job starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "convert/wmv_exports.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Export {
  const char* name;
  std::function<int32_t(const std::string& media, const std::string& icons, const std::string& target)> start;
  int32_t (*time)();
};

const Export kScreen{"screen",
                     [](const std::string& m, const std::string& i, const std::string& t) {
                       return Zq2WMV(m.c_str(), i.c_str(), t.c_str(), 1);
                     },
                     Zq2WMVTime};
const Export kCamera{
    "camera",
    [](const std::string& m, const std::string&, const std::string& t) { return ZqVideo2WMV(m.c_str(), t.c_str()); },
    ZqVideo2WMVTime};

TEST(WmvSharedRun, StartingEitherExportStopsTheOther) {
  struct Case {
    const Export& first;
    const Export& second;
  } cases[] = {{kScreen, kCamera}, {kCamera, kScreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name);
    testsupport::TempDir dir;
    fs::create_directories(dir.File("icons"));
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                           dir.File("icons/cursor.gif") + "'")
                              .c_str()),
              0);
    const std::string longMedia = dir.File("long.zq"), shortMedia = dir.File("short.zq");
    convtest::RecordingShape shape;
    shape.durationMs = 60000;
    ASSERT_TRUE(convtest::WriteRecording(longMedia, shape));
    shape.durationMs = 1000;
    ASSERT_TRUE(convtest::WriteRecording(shortMedia, shape));

    ASSERT_EQ(c.first.start(longMedia, dir.path(), dir.File("first.wmv")), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (c.first.time() < 500 && c.first.time() >= 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(c.first.time(), 500);

    ASSERT_EQ(c.second.start(shortMedia, dir.path(), dir.File("second.wmv")), 1);
    // Stopped, not failed: a stopped export ends as a complete one does.
    EXPECT_EQ(c.first.time(), convert::kJobEnded);
    EXPECT_EQ(convtest::PollUntilEnd(c.second.time).back(), convert::kJobEnded);
    EXPECT_TRUE(fs::exists(dir.File("second.wmv")));
    EXPECT_EQ(c.first.time(), convert::kJobEnded);
  }
}

}  // namespace
