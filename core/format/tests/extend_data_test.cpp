#include <gtest/gtest.h>

#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstring>
#include <sstream>
#include <sys/wait.h>

#include "core/format/media_exports.h"
#include "child_process.h"
#include "media_builder.h"
#include "plat/base/paths.h"
#include "same_bytes.h"
#include "temp_dir.h"

using zqtest::MediaBuilder;
using zqtest::Recording;
using zqtest::RecordingLayout;

namespace {

class ExtendDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = dir.Write("project.zqp", "<project><title>t</title></project>");
    cursor = dir.Write("cursor.gif", std::string("GIF89a\0\x01\x02", 9));
    photo = dir.Write("photo.jpg", "\xFF\xD8photo");
    points = dir.Write("inteIndex.txt", "0\n640\n");
  }
  struct Out {
    std::string project, cursor, photo, points;
  };
  Out OutPaths(const std::string& tag) {
    return {dir.File(tag + ".zqp"), dir.File(tag + ".gif"), dir.File(tag + ".jpg"), dir.File(tag + ".txt")};
  }
  int32_t Get(const std::string& media, const Out& o) {
    return GetExtendDataFromProject(media.c_str(), o.project.c_str(), o.cursor.c_str(), o.photo.c_str(),
                                    o.points.c_str());
  }
  testsupport::TempDir dir;
  std::string project, cursor, photo, points;
};

TEST_F(ExtendDataTest, RoundTripThroughARecordingWithOverflowEntries) {
  RecordingLayout s;
  s.keyFrames = 201;
  std::string media = dir.File("media.qvm");
  ASSERT_TRUE(Recording(s).WriteTo(media));
  const std::string before = zqtest::ReadFileBytes(media);
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), points.c_str()), 0);
  std::string after = zqtest::ReadFileBytes(media);
  EXPECT_EQ(zqtest::FirstBrokenRule(after), "");
  const auto* h = reinterpret_cast<const ZQ_Header*>(after.data());
  EXPECT_EQ(h->extendCount, 3);
  EXPECT_EQ(+(h->extendSize), +(4 * 4 + 35 + 9 + 7 + 6u));
  EXPECT_EQ(+(zq::ExtendDataOffset(*h)), +(h->endOfData + 20));
  // Records and the overflow entry are untouched.
  EXPECT_TRUE(zqtest::SameBytes(after.substr(4096, before.size() - 4096), before.substr(4096)));
  EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);

  Out o = OutPaths("out");
  ASSERT_EQ(Get(media, o), 0);
  EXPECT_EQ(dir.Read("out.zqp"), dir.Read("project.zqp"));
  EXPECT_EQ(dir.Read("out.gif"), dir.Read("cursor.gif"));
  EXPECT_EQ(dir.Read("out.jpg"), dir.Read("photo.jpg"));
  EXPECT_EQ(dir.Read("out.txt"), dir.Read("inteIndex.txt"));

  // Embedding again replaces the blocks and cuts the file after them.
  std::string small = dir.Write("p2.zqp", "x");
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), small.c_str(), cursor.c_str(), photo.c_str(), nullptr), 0);
  after = zqtest::ReadFileBytes(media);
  EXPECT_EQ(zqtest::FirstBrokenRule(after), "");
  EXPECT_EQ(+(reinterpret_cast<const ZQ_Header*>(after.data())->extendSize), +(3 * 4 + 1 + 9 + 7u));
}

TEST_F(ExtendDataTest, InANewFileTheDataGivesTheBytesOfTheReplacingEmbed) {
  std::string big(70000, 'p');
  const std::string bigProject = dir.Write("big.zqp", big);
  struct Case {
    const char* what;
    int keyFrames;
    bool embedded;  // the file holds project data already
    std::string projectFile, pointsFile;
  };
  const Case cases[] = {
      {"a recording without data", 3, false, project, points},
      {"overflow entries, no points", 201, false, project, ""},
      {"shorter data than before", 3, true, project, ""},
      {"longer data than before", 201, true, bigProject, points},
  };
  for (const Case& c : cases) {
    RecordingLayout s;
    s.keyFrames = c.keyFrames;
    MediaBuilder b = Recording(s);
    if (c.embedded) b.Extend(big, "c", "p");
    const std::string a = dir.File("a.qvm"), n = dir.File("n.qvm");
    ASSERT_TRUE(b.WriteTo(a));
    ASSERT_TRUE(b.WriteTo(n));
    ::chmod(n.c_str(), 0640);
    ASSERT_EQ(SetExtendDataInProject(a.c_str(), c.projectFile.c_str(), cursor.c_str(), photo.c_str(), c.pointsFile.c_str()), 0);
    ASSERT_EQ(SetExtendDataInNewMedia(n.c_str(), c.projectFile.c_str(), cursor.c_str(), photo.c_str(), c.pointsFile.c_str()), 0)
        << c.what;
    EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(n), zqtest::ReadFileBytes(a))) << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(n.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find(".save.tmp"), std::string::npos) << e.path();
  EXPECT_EQ(SetExtendDataInNewMedia(dir.File("absent.qvm").c_str(), project.c_str(), cursor.c_str(), photo.c_str(), nullptr), -1)
      << "no file is made";
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.qvm")));
}

TEST_F(ExtendDataTest, MissingMediaBecomesAnEmptyProject) {
  std::string media = dir.File("new.qvm");
  std::string nopoints = dir.File("absent.txt");
  std::string empty = dir.Write("empty.jpg", "");
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), empty.c_str(), nopoints.c_str()), 0);
  EXPECT_EQ(IsEmptyProject(media.c_str()), 1);
  Out o = OutPaths("e");
  ASSERT_EQ(Get(media, o), 0);
  EXPECT_EQ(dir.Read("e.zqp"), dir.Read("project.zqp"));
  EXPECT_FALSE(std::filesystem::exists(o.photo)) << "an empty photo block creates no file";
  EXPECT_FALSE(std::filesystem::exists(o.points)) << "no points block, no points file";
}

TEST_F(ExtendDataTest, MissingInputsRefuseAndLeaveTheFile) {
  std::string media = dir.File("m.zq");
  ASSERT_TRUE(Recording({}).WriteTo(media));
  const std::string before = zqtest::ReadFileBytes(media);
  std::string missing = dir.File("missing");
  EXPECT_EQ(SetExtendDataInProject(media.c_str(), missing.c_str(), cursor.c_str(), photo.c_str(), nullptr), -1);
  EXPECT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), missing.c_str(), nullptr), -1);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
}

TEST_F(ExtendDataTest, OldVersionIsRefused) {
  MediaBuilder b = Recording({});
  b.header().version = 0x0700;
  std::string media = dir.File("old.zq");
  ASSERT_TRUE(b.WriteTo(media));
  EXPECT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), nullptr), -1);
}

TEST_F(ExtendDataTest, BadOrMissingDataLeavesOutputFilesAlone) {
  std::string fresh = dir.File("fresh.zq");
  ASSERT_TRUE(Recording({}).WriteTo(fresh));  // extendCount 3, extendSize 0

  MediaBuilder over = Recording({});
  over.Extend("p", "c", "ph");
  std::string overBytes = over.Build();
  // First block claims more than extendSize.
  const auto* oh = reinterpret_cast<const ZQ_Header*>(overBytes.data());
  uint32_t huge = 0x7FFFFFFF;
  std::memcpy(overBytes.data() + zq::ExtendDataOffset(*oh), &huge, 4);
  std::string runsPast = dir.Write("runs.zq", overBytes);

  MediaBuilder sizeb = Recording({});
  sizeb.Extend("p", "c", "ph");
  std::string sizeBytes = sizeb.Build();
  reinterpret_cast<ZQ_Header*>(sizeBytes.data())->extendSize = 0xFFFFFF00u;
  std::string sizePast = dir.Write("size.zq", sizeBytes);

  MediaBuilder countb = Recording({});
  countb.Extend("p", "c", "ph");
  std::string countBytes = countb.Build();
  reinterpret_cast<ZQ_Header*>(countBytes.data())->extendCount = 4;
  std::string badCount = dir.Write("count.zq", countBytes);

  for (const std::string& media : {fresh, runsPast, sizePast, badCount, dir.File("none.zq")}) {
    Out o = OutPaths("keep");
    dir.Write("keep.zqp", "old project");
    dir.Write("keep.gif", "old cursor");
    EXPECT_EQ(Get(media, o), -1) << media;
    EXPECT_EQ(dir.Read("keep.zqp"), "old project") << media;
    EXPECT_EQ(dir.Read("keep.gif"), "old cursor") << media;
  }
}

// Embeds with the file size limited so that writing the blocks fails.
TEST_CHILD(EmbedUnderSizeLimit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{static_cast<rlim_t>(std::stoull(args.at(5))), RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &lim);
  return SetExtendDataInProject(args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                args[4].c_str()) == -1
             ? 0
             : 1;
}

TEST_F(ExtendDataTest, FailedWriteLeavesTheOldProject) {
  std::string media = dir.File("m.qvm");
  zqtest::MediaBuilder b = Recording({});
  b.Extend("<old project/>", "old cursor", "old photo");
  ASSERT_TRUE(b.WriteTo(media));
  const std::string before = zqtest::ReadFileBytes(media);
  const std::string big = dir.Write("big.zqp", std::string(200000, 'p'));
  const std::string limit = std::to_string(before.size() + 1000);
  ASSERT_EQ(testsupport::RunChild("EmbedUnderSizeLimit", {media, big, cursor, photo, points, limit}), 0);
  EXPECT_TRUE(zqtest::SameBytes(zqtest::ReadFileBytes(media), before));
  EXPECT_FALSE(std::filesystem::exists(media + ".save.tmp")) << "the failed copy is removed";
  Out o = OutPaths("f");
  ASSERT_EQ(Get(media, o), 0);
  EXPECT_EQ(dir.Read("f.zqp"), "<old project/>");
  // A later embed with room succeeds.
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), nullptr), 0);
  EXPECT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(media)), "");
}

TEST_F(ExtendDataTest, ALinkStaysALinkAndTheModeStays) {
  std::string media = dir.File("m.qvm");
  ASSERT_TRUE(Recording({}).WriteTo(media));
  ASSERT_EQ(::chmod(media.c_str(), 0640), 0);
  const std::string link = dir.File("link.qvm");
  std::filesystem::create_symlink(media, link);
  ASSERT_EQ(SetExtendDataInProject(link.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(::stat(media.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  Out o = OutPaths("l");
  ASSERT_EQ(Get(media, o), 0);
  EXPECT_EQ(dir.Read("l.zqp"), dir.Read("project.zqp"));
}

TEST_F(ExtendDataTest, MediaWithTheLongestNameSaves) {
  const std::string media = dir.File(std::string(251, 'n') + ".qvm");
  ASSERT_TRUE(Recording({}).WriteTo(media));
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), nullptr), 0);
  Out o = OutPaths("long");
  ASSERT_EQ(Get(media, o), 0);
  EXPECT_EQ(dir.Read("long.zqp"), dir.Read("project.zqp"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 8)
      << "four inputs, three outputs (no points block), the media: no copy left behind";
}

TEST_CHILD(EmbedOnce) {
  return SetExtendDataInProject(args.at(0).c_str(), args.at(1).c_str(), args.at(2).c_str(), args.at(3).c_str(),
                                args.at(4).c_str()) == 0
             ? 0
             : 1;
}

// The leak check of an address-sanitizer build cannot run under ptrace.
constexpr char kNoLeakCheck[] = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

// What an opening takes from a project: the records and index as verified,
// and the embedded project and photo.  "" when it cannot be opened.
std::string OpenedState(const std::string& media, const std::string& scratch) {
  if (IsEmptyProject(media.c_str()) != 1 && verifyWholeZqFile(media.c_str()) != 1) return "";
  const std::string zqp = scratch + "/o.zqp", gif = scratch + "/o.gif", jpg = scratch + "/o.jpg";
  std::filesystem::remove(jpg);
  if (GetExtendDataFromProject(media.c_str(), zqp.c_str(), gif.c_str(), jpg.c_str(), nullptr) != 0) return "";
  const std::string bytes = zqtest::ReadFileBytes(media);
  const auto* h = reinterpret_cast<const ZQ_Header*>(bytes.data());
  return bytes.substr(0, 20) + bytes.substr(4096, h->endOfData - 4096) + "|" + zqtest::ReadFileBytes(zqp) + "|" +
         zqtest::ReadFileBytes(jpg);
}

// A child stopped by SIGKILL at the n-th call of each system call that
// changes a file: the project opens after every one, as the old or the new.
TEST_F(ExtendDataTest, KillAtAnyCallLeavesTheOldOrTheNewProject) {
  // A recording of some MB, so that the copy takes many calls, and an
  // empty project.
  MediaBuilder large(64, 48);
  for (uint32_t i = 0; i < 210; ++i) large.KeyFrame(i * 128, 1, 2, i < 48 ? (128u << 10) : 64u).Audio(i * 128).Audio(i * 128 + 64);
  large.Extend("<old project/>", "old cursor", "old photo", std::string("0\n"));
  const std::string emptyBytes = [] {
    ZQ_Header h = zq::MakeEmptyProjectHeader();
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
  }();
  const std::string media = dir.File("lecture.qvm");
  int kills = 0;
  for (const std::string& before : {large.Build(), emptyBytes}) {
    ASSERT_TRUE(zqtest::WriteFileBytes(media, before));
    const std::string oldState = OpenedState(media, dir.path());
    ASSERT_EQ(!oldState.empty(), before.size() > 4096) << "a recording opens; an empty project has no data yet";
    ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), points.c_str()), 0);
    const std::string newState = OpenedState(media, dir.path());
    ASSERT_NE(newState, "");
    ASSERT_NE(newState, oldState);
    for (const char* call : {"write", "pwrite64", "copy_file_range", "ioctl", "ftruncate", "fchmod", "fchown",
                             "fsync", "fdatasync", "rename", "renameat2", "unlink"}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(n));
        ASSERT_LT(n, 200);
        ASSERT_TRUE(zqtest::WriteFileBytes(media, before));
        const std::string cmd = std::string(kNoLeakCheck) + "strace -f -qq -o /dev/null -e trace=" + call +
                                " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) + " '" +
                                plat::ExecutablePath() + "' --child EmbedOnce '" + media + "' '" + project + "' '" +
                                cursor + "' '" + photo + "' '" + points + "'";
        const int rc = std::system(cmd.c_str());
        ASSERT_NE(rc, -1);
        const std::string now = OpenedState(media, dir.path());
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 0) {
          EXPECT_EQ(now, newState);  // never stopped: the embed is whole
          EXPECT_FALSE(std::filesystem::exists(media + ".save.tmp"));
          break;
        }
        ASSERT_TRUE(WIFSIGNALED(rc) || (WIFEXITED(rc) && WEXITSTATUS(rc) == 128 + SIGKILL)) << rc;
        ++kills;
        if (oldState.empty())
          EXPECT_TRUE(now == newState || zqtest::ReadFileBytes(media) == before);
        else
          EXPECT_TRUE(now == oldState || now == newState) << "unopenable after a kill";
      }
    }
  }
  EXPECT_GE(kills, 60);

  // The new file is on the disk before its name replaces the old one, and
  // the rename before the embed reports success.
  ASSERT_TRUE(zqtest::WriteFileBytes(media, large.Build()));
  const std::string log = dir.File("calls.txt");
  const std::string cmd = std::string(kNoLeakCheck) + "strace -f -qq -o '" + log +
                          "' -e trace=fsync,fdatasync,rename,renameat,renameat2 '" + plat::ExecutablePath() +
                          "' --child EmbedOnce '" + media + "' '" + project + "' '" + cursor + "' '" + photo + "' '" +
                          points + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::istringstream calls(zqtest::ReadFileBytes(log));
  std::string sequence;
  for (std::string line; std::getline(calls, line);) {
    const size_t at = line.find_first_of("abcdefghijklmnopqrstuvwxyz");
    if (at == std::string::npos) continue;
    sequence += line.compare(at, 6, "rename") == 0 ? "R" : "S";
  }
  EXPECT_NE(sequence.find("SRS"), std::string::npos) << sequence;
}

TEST_F(ExtendDataTest, GenerateEmptyProjectReplacesTheFile) {
  std::string p = dir.Write("x.qvm", std::string(10000, 'z'));
  ASSERT_EQ(GenerateEmptyProject(p.c_str()), 0);
  std::string b = zqtest::ReadFileBytes(p);
  ASSERT_EQ(b.size(), 4096u);
  ZQ_Header expect = zq::MakeEmptyProjectHeader();
  EXPECT_EQ(std::memcmp(b.data(), &expect, 4096), 0);
  EXPECT_EQ(GenerateEmptyProject(dir.File("no/such/folder/x.qvm").c_str()), -1);
}

}  // namespace
