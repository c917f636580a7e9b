// The files the jobs write: made beside their target, the mode of a new
// file, and no change of the process's umask while the host runs threads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "editctl/job_state.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(NewMediaFile, CommittedFileHasTheUsualModeAndNoTemporaryStays) {
  testsupport::TempDir dir;
  const mode_t old = ::umask(027);
  editctl::NewMediaFile f;
  ASSERT_TRUE(f.Create(dir.File("piece.qvm")));
  ASSERT_TRUE(f.Write("data", 4));
  ASSERT_TRUE(f.Commit());
  ::umask(old);
  EXPECT_EQ(ModeOf(dir.File("piece.qvm")), 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(f.Create(dir.File("no/such/folder/piece.qvm")));
}

// Files another thread makes while pieces are created keep their umask.
TEST(NewMediaFile, CreatingLeavesTheUmaskOfOtherThreadsAlone) {
  testsupport::TempDir dir;
  const mode_t old = ::umask(022);
  std::atomic<bool> stop{false};
  std::thread pieces([&] {
    editctl::NewMediaFile f;
    for (int i = 0; i < 20000 && !stop; ++i) {
      f.Create(dir.File("piece.qvm"));
      f.Abandon();
    }
    stop = true;
  });
  int unmasked = 0, made = 0;
  const std::string probe = dir.File("probe");
  while (!stop) {
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    ::unlink(probe.c_str());
    ++made;
    if (st.st_mode & 022) ++unmasked;
  }
  pieces.join();
  ::umask(old);
  EXPECT_GT(made, 0);
  EXPECT_EQ(unmasked, 0) << "files made open to others while the umask was changed";
}

}  // namespace
