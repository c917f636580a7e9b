// The split that joins its pieces as it writes them: the file is the one
// that splitting into pieces and appending them one after another gives,
// byte for byte, and nothing is left when a listed piece cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/format/media_exports.h"
#include "editor_host.h"
#include "media_builder.h"
#include "media_walk.h"
#include "real_source.h"
#include "temp_dir.h"

namespace {

using namespace edtest;
namespace fs = std::filesystem;

struct Line {
  int32_t begin, end;
  bool joined;
};

std::string PieceName(const testsupport::TempDir& dir, int32_t begin) { return dir.File(std::to_string(begin) + ".qvm"); }

std::string CommandText(const testsupport::TempDir& dir, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines)
    text += std::to_string(l.begin) + "," + std::to_string(l.end) + "," + PieceName(dir, l.begin) + "\r\n";
  return text;
}

// Split into piece files, then each joined piece appended to the ones
// before it, as the extract tool always did.  "" when a step failed.
std::string SplitThenAppend(Host& host, const testsupport::TempDir& dir, const std::string& src,
                            const std::vector<Line>& lines) {
  if (!host.RunSplit(src, dir.Write("split.txt", CommandText(dir, lines)))) return "";
  const std::string acc = dir.File("acc.zq"), tmp = dir.File("tmp.zq");
  bool have = false;
  for (const Line& l : lines) {
    const std::string piece = PieceName(dir, l.begin);
    if (!l.joined) {
      fs::remove(piece);
      continue;
    }
    if (!fs::exists(piece)) return "";
    if (!have) {
      fs::rename(piece, acc);
      have = true;
      continue;
    }
    if (!host.RunAppend(acc, piece, tmp)) return "";
    fs::rename(tmp, acc);
    fs::remove(piece);
  }
  const std::string bytes = zqtest::ReadFileBytes(acc);
  fs::remove(acc);
  return bytes;
}

std::string PieceList(const testsupport::TempDir& dir, const std::vector<Line>& lines) {
  std::string names;
  for (const Line& l : lines)
    if (l.joined) names += PieceName(dir, l.begin) + "\n";
  return names;
}

std::string SplitJoin(Host& host, const testsupport::TempDir& dir, const std::string& src,
                      const std::vector<Line>& lines, const std::string& out) {
  const std::string cmd = dir.Write("split.txt", CommandText(dir, lines));
  if (!host.RunSplitJoin(src, cmd, PieceList(dir, lines), out)) return "";
  for (const Line& l : lines)
    EXPECT_FALSE(fs::exists(PieceName(dir, l.begin))) << "no piece file is made: " << l.begin;
  return fs::exists(out) ? zqtest::ReadFileBytes(out) : "";
}

std::string CameraRecording(const testsupport::TempDir& dir) {
  RealSource rs(48, 32, /*camera=*/true);
  rs.Segment(0, 640);
  rs.Segment(640, 640);
  rs.Segment(1280, 640);
  return dir.Write("src.zq", rs.Build());
}

std::string XvidScreenRecording(const testsupport::TempDir& dir) {
  RealSource rs(160, 96, /*camera=*/false, /*screenXvid=*/true);
  rs.Segment(0, 640);
  rs.Segment(640, 640);
  rs.Segment(1280, 640);
  return dir.Write("src.zq", rs.Build());
}

// 260 key frames: the joined index runs past the header's 200 entries.
std::string LongLockedRecording(const testsupport::TempDir& dir) {
  zqtest::RecordingLayout shape;
  shape.keyFrames = 260;
  shape.cameraCode = zq::kCamera160;
  const std::string src = dir.File("src.zq");
  EXPECT_TRUE(zqtest::Recording(shape).WriteTo(src));
  EXPECT_EQ(ECT(src.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  return src;
}

TEST(SplitJoin, TheJoinedFileIsTheAppendOfThePiecesByteForByte) {
  struct Case {
    const char* what;
    std::string (*source)(const testsupport::TempDir&);
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"a cut between key frames, camera re-coded after rebuilt starts", CameraRecording,
       {{0, 1000, true}, {1000, 1300, false}, {1300, 1920, true}}},
      {"three pieces with rebuilt starts, all joined", CameraRecording,
       {{0, 500, true}, {500, 1100, true}, {1100, 1920, true}}},
      {"Xvid screen blocks coded anew behind each rebuilt start", XvidScreenRecording,
       {{0, 700, true}, {700, 1000, false}, {1000, 1500, true}, {1500, 1920, true}}},
      {"one piece in the middle only", XvidScreenRecording, {{0, 640, false}, {640, 1300, true}, {1300, 1920, false}}},
      {"a locked recording whose index overflows the header", LongLockedRecording,
       {{0, 12800, true}, {12800, 15000, false}, {15000, 25600, true}, {25600, 33280, true}}},
  };
  Host host;
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const std::string src = c.source(dir);
    const std::string before = SplitThenAppend(host, dir, src, c.lines);
    ASSERT_FALSE(before.empty()) << c.what;
    ASSERT_EQ(zqtest::FirstBrokenRule(before), "") << c.what;
    const std::string out = dir.File("joined.zq");
    const std::string now = SplitJoin(host, dir, src, c.lines, out);
    ASSERT_EQ(now.size(), before.size()) << c.what;
    EXPECT_TRUE(now == before) << c.what;
    EXPECT_EQ(verifyWholeZqFile(out.c_str()), 1) << c.what;
  }
}

TEST(SplitJoin, APieceThatCannotBeMadeLeavesNoFileAndStillEndsWithItsEvent) {
  testsupport::TempDir dir;
  const std::string src = CameraRecording(dir);
  const std::string out = dir.File("joined.zq");
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::string pieces;
  };
  const Case cases[] = {
      {"a listed piece behind the source's end", {{0, 640, true}, {640, 5000, false}, {5000, 6000, true}}, ""},
      {"a listed piece no line names", {{0, 640, true}}, PieceName(dir, 0) + "\n" + PieceName(dir, 999) + "\n"},
      {"a listed piece outside the command file's folder", {{0, 640, true}}, "/tmp/elsewhere/0.qvm\n"},
      {"the same piece twice", {{0, 640, true}}, PieceName(dir, 0) + "\n" + PieceName(dir, 0) + "\n"},
      {"no piece", {{0, 640, false}}, ""},
  };
  Host host;
  for (const Case& c : cases) {
    fs::remove(out);
    const std::string cmd = dir.Write("split.txt", CommandText(dir, c.lines));
    const int before = host.events.split;
    ASSERT_TRUE(host.RunSplitJoin(src, cmd, c.pieces.empty() ? PieceList(dir, c.lines) : c.pieces, out)) << c.what;
    EXPECT_EQ(host.events.split, before + 1) << c.what;
    EXPECT_FALSE(fs::exists(out)) << c.what;
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().rfind("joined.zq.", 0), std::string::npos)
          << c.what << ": " << e.path().filename();
  }
}

}  // namespace
