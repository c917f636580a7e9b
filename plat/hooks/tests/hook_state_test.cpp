#include "plat/hooks/hook_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace {

using plat::hooks::HookState;

class State : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  testsupport::TempDir dir_;
};

TEST_F(State, MissingOrGarbledFileIsTheInitialState) {
  HookState s = plat::hooks::ReadHookState();
  EXPECT_EQ(s.holderPid, 0);
  EXPECT_EQ(s.hotKeysEnabled, 1);
  for (const char* text : {"", "garbage", "12 34", "-5 1 2 3 1 0 0\n", "1 1 99999999999 0 1 0 0\n"}) {
    ::mkdir(dir_.File("Brivanta5").c_str(), 0700);
    std::ofstream(plat::hooks::HookStatePath(), std::ios::trunc) << text;
    s = plat::hooks::ReadHookState();
    EXPECT_EQ(s.holderPid, 0) << text;
    EXPECT_EQ(s.target, 0u) << text;
    EXPECT_EQ(s.hotKeysEnabled, 1) << text;
  }
}

TEST_F(State, UpdatesRoundTripAndARefusedUpdateWritesNothing) {
  ASSERT_TRUE(plat::hooks::UpdateHookState([](HookState& s) {
    s.holderPid = getpid();
    s.holderStart = 77;
    s.target = 0xFFFFFFF0u;
    s.mode = -3;
    s.hotKeysEnabled = 0;
    s.generation = 5;
    s.applied = 4;
    return true;
  }));
  ASSERT_TRUE(plat::hooks::UpdateHookState([](HookState& s) {
    s.target = 1;
    return false;
  }));
  HookState s = plat::hooks::ReadHookState();
  EXPECT_EQ(s.holderPid, getpid());
  EXPECT_EQ(s.holderStart, 77u);
  EXPECT_EQ(s.target, 0xFFFFFFF0u);
  EXPECT_EQ(s.mode, -3);
  EXPECT_EQ(s.hotKeysEnabled, 0);
  EXPECT_EQ(s.generation, 5u);
  EXPECT_EQ(s.applied, 4u);
  struct stat st{};
  ASSERT_EQ(::stat(plat::hooks::HookStatePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(State, HolderIsAliveOnlyWhileItsProcessRuns) {
  HookState me;
  me.holderPid = getpid();
  me.holderStart = plat::hooks::ProcessStartTime(getpid());
  EXPECT_NE(me.holderStart, 0u);
  EXPECT_TRUE(plat::hooks::HolderAlive(me));

  // Same pid but another start time: a reused pid is not the holder.
  HookState reused = me;
  reused.holderStart += 1;
  EXPECT_FALSE(plat::hooks::HolderAlive(reused));

  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  HookState dead;
  dead.holderPid = child;
  // Exited but not yet reaped (a zombie) holds nothing either.
  for (int i = 0; i < 100 && plat::hooks::ProcessStartTime(child) != 0; ++i) usleep(10000);
  dead.holderStart = 1;
  EXPECT_FALSE(plat::hooks::HolderAlive(dead));
  waitpid(child, nullptr, 0);
  EXPECT_EQ(plat::hooks::ProcessStartTime(child), 0u);
  EXPECT_FALSE(plat::hooks::HolderAlive(HookState{}));
}

// A process that uses the state: switches the hot keys off, tells the
// parent through `ready`, then ends when `go` brings a byte, or at once.
pid_t UserThatSwitchesOff(int ready, int go) {
  pid_t child = fork();
  if (child != 0) return child;
  bool ok = plat::hooks::UpdateHookState([](HookState& s) {
    s.holderPid = getpid();
    s.holderStart = plat::hooks::ProcessStartTime(getpid());
    s.target = 42;
    s.hotKeysEnabled = 0;
    ++s.generation;
    return true;
  });
  char c = ok ? 'y' : 'n';
  if (ready >= 0 && write(ready, &c, 1) != 1) _exit(2);
  if (go >= 0 && read(go, &c, 1) < 0) _exit(3);
  // No clean-up of any kind, as after a crash.
  _exit(ok ? 0 : 1);
}

TEST_F(State, TheNextUserAfterTheLastOneEndedStartsFromTheInitialState) {
  // This process has not used the state in this folder yet.
  pid_t child = UserThatSwitchesOff(-1, -1);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HookState s = plat::hooks::ReadHookState();
  EXPECT_EQ(s.hotKeysEnabled, 1);
  EXPECT_EQ(s.holderPid, 0);
  EXPECT_EQ(s.target, 0u);
  EXPECT_EQ(s.mode, 0);
}

TEST_F(State, TheStateLastsWhileAnyUserRuns) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = UserThatSwitchesOff(ready[1], go[0]);
  ASSERT_GT(child, 0);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // The other user still runs: its switch holds for this one.
  HookState s = plat::hooks::ReadHookState();
  EXPECT_EQ(s.hotKeysEnabled, 0);
  EXPECT_EQ(s.target, 42u);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  // This process is a user now: the state stays with it.
  s = plat::hooks::ReadHookState();
  EXPECT_EQ(s.hotKeysEnabled, 0);
  EXPECT_EQ(s.generation, 1u);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
