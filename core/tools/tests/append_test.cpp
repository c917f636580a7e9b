#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "child_process.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/tools/media_tools.h"
#include "media_builder.h"
#include "plat/base/paths.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

const ZQ_Header& HeaderOf(const std::string& bytes) {
  return *reinterpret_cast<const ZQ_Header*>(bytes.data());
}

TEST(MediaAppend, HundredAndHundredFiftyGiveTwoHundredFifty) {
  testsupport::TempDir dir;
  RecordingLayout a;
  a.keyFrames = 100;
  RecordingLayout b;
  b.keyFrames = 150;
  b.startMs = 100 * 128;
  b.cameraCode = zq::kCamera240;
  zqtest::MediaBuilder first = Recording(a);
  first.header().optimizeLevel = 3;
  first.Extend("<p/>", "c", "ph");
  zqtest::MediaBuilder second = Recording(b);
  second.header().optimizeLevel = 6;
  second.header().width = 80;
  const std::string dst = dir.File("a.zq"), src = dir.File("b.zq");
  ASSERT_TRUE(first.WriteTo(dst));
  ASSERT_TRUE(second.WriteTo(src));
  ASSERT_EQ(ECT(dst.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  const std::string before = zqtest::ReadFileBytes(dst), srcBytes = zqtest::ReadFileBytes(src);

  EXPECT_EQ(IsAppendFinish(), 0);
  ASSERT_EQ(zqAppend(dst.c_str(), src.c_str()), 1);
  EXPECT_EQ(IsAppendFinish(), 1);

  const std::string out = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  const ZQ_Header& h = HeaderOf(out);
  EXPECT_EQ(+(h.indexCount), +(250));
  EXPECT_EQ(+(out.size() - h.endOfData), +(50u * 20)) << "50 entries after the data, no embedded data";
  EXPECT_EQ(+(h.durationMs), +(250u * 128));
  EXPECT_EQ(h.width, 80);
  EXPECT_EQ(h.optimizeLevel, 2);
  EXPECT_EQ(h.attributes & 7, 2);
  EXPECT_EQ(h.codec.cameraKbps, 192);
  EXPECT_EQ(h.codec.cameraWidth, 240);
  EXPECT_EQ(+(h.extendSize), +(0u));
  EXPECT_EQ(verifyWholeZqFile(dst.c_str()), 1);
  EXPECT_EQ(GetECTState(dst.c_str()), 1) << "the lock moves with the duration";
  EXPECT_EQ(UnECT(dst.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  // The source's records follow the destination's, moved over its delimiter.
  const uint64_t dstRecords = HeaderOf(before).endOfData - 5 - 4096;
  const uint64_t srcRecords = HeaderOf(srcBytes).endOfData - 4096;
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096, dstRecords), before.substr(4096, dstRecords)));
  EXPECT_TRUE(zqtest::SameBytes(out.substr(4096 + dstRecords, srcRecords), srcBytes.substr(4096, srcRecords)));
  int32_t w, hh;
  EXPECT_EQ(GetKeyframeDim(dst.c_str(), 249 * 128, &w, &hh), 1);
  EXPECT_EQ(w, 64) << "entries keep their own picture size";
}

TEST(MediaAppend, MissingFileOrBadSourceLeavesTheDestination) {
  testsupport::TempDir dir;
  const std::string dst = dir.File("a.zq");
  ASSERT_TRUE(Recording({}).WriteTo(dst));
  const std::string before = zqtest::ReadFileBytes(dst);
  EXPECT_EQ(zqAppend(dst.c_str(), dir.File("none.zq").c_str()), 0);
  EXPECT_EQ(IsAppendFinish(), 0);
  EXPECT_EQ(zqAppend(dir.File("none.zq").c_str(), dst.c_str()), 0);
  EXPECT_EQ(zqAppend(dst.c_str(), dst.c_str()), 0) << "a file is not appended to itself";
  zqtest::MediaBuilder bad = Recording({});
  bad.index()[1].offset = 0x7FFFFFF0;
  const std::string src = dir.File("bad.zq");
  ASSERT_TRUE(bad.WriteTo(src));
  EXPECT_EQ(zqAppend(dst.c_str(), src.c_str()), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(dst), before));
}

// Appends with the file size limited so that the copy fails part-way.
TEST_CHILD(AppendUnderSizeLimit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{static_cast<rlim_t>(std::stoull(args.at(2))), RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &lim);
  return zqAppend(args.at(0).c_str(), args.at(1).c_str()) == 0 ? 0 : 1;
}

TEST(MediaAppend, FailedCopyRestoresTheDestination) {
  testsupport::TempDir dir;
  RecordingLayout a;
  a.keyFrames = 210;
  zqtest::MediaBuilder first = Recording(a);
  first.Extend("<project/>", "cursor", "photo", std::string("0\n"));
  RecordingLayout b;
  b.keyFrames = 400;
  b.startMs = 210 * 128;
  const std::string dst = dir.File("a.zq"), src = dir.File("b.zq");
  ASSERT_TRUE(first.WriteTo(dst));
  ASSERT_TRUE(Recording(b).WriteTo(src));
  const std::string before = zqtest::ReadFileBytes(dst);
  const std::string limit = std::to_string(before.size() + 20000);
  ASSERT_EQ(testsupport::RunChild("AppendUnderSizeLimit", {dst, src, limit}), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(dst), before));
  EXPECT_EQ(verifyWholeZqFile(dst.c_str()), 1);
}

TEST_CHILD(AppendOnce) { return zqAppend(args.at(0).c_str(), args.at(1).c_str()) == 1 ? 0 : 1; }

// The records a reader sees and where its index puts the key frames (the
// cursor position of a rebuilt entry comes from the records instead).
std::string RecordsAndIndex(const std::string& path) {
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) return "";
  std::string out(hi.header.endOfData - zq::kHeaderSize, '\0');
  if (!zq::SeekTo(f.get(), zq::kHeaderSize) || !zq::ReadExact(f.get(), out.data(), out.size())) return "";
  for (const zqIndex& e : hi.entries)
    out += " " + std::to_string(e.timeMs) + "@" + std::to_string(e.offset) + ":" + std::to_string(e.width) +
           "x" + std::to_string(e.height);
  return out;
}

// The leak check of an address-sanitizer build cannot run under ptrace.
constexpr char kNoLeakCheck[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

// A child stopped by SIGKILL at the n-th call of each system call that
// changes the file: the destination is the old or the appended recording,
// at once or after RebuildIndex.
TEST(MediaAppend, CrashAtAnyCallLeavesAFileThatRebuildIndexBringsBack) {
  testsupport::TempDir dir;
  RecordingLayout a;
  a.keyFrames = 210;  // overflow entries where the source's records go
  zqtest::MediaBuilder first = Recording(a);
  first.Extend("<project/>", "cursor", "photo");
  RecordingLayout b;
  b.keyFrames = 30;
  b.startMs = 210 * 128;
  const std::string dst = dir.File("a.zq"), src = dir.File("b.zq"), ref = dir.File("ref.zq");
  ASSERT_TRUE(first.WriteTo(dst));
  ASSERT_TRUE(first.WriteTo(ref));
  ASSERT_TRUE(Recording(b).WriteTo(src));
  const std::string before = zqtest::ReadFileBytes(dst);
  const std::string oldContent = RecordsAndIndex(dst);
  ASSERT_EQ(zqAppend(ref.c_str(), src.c_str()), 1);
  const std::string newContent = RecordsAndIndex(ref);
  ASSERT_NE(newContent, "");

  int crashes = 0, rebuilt = 0;
  for (const char* call : {"write", "pwrite64", "copy_file_range", "ftruncate", "fsync", "fdatasync"}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
      ASSERT_LT(n, 100);
      ASSERT_TRUE(zqtest::WriteFileBytes(dst, before));
      const std::string cmd = std::string(kNoLeakCheck) + "strace -f -qq -o /dev/null -e trace=" + call +
                              " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) + " '" +
                              plat::ExecutablePath() + "' --child AppendOnce '" + dst + "' '" + src + "'";
      const int rc = std::system(cmd.c_str());
      ASSERT_NE(rc, -1);
      if (WIFEXITED(rc) && WEXITSTATUS(rc) == 0) {
        EXPECT_EQ(RecordsAndIndex(dst), newContent);  // never stopped: the append is whole
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(rc) || (WIFEXITED(rc) && WEXITSTATUS(rc) == 128 + SIGKILL)) << rc;
      ++crashes;
      if (verifyWholeZqFile(dst.c_str()) != 1) {
        ++rebuilt;
        ASSERT_EQ(RebuildIndex(dst.c_str()), 1);
        ASSERT_EQ(verifyWholeZqFile(dst.c_str()), 1);
      }
      const std::string now = RecordsAndIndex(dst);
      EXPECT_TRUE(now == oldContent || now == newContent);
    }
  }
  EXPECT_GE(crashes, 6);
  EXPECT_GE(rebuilt, 1);

  // A whole run ends with a sync: the new header is on the disk as well.
  ASSERT_TRUE(zqtest::WriteFileBytes(dst, before));
  const std::string log = dir.File("calls.txt");
  const std::string cmd = std::string(kNoLeakCheck) + "strace -f -qq -o '" + log +
                          "' -e trace=openat,write,pwrite64,copy_file_range,ftruncate,fsync,fdatasync '" +
                          plat::ExecutablePath() + "' --child AppendOnce '" + dst + "' '" + src + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::istringstream calls(zqtest::ReadFileBytes(log));
  std::string line, last;
  int dstFd = -1;
  while (std::getline(calls, line)) {
    // The destination's descriptor, from the call that opened it.
    if (line.find("openat(") != std::string::npos && line.find("\"" + dst + "\"") != std::string::npos) {
      const size_t eq = line.rfind("= ");
      if (eq != std::string::npos) dstFd = std::atoi(line.c_str() + eq + 2);
      continue;
    }
    const size_t at = line.find_first_of("abcdefghijklmnopqrstuvwxyz");
    int fd;
    char name[32];
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "%31[a-z_0-9](%d", name, &fd) != 2 ||
        fd != dstFd)
      continue;
    last = name;
  }
  ASSERT_GE(dstFd, 0);
  EXPECT_TRUE(last == "fsync" || last == "fdatasync") << last;
}

}  // namespace
