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

}  // namespace
