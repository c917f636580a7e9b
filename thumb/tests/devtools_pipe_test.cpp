#include "thumb/devtools_pipe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "plat/base/ticks.h"
#include "tests/support/temp_dir.h"

namespace {

using thumb::DevToolsPipe;
using Result = DevToolsPipe::ReadResult;

std::string Script(const testsupport::TempDir& dir, const std::string& body) {
  const std::string path = dir.Write("browser.sh", "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

class ThumbPipe : public ::testing::Test {
 protected:
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
  testsupport::TempDir dir;
};

TEST_F(ThumbPipe, MessagesGoOutAndComeBackWholeAtTheirNul) {
  // The stand-in browser answers every command by echoing it (within what
  // the pipes hold, since this test reads only after sending).
  DevToolsPipe pipe;
  std::string error;
  ASSERT_TRUE(pipe.Start({Script(dir, "exec cat <&3 >&4\n")}, &error)) << error;
  const uint64_t until = plat::GetTickCount64() + 10000;
  ASSERT_TRUE(pipe.Send("{\"id\":1}", until));
  ASSERT_TRUE(pipe.Send(std::string(50000, 'x'), until));
  std::string message;
  ASSERT_EQ(pipe.Read(until, message), Result::kMessage);
  EXPECT_EQ(message, "{\"id\":1}");
  ASSERT_EQ(pipe.Read(until, message), Result::kMessage);
  EXPECT_EQ(message, std::string(50000, 'x'));
}

TEST_F(ThumbPipe, ABrowserThatSaysNothingTimesOutAndOneThatEndsIsClosed) {
  DevToolsPipe silent;
  ASSERT_TRUE(silent.Start({Script(dir, "exec sleep 30\n")}, nullptr));
  std::string message;
  const uint64_t t0 = plat::GetTickCount64();
  EXPECT_EQ(silent.Read(t0 + 300, message), Result::kTimeout);
  const uint64_t waited = plat::GetTickCount64() - t0;
  EXPECT_GE(waited, 290u);
  EXPECT_LT(waited, 5000u);

  DevToolsPipe ending;
  ASSERT_TRUE(ending.Start({Script(dir, "printf 'last' >&4; exit 0\n")}, nullptr));
  // A message without its NUL is never handed out.
  EXPECT_EQ(ending.Read(plat::GetTickCount64() + 10000, message), Result::kClosed);
  const uint64_t t1 = plat::GetTickCount64();
  EXPECT_EQ(ending.Read(t1 + 10000, message), Result::kClosed);
  EXPECT_LT(plat::GetTickCount64() - t1, 1000u);
}

TEST_F(ThumbPipe, CloseEndsABrowserThatStaysOn) {
  DevToolsPipe pipe;
  const std::string pidFile = dir.File("pid");
  // Ignores the closed pipe and stays until it is ended.
  ASSERT_TRUE(pipe.Start({Script(dir, "echo $$ > '" + pidFile + "'\nexec sleep 60\n")}, nullptr));
  pid_t pid = 0;
  for (int i = 0; i < 500 && pid == 0; ++i) {
    plat::Sleep(10);
    const std::string text = dir.Read("pid");
    if (!text.empty()) pid = static_cast<pid_t>(std::stol(text));
  }
  ASSERT_GT(pid, 0);
  const uint64_t t0 = plat::GetTickCount64();
  pipe.Close(200);
  EXPECT_LT(plat::GetTickCount64() - t0, 5000u);
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
