// The files the jobs write: made beside their target, the mode of a new
// file, and no change of the process's umask while the host runs threads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 4093);
  return s;
}

// Writes, copies and the header written last, across several steps of the
// writeback started while the file grows: the committed file holds them in
// their places, whoever syncs it.
TEST(NewMediaFile, ALargeFileOfWritesAndCopiesKeepsItsBytesInOrder) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("source.bin", Pattern(11u << 20, 'c'));
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const auto sync : {editctl::NewMediaFile::Sync::Here, editctl::NewMediaFile::Sync::ByCaller}) {
    const std::string target = dir.File("joined.qvm");
    editctl::NewMediaFile f;
    // Twice over one object: the second file starts its writeback afresh.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(f.Create(target));
      std::string want(16, '\0');
      ASSERT_TRUE(f.Write(want.data(), want.size()));
      for (int i = 0; i < 5; ++i) {
        // 3 MiB + odd bytes written, then a copy from an odd offset.
        const std::string part = Pattern((3u << 20) + 4093 * i, static_cast<char>('a' + i));
        ASSERT_TRUE(f.Write(part.data(), part.size()));
        want += part;
        const uint64_t from = 1 + 999983u * i, n = (2u << 20) + 17 * i;
        ASSERT_TRUE(f.CopyFrom(fd, from, n, {}));
        want += Pattern(11u << 20, 'c').substr(from, n);
      }
      const std::string head = "header written last";
      ASSERT_TRUE(f.WriteAt(0, head.data(), 16));
      want.replace(0, 16, head.substr(0, 16));
      ASSERT_EQ(f.position(), want.size());
      ASSERT_TRUE(f.Commit(sync));
      std::ifstream in(target, std::ios::binary);
      const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want) << "round " << round;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
  }
  ::close(fd);
}

// Copied bytes are edited where they landed and only the part kept stays:
// the next write and copy go on behind it, and the file holds no cut-off
// byte.  Kept parts of none, some and all of a copy, copies from odd
// offsets.
TEST(NewMediaFile, CopiedBytesAreEditedInPlaceAndCutToWhatIsKept) {
  testsupport::TempDir dir;
  const std::string text = Pattern(5u << 20, 'k');
  const std::string source = dir.Write("source.bin", text);
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string target = dir.File("edited.qvm");
  editctl::NewMediaFile f;
  ASSERT_TRUE(f.Create(target));
  std::string want = "head";
  ASSERT_TRUE(f.Write(want.data(), want.size()));
  struct Copy {
    uint64_t from, n, keep;
  } copies[] = {{3, 1000, 1000}, {4097, (2u << 20) + 5, 700001}, {11, 4096, 0}, {1u << 20, 3u << 20, 3u << 20}};
  for (const Copy& c : copies) {
    ASSERT_TRUE(f.CopyAndEdit(fd, c.from, c.n, [&](uint8_t* bytes, uint64_t n) {
      EXPECT_EQ(n, c.n);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(n)), text.substr(c.from, c.n));
      // Every 1000th byte changes.
      for (uint64_t i = 0; i < n; i += 1000) bytes[i] = static_cast<uint8_t>(bytes[i] ^ 0x5A);
      return c.keep;
    }));
    std::string part = text.substr(c.from, c.keep);
    for (size_t i = 0; i < part.size(); i += 1000) part[i] = static_cast<char>(part[i] ^ 0x5A);
    want += part;
    ASSERT_EQ(f.position(), want.size());
    const std::string tail = "-written-";
    ASSERT_TRUE(f.Write(tail.data(), tail.size()));
    want += tail;
  }
  ASSERT_TRUE(f.Commit());
  std::ifstream in(target, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  ::close(fd);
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
