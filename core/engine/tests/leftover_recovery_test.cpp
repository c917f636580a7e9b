// Recovery of what a killed recording left: unfinished pieces are finished
// and merged, pieces that cannot be read are moved aside, never deleted.
#include "core/engine/leftover_recovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "core/engine/recorder_context.h"
#include "core/engine/tests/media_walk.h"
#include "core/engine/tests/leftover_fixtures.h"
#include "core/format/media_exports.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using enginetest::ReadText;
using enginetest::WalkFile;

namespace {

class PieceRecovery : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorCode(0); }
  std::string Piece(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "TMP%04d.zq", n);
    return media + "._tmp/" + name;
  }
  testsupport::TempDir dir;
  std::string media = dir.File("media.zq");
};

void ExpectSoundFromZeroTo(const std::string& path, uint32_t duration) {
  const enginetest::Walk w = WalkFile(path);
  ASSERT_TRUE(w.ok);
  const std::vector<int32_t> t = w.AudioTimes();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), 0);
  for (size_t i = 1; i < t.size(); ++i) ASSERT_EQ(t[i], t[i - 1] + 64);
  EXPECT_EQ(static_cast<uint32_t>(t.back() + 64), duration);
  for (const zqIndex& e : w.hi.entries)
    EXPECT_TRUE(w.KeyFrameAt(e.offset, static_cast<int32_t>(e.timeMs))) << e.timeMs;
}

TEST_F(PieceRecovery, UnfinishedPieceJoinsTheTargetUpToItsLastSoundRecord) {
  enginetest::RecordFinished(media, 10000);
  const uint32_t before = WalkFile(media).hi.header.durationMs;
  const int32_t reached = enginetest::RecordKilled(media, 8000);
  ASSERT_TRUE(fs::exists(Piece(1)));
  // The kill tore the last record apart.
  fs::resize_file(Piece(1), fs::file_size(Piece(1)) - 100);

  EXPECT_EQ(RecoverRecordingPieces(media.c_str()), 1);
  EXPECT_FALSE(fs::exists(Piece(1)));
  EXPECT_FALSE(fs::exists(media + "._tmp/damaged"));
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  const uint32_t after = WalkFile(media).hi.header.durationMs;
  EXPECT_GT(after, before + 5000);
  EXPECT_LE(after, static_cast<uint32_t>(reached));
  EXPECT_GE(after + 200, static_cast<uint32_t>(reached)) << "only the torn tail is lost";
  ExpectSoundFromZeroTo(media, after);
  EXPECT_EQ(RecoverRecordingPieces(media.c_str()), 0) << "nothing left to recover";
}

TEST_F(PieceRecovery, TargetKilledInItsFirstPieceIsFinishedInPlace) {
  const int32_t reached = enginetest::RecordKilled(media, 6000);
  EXPECT_EQ(verifyWholeZqFile(media.c_str()), 0);
  EXPECT_EQ(RecoverRecordingPieces(media.c_str()), 0);
  ASSERT_EQ(verifyWholeZqFile(media.c_str()), 1);
  ExpectSoundFromZeroTo(media, static_cast<uint32_t>(reached));
}

TEST_F(PieceRecovery, MergeKeepsTheTargetsLock) {
  enginetest::RecordFinished(media, 10000);
  const std::string token = zq::LockCallerToken();
  ASSERT_EQ(ECT(media.c_str(), "pw", token.c_str()), 1);
  enginetest::RecordKilled(media, 5000);
  ASSERT_EQ(RecoverRecordingPieces(media.c_str()), 1);
  EXPECT_EQ(GetECTState(media.c_str()), 1) << "the recovered file is still locked";
  EXPECT_EQ(UnECT(media.c_str(), "pw", token.c_str()), 1);
  EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);
}

TEST_F(PieceRecovery, PiecesThatCannotBeRecoveredAreMovedAside) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string blankHeader(4096, '\0');
  const Case cases[] = {
      {"shorter than a header", "TMP garbage"},
      {"a header and nothing else", blankHeader},
      {"torn inside its first record", blankHeader + std::string("\xFF\x00\x10\x00\x00\x00\x00\x00\x00", 9)},
  };
  enginetest::RecordFinished(media, 5000);
  const std::string target = ReadText(media);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(Piece(1), std::ios::binary) << c.bytes; }
    EXPECT_EQ(RecoverRecordingPieces(media.c_str()), 0);
    EXPECT_FALSE(fs::exists(Piece(1)));
    EXPECT_EQ(ReadText(media), target) << "the target is untouched";
    const std::string kept = media + "._tmp/damaged/TMP0001.zq";
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(ReadText(kept), c.bytes);
    fs::remove(kept);
  }
}

TEST_F(PieceRecovery, PiecesAreMergedOldestFirstAndAPieceTheTargetHoldsIsKeptAside) {
  enginetest::RecordFinished(media, 4000);
  enginetest::RecordKilled(media, 4000);
  ASSERT_TRUE(fs::exists(Piece(1)));
  // A copy of the same piece stands for one whose merge ended just before
  // its removal: merging it again would repeat its records.
  fs::copy_file(Piece(1), Piece(2));
  EXPECT_EQ(RecoverRecordingPieces(media.c_str()), 1);
  EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);
  EXPECT_TRUE(fs::exists(media + "._tmp/damaged/TMP0002.zq"));
}

// A killed piece damaged at random never spoils the target: either what
// can be read of it joins and the target verifies, or it is kept aside and
// the target stays as it was.
TEST_F(PieceRecovery, DamagedPiecesNeverSpoilTheTarget) {
  const std::string seedTarget = dir.File("seed.zq");
  enginetest::RecordFinished(seedTarget, 2000);
  enginetest::RecordKilled(seedTarget, 3000);
  const std::string seedPiece = ReadText(seedTarget + "._tmp/TMP0001.zq");
  const std::string target = ReadText(seedTarget);
  ASSERT_GT(seedPiece.size(), 8192u);
  std::mt19937 rng(7);
  int joined = 0, keptAside = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::string piece = seedPiece;
    std::uniform_int_distribution<size_t> at(zq::kHeaderSize, piece.size() - 1);
    for (int i = 0, n = 1 + round % 8; i < n; ++i) piece[at(rng)] = static_cast<char>(rng());
    if (round % 3 == 0) piece.resize(at(rng));
    fs::remove_all(media + "._tmp");
    fs::create_directories(media + "._tmp");
    { std::ofstream(media, std::ios::binary | std::ios::trunc) << target; }
    { std::ofstream(Piece(1), std::ios::binary) << piece; }
    const int32_t n = RecoverRecordingPieces(media.c_str());
    ASSERT_TRUE(n == 0 || n == 1) << n;
    EXPECT_FALSE(fs::exists(Piece(1)));
    if (n == 1) {
      ++joined;
      EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);
    } else {
      ++keptAside;
      EXPECT_EQ(ReadText(media), target);
      EXPECT_TRUE(fs::exists(media + "._tmp/damaged/TMP0001.zq"));
    }
  }
  EXPECT_GT(joined, 0);
  EXPECT_GT(keptAside, 0);
}

// A finished piece (its header written) is read whole before it joins: one
// whose index or records are damaged is kept aside and the target stays.
TEST_F(PieceRecovery, FinishedPieceIsVerifiedBeforeItJoins) {
  const std::string seedTarget = dir.File("seed.zq");
  enginetest::RecordFinished(seedTarget, 2000);
  enginetest::RecordKilled(seedTarget, 3000);
  const std::string seedPiece = seedTarget + "._tmp/TMP0001.zq";
  const uint64_t landsAt = WalkFile(seedTarget).hi.header.endOfData - zq::kEofDelimiterSize;
  ASSERT_TRUE(zq::FinishUnfinishedPiece(seedPiece, landsAt));
  const std::string finished = ReadText(seedPiece), target = ReadText(seedTarget);
  ASSERT_GE(reinterpret_cast<const ZQ_Header*>(finished.data())->indexCount, 2);
  const enginetest::Walk walk = WalkFile(seedPiece);
  ASSERT_TRUE(walk.ok);
  const uint64_t tornAt = walk.records[walk.records.size() / 2].offset;

  struct Case {
    const char* what;
    std::function<void(ZQ_Header& h, std::string& bytes)> damage;
    bool joins;
  } cases[] = {
      {"whole", [](ZQ_Header&, std::string&) {}, true},
      {"an entry off its key frame", [](ZQ_Header& h, std::string&) { h.index[1].offset += 9; }, false},
      {"an entry of another time", [](ZQ_Header& h, std::string&) { h.index[1].timeMs += 64; }, false},
      {"an entry larger than its frame", [](ZQ_Header& h, std::string&) { h.index[0].width += 16; }, false},
      {"entries for the piece standing alone",
       [](ZQ_Header& h, std::string&) {
         const uint32_t base = h.index[0].offset - zq::kHeaderSize;
         for (int i = 0; i < h.indexCount; ++i) h.index[i].offset -= base;
       },
       false},
      {"a record torn inside",
       [tornAt](ZQ_Header&, std::string& bytes) { bytes[tornAt] = static_cast<char>(0x7E); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string piece = finished;
    ZQ_Header h;
    std::memcpy(&h, piece.data(), sizeof h);
    c.damage(h, piece);
    std::memcpy(piece.data(), &h, sizeof h);
    fs::remove_all(media + "._tmp");
    fs::create_directories(media + "._tmp");
    { std::ofstream(media, std::ios::binary | std::ios::trunc) << target; }
    { std::ofstream(Piece(1), std::ios::binary) << piece; }
    EXPECT_EQ(RecoverRecordingPieces(media.c_str()), c.joins ? 1 : 0);
    EXPECT_FALSE(fs::exists(Piece(1)));
    EXPECT_EQ(verifyWholeZqFile(media.c_str()), 1);
    if (!c.joins) {
      EXPECT_EQ(ReadText(media), target) << "the target is untouched";
      EXPECT_EQ(ReadText(media + "._tmp/damaged/TMP0001.zq"), piece) << "kept aside as it was";
    }
  }
}

}  // namespace
