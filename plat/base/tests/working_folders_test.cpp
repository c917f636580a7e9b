#include "plat/base/working_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plat/base/paths.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A child process that runs `work` and then waits to be killed; its pid
// once `work` is done.
template <typename Work>
pid_t ChildThatWaits(Work work) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    work();
    (void)!::write(ready[1], "1", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  const bool ok = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return ok ? pid : -1;
}

void KillNine(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The folder a child made, told through a file.
std::string MadeBy(const testsupport::TempDir& dir, const std::string& note) {
  std::ifstream in(dir.File(note));
  std::string path;
  std::getline(in, path);
  return path;
}

TEST(WorkingFolders, AFolderOfAKilledProgramGoesAndOneOfARunningProgramStays) {
  testsupport::TempDir dir;
  auto maker = [&](const char* note) {
    return [&dir, note] {
      const std::string folder = plat::MakeOwnedFolder(dir.path(), "_zq2.");
      std::ofstream(folder + "/media.zq") << std::string(4096, 'x');
      std::ofstream(dir.File(note)) << folder << "\n";
    };
  };
  const pid_t killed = ChildThatWaits(maker("killed.txt"));
  const pid_t running = ChildThatWaits(maker("running.txt"));
  ASSERT_GT(killed, 0);
  ASSERT_GT(running, 0);
  const std::string gone = MadeBy(dir, "killed.txt"), kept = MadeBy(dir, "running.txt");
  ASSERT_TRUE(plat::IsFolder(gone));
  ASSERT_TRUE(plat::IsFolder(kept));
  const std::string mine = plat::MakeOwnedFolder(dir.path(), "_zqproj_");
  // A folder nobody claimed is no one's to remove.
  ASSERT_EQ(::mkdir(dir.File("_zqFmtCvt_.unclaimed").c_str(), 0700), 0);

  KillNine(killed);
  EXPECT_EQ(plat::RemoveOrphanedFolders(dir.path()), 1);
  EXPECT_FALSE(Exists(gone));
  EXPECT_FALSE(Exists(plat::PathJoin(dir.path(), ".brv-owner." + plat::FileNameOf(gone))));
  EXPECT_TRUE(plat::IsFile(kept + "/media.zq")) << "the running program's folder stays";
  EXPECT_TRUE(plat::IsFolder(mine)) << "this process's own folder stays";
  EXPECT_TRUE(plat::IsFolder(dir.File("_zqFmtCvt_.unclaimed")));

  KillNine(running);
  EXPECT_EQ(plat::RemoveOrphanedFolders(dir.path()), 1);
  EXPECT_FALSE(Exists(kept));
  EXPECT_TRUE(plat::IsFolder(mine));
}

TEST(WorkingFolders, AnOwnerWhosePidNowNamesAnotherProcessIsGone) {
  testsupport::TempDir dir;
  const std::string folder = plat::MakeOwnedFolder(dir.path(), "_zq1.");
  ASSERT_FALSE(folder.empty());
  // This process's pid, but another start: the pid was reused.
  std::ofstream(plat::PathJoin(dir.path(), ".brv-owner." + plat::FileNameOf(folder)), std::ios::trunc)
      << ::getpid() << " 1 "
      << "another-boot\n";
  EXPECT_EQ(plat::RemoveOrphanedFolders(dir.path()), 1);
  EXPECT_FALSE(Exists(folder));
}

TEST(WorkingFolders, TheOwnFolderHoldsTheTemporaryFilesAndGoesAtExit) {
  testsupport::TempDir dir;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    const std::string a = plat::MakeOwnTempFile("step_log_", ".txt");
    const std::string b = plat::MakeOwnTempFile("step_log_", ".txt");
    const std::string f = plat::MakeOwnTempFolder("norv_file");
    const bool ok = !a.empty() && a != b && plat::FolderOf(a) == plat::OwnWorkingFolder() &&
                    plat::FolderOf(f) == plat::OwnWorkingFolder() && plat::IsFolder(f) && a.size() > 4 &&
                    a.compare(a.size() - 4, 4, ".txt") == 0;
    std::exit(ok ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ADD_FAILURE() << "left behind: " << e.path();
    ++left;
  }
  EXPECT_EQ(left, 0);
}

TEST(WorkingFolders, ASaveTmpThatNoSaveHoldsGoesAndAHeldOneStays) {
  testsupport::TempDir dir;
  dir.Write("lecture.qvm", "project");
  const std::string tmp = dir.Write("lecture.qvm.save.tmp", std::string(8192, 'x'));
  dir.Write("notes.txt.save.tmp", "not beside a project of its own name");
  // The embed holds its temporary file locked while it writes.
  const pid_t saving = ChildThatWaits([&] {
    const int fd = ::open(tmp.c_str(), O_RDWR);
    ::flock(fd, LOCK_EX);
  });
  ASSERT_GT(saving, 0);
  EXPECT_EQ(plat::RemoveAbandonedSaves(dir.path()), 0);
  EXPECT_TRUE(plat::IsFile(tmp)) << "a save in progress keeps its file";
  KillNine(saving);
  EXPECT_EQ(plat::RemoveAbandonedSaves(dir.path()), 1);
  EXPECT_FALSE(Exists(tmp));
  EXPECT_TRUE(plat::IsFile(dir.File("lecture.qvm")));
  EXPECT_TRUE(plat::IsFile(dir.File("notes.txt.save.tmp")));
}

// A program of the suite removes them when it starts.
TEST(WorkingFolders, AProgramOfTheSuiteRemovesThemAtItsStart) {
  testsupport::TempDir dir;
  std::string folder;
  const pid_t killed = ChildThatWaits([&] {
    const std::string f = plat::MakeOwnedFolder(dir.path(), "_zqFmtCvt_.");
    std::ofstream(dir.File("made.txt")) << f << "\n";
  });
  ASSERT_GT(killed, 0);
  folder = MadeBy(dir, "made.txt");
  KillNine(killed);
  ASSERT_TRUE(plat::IsFolder(folder));
  const std::string program = std::string(BRV_BIN_DIR) + "/thumb";
  std::string tmpdir = "TMPDIR=" + dir.path();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  char* envp[] = {tmpdir.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(Exists(folder)) << "thumb with a bad command line still tidied at its start";
}

}  // namespace
