#include "plat/proc/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "plat/base/ticks.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace plat;

std::string MakeScript(const testsupport::TempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Process, ExitCodesAndStillActive) {
  Process ok, bad, slow;
  ASSERT_TRUE(ok.Start({"/bin/true"}));
  ASSERT_TRUE(bad.Start({"false"}));  // found through PATH
  ASSERT_TRUE(slow.Start({"sleep", "5"}, StartOptions{true, {}}));
  EXPECT_TRUE(ok.Wait(5000));
  EXPECT_TRUE(bad.Wait(5000));
  EXPECT_EQ(ok.ExitCode(), 0u);
  EXPECT_EQ(bad.ExitCode(), 1u);
  EXPECT_EQ(slow.ExitCode(), kStillActive);
  EXPECT_TRUE(slow.IsRunning());
  const uint64_t t0 = GetTickCount64();
  EXPECT_TRUE(slow.Terminate());
  EXPECT_LT(GetTickCount64() - t0, 300u);
  EXPECT_FALSE(slow.IsRunning());
  EXPECT_EQ(slow.ExitCode(), 128u + 9u);
}

// A zombie still shows in /proc; a reaped child does not.
bool Gone(pid_t pid) {
  struct stat st;
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0;
}

TEST(Process, ADetachedChildIsReapedWhenItEnds) {
  for (const char* runFor : {"0", "0.3"}) {
    Process p;
    ASSERT_TRUE(p.Start({"sleep", runFor}));
    const pid_t pid = p.Pid();
    if (runFor[0] == '0' && runFor[1] == 0) Sleep(200);  // ended before the detach
    p.Detach();
    EXPECT_FALSE(p.Started());
    const uint64_t t0 = GetTickCount64();
    while (!Gone(pid) && GetTickCount64() - t0 < 5000) Sleep(10);
    EXPECT_TRUE(Gone(pid)) << "sleep " << runFor << " left a zombie";
  }
}

TEST(Process, MissingProgramIsAFailureToStart) {
  for (const char* prog : {"/nonexistent/prog", "no-such-program-here"}) {
    Process p;
    EXPECT_FALSE(p.Start({prog}));
    EXPECT_FALSE(p.Started());
    EXPECT_NE(p.Error().find(prog), std::string::npos) << p.Error();
  }
}

TEST(Process, TerminateEndsTheChildsOwnChildren) {
  testsupport::TempDir dir;
  std::string pidFile = dir.File("grandchild.pid");
  std::string script = MakeScript(dir, "spawner.sh", "sleep 30 &\necho $! > '" + pidFile + "'\nwait\n");
  Process p;
  ASSERT_TRUE(p.Start({script}));
  pid_t grandchild = 0;
  for (int i = 0; i < 200 && grandchild == 0; ++i) {
    Sleep(10);
    std::ifstream in(pidFile);
    in >> grandchild;
  }
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(p.Terminate());
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ::kill(grandchild, 0) != 0;
    if (!gone) Sleep(10);
  }
  // A zombie still answers kill(0) until init reaps it; check its state.
  if (!gone) {
    std::ifstream st("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, comm, state;
    st >> pid >> comm >> state;
    gone = state == "Z" || !st;
  }
  EXPECT_TRUE(gone);
}

TEST(Process, SplitCommandLineKeepsQuotedBlanks) {
  struct Case {
    const char* line;
    std::vector<std::string> want;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"\"/tmp/my dir/prog\" -x \"two words\"", {"/tmp/my dir/prog", "-x", "two words"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {"say \\\"hi\\\" \"\"", {"say", "\"hi\"", ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.want) << c.line;
}

TEST(Process, PathWithBlanksStaysOneArgument) {
  testsupport::TempDir dir;
  std::string out = dir.File("args.txt");
  std::string script = MakeScript(dir, "count args.sh", "echo $# \"$1\" > '" + out + "'\n");
  Process p;
  ASSERT_TRUE(p.Start(SplitCommandLine("\"" + script + "\" \"" + dir.path() + "/a file.txt\"")));
  ASSERT_TRUE(p.Wait(5000));
  EXPECT_EQ(p.ExitCode(), 0u);
  EXPECT_EQ(dir.Read("args.txt"), "1 " + dir.path() + "/a file.txt\n");
}

// The child talks over descriptors 3 and 4 while the parent holds the two
// pipe ends under each other's numbers: a naive dup2 order would hand the
// child one pipe twice.
TEST(Process, PassedDescriptorsReachTheChildUnderTheirNumbers) {
  testsupport::TempDir dir;
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
  // Out of the way of 3 and 4 first, which the pipes may have been given.
  for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1]}) {
    const int high = ::fcntl(*fd, F_DUPFD_CLOEXEC, 20);
    ASSERT_GE(high, 0);
    ::close(*fd);
    *fd = high;
  }
  // In the parent, 4 is what the child must read on 3, and 3 what it must
  // write on 4.  Whatever this process had on 3 and 4 is put back below.
  const int saved3 = ::fcntl(3, F_DUPFD_CLOEXEC, 110), saved4 = ::fcntl(4, F_DUPFD_CLOEXEC, 110);
  ASSERT_GE(::dup3(toChild[0], 4, O_CLOEXEC), 0);
  ASSERT_GE(::dup3(fromChild[1], 3, O_CLOEXEC), 0);
  std::string script = MakeScript(dir, "echo3.sh", "read line <&3; echo \"got $line\" >&4\n");
  Process p;
  const bool started = p.Start({script}, {}, {{3, 4}, {4, 3}});
  for (auto [saved, fd] : {std::pair{saved3, 3}, std::pair{saved4, 4}}) {
    if (saved >= 0) {
      ::dup3(saved, fd, 0);
      ::close(saved);
    } else {
      ::close(fd);
    }
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  ASSERT_TRUE(started) << p.Error();
  ASSERT_EQ(::write(toChild[1], "ping\n", 5), 5);
  ::close(toChild[1]);
  ASSERT_TRUE(p.Wait(5000));
  char buf[64] = {};
  const ssize_t n = ::read(fromChild[0], buf, sizeof buf - 1);
  ::close(fromChild[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "got ping\n");
  EXPECT_EQ(p.ExitCode(), 0u);
}

TEST(Process, OpenableTargets) {
  testsupport::TempDir dir;
  std::string file = dir.Write("doc.txt", "x");
  struct Case {
    std::string target;
    bool ok;
  } cases[] = {
      {"https://example.org/help", true}, {"http://example.org", true}, {"file:///tmp/x", true},
      {file, true}, {"javascript:alert(1)", false}, {"mailto:a@b", false}, {"--help", false},
      {"relative/path", false}, {"https://a.b/\nx", false}, {"/no/such/file", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableTarget(c.target), c.ok) << c.target;
}

TEST(Process, ShellOpenPassesTheTargetAsOneArgument) {
  testsupport::TempDir dir;
  std::string log = dir.File("opened.txt");
  MakeScript(dir, "xdg-open", "for a in \"$@\"; do echo \"[$a]\"; done > '" + log + "'\n");
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  std::string err;
  EXPECT_TRUE(ShellOpen("https://example.org/a b?q=1;rm -rf", true, &err)) << err;
  EXPECT_EQ(dir.Read("opened.txt"), "[https://example.org/a b?q=1;rm -rf]\n");
  EXPECT_FALSE(ShellOpen("ftp://example.org", true, &err));
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
