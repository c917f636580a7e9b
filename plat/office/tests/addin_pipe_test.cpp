// The add-in's pipe record: a fresh private name for each Impress started,
// a running one joined, a dead one's socket cleared, and nothing connected
// to that is not this user's socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "plat/office/addin_pipe.h"
#include "temp_dir.h"

namespace {

// A session of the test's own: its runtime folder is a temp folder.
class AddinPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    saved_ = before ? before : "";
    had_ = before != nullptr;
    ::setenv("XDG_RUNTIME_DIR", session_.path().c_str(), 1);
  }
  void TearDown() override {
    for (const std::string& s : sockets_) ::unlink(s.c_str());
    if (had_)
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }

  // A socket file where LibreOffice would make the pipe's (listening when
  // asked, so that a connect would get through).
  int MakeSocket(const std::string& name, bool listening) {
    const std::string path = office::PipeSocketPath(name);
    sockets_.push_back(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    if (!listening) {
      ::close(fd);
      return -1;
    }
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }

  void Record(const std::string& text) {
    office::AddinPipeRecord record;
    std::ofstream(record.Path()) << text;
  }

  testsupport::TempDir session_;
  std::string saved_;
  bool had_ = false;
  std::vector<std::string> sockets_;
};

// A pid that is certainly not running: a child that has been reaped.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST_F(AddinPipe, FreshNamesAreRandomAndTheRecordIsPrivate) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(office::NewAddinPipeName());
  EXPECT_EQ(names.size(), 50u);
  const std::string one = *names.begin();
  // 128 bits in hex after the prefix.
  EXPECT_EQ(one.size(), std::string("brivanta_quorvel_").size() + 32) << one;

  std::vector<std::string> asked;
  office::AddinPipeRecord record;
  const office::PipeChoice choice = office::ChooseAddinPipe(
      record, [&](const std::string& n) { return asked.push_back(n), true; }, 1000);
  EXPECT_FALSE(choice.joined);
  EXPECT_TRUE(asked.empty()) << "nothing recorded, nothing to join";
  ASSERT_FALSE(choice.name.empty());
  const auto read = record.Read();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, choice.name);
  EXPECT_EQ(read->owner, ::getpid());
  struct stat st {};
  ASSERT_EQ(::stat(record.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((session_.path() + "/Brivanta5").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AddinPipe, AStartingImpressIsWaitedForUntilItsSocketComes) {
  const std::string name = office::NewAddinPipeName();
  // The add-in that starts it is alive (this process's parent stands in).
  Record(name + "\n" + std::to_string(::getppid()) + "\n");
  int fd = -1;
  std::thread impress([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    fd = MakeSocket(name, true);
  });
  int looks = 0;
  const auto start = std::chrono::steady_clock::now();
  office::AddinPipeRecord record;
  const office::PipeChoice choice = office::ChooseAddinPipe(
      record,
      [&](const std::string& n) {
        EXPECT_EQ(n, name);
        return ++looks == 2;  // the first connect comes before Impress answers
      },
      60000);
  impress.join();
  ::close(fd);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
  EXPECT_TRUE(choice.joined);
  EXPECT_EQ(choice.name, name);
  EXPECT_EQ(looks, 2);
  // The joining launcher keeps the record as it is.
  EXPECT_EQ(record.Read()->owner, ::getppid());
}

TEST_F(AddinPipe, AnAddinThatNeverGetsItsImpressReadyIsWaitedForOnlySoLong) {
  const std::string name = office::NewAddinPipeName();
  Record(name + "\n" + std::to_string(::getppid()) + "\n");
  office::AddinPipeRecord record;
  const office::PipeChoice choice = office::ChooseAddinPipe(
      record, [](const std::string&) { return true; }, 600);
  EXPECT_FALSE(choice.joined);
  EXPECT_NE(choice.name, name);
  EXPECT_FALSE(choice.name.empty());
}

TEST_F(AddinPipe, ADeadImpressIsTriedOnceThenItsSocketAndRecordGo) {
  const std::string name = office::NewAddinPipeName();
  MakeSocket(name, false);
  Record(name + "\n" + std::to_string(DeadPid()) + "\n");
  int looks = 0;
  office::AddinPipeRecord record;
  const office::PipeChoice choice = office::ChooseAddinPipe(
      record, [&](const std::string&) { return ++looks, false; }, 60000);
  EXPECT_EQ(looks, 1);
  EXPECT_FALSE(choice.joined);
  EXPECT_NE(choice.name, name);
  EXPECT_FALSE(office::PipeIsOurs(name));
  EXPECT_EQ(::access(office::PipeSocketPath(name).c_str(), F_OK), -1) << "the stale socket is removed";
  EXPECT_EQ(record.Read()->name, choice.name);
}

TEST_F(AddinPipe, WhatIsNoSocketOfThisUserIsNeverConnectedTo) {
  struct Case {
    const char* what;
    std::function<void(const std::string& name)> plant;
  };
  const std::vector<Case> cases{
      {"a plain file", [](const std::string& n) { std::ofstream(office::PipeSocketPath(n)) << "x"; }},
      {"a link to a listening socket",
       [this](const std::string& n) {
         const std::string target = office::NewAddinPipeName();
         MakeSocket(target, true);
         ASSERT_EQ(::symlink(office::PipeSocketPath(target).c_str(), office::PipeSocketPath(n).c_str()), 0);
       }},
      {"another user's socket",
       [this](const std::string& n) {
         MakeSocket(n, true);
         if (::chown(office::PipeSocketPath(n).c_str(), ::getuid() + 4242, ::getgid()) != 0)
           GTEST_SKIP() << "changing the owner needs root";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = office::NewAddinPipeName();
    sockets_.push_back(office::PipeSocketPath(name));
    c.plant(name);
    if (IsSkipped()) return;
    Record(name + "\n" + std::to_string(DeadPid()) + "\n");
    bool asked = false;
    office::AddinPipeRecord record;
    const office::PipeChoice choice = office::ChooseAddinPipe(
        record, [&](const std::string&) { return asked = true; }, 60000);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(choice.joined);
    EXPECT_NE(choice.name, name);
  }
}

TEST_F(AddinPipe, ARecordThatIsNoPipeNameIsNotUsed) {
  for (const char* text :
       {"", "brivanta_quorvel_abc", "../../etc/passwd\n1\n", "other_name\n1\n", "brivanta_quorvel_a b\n1\n"}) {
    Record(text);
    office::AddinPipeRecord record;
    EXPECT_FALSE(record.Read()) << text;
  }
}

TEST_F(AddinPipe, TheEndForgetsOnlyThisProcesssOwnPipe) {
  const std::string mine = office::NewAddinPipeName();
  {
    office::AddinPipeRecord record;
    ASSERT_TRUE(record.Write({mine, ::getppid()}));
  }
  office::ForgetAddinPipe(mine);
  {
    office::AddinPipeRecord record;
    ASSERT_TRUE(record.Read()) << "another add-in's record stays";
    ASSERT_TRUE(record.Write({mine, ::getpid()}));
  }
  MakeSocket(mine, false);
  office::ForgetAddinPipe(mine);
  office::AddinPipeRecord record;
  EXPECT_FALSE(record.Read());
  EXPECT_EQ(::access(office::PipeSocketPath(mine).c_str(), F_OK), -1);
}

}  // namespace
