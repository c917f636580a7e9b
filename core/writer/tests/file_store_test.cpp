#include "core/writer/file_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "child_process.h"
#include "core/engine/recorder_context.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/writer/record_multiplexer.h"
#include "core/writer/tests/support/synthetic_recording.h"
#include "media_builder.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// What a reader sees of a media file.
struct FileImage {
  bool ok = false;
  ZQ_Header header{};
  std::vector<zqIndex> entries;
  std::string records;  // bytes 4096 .. endOfData
};

FileImage Load(const std::string& path) {
  FileImage img;
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) return img;
  img.header = hi.header;
  img.entries = hi.entries;
  img.records.resize(hi.header.endOfData - zq::kHeaderSize);
  img.ok = zq::SeekTo(f.get(), zq::kHeaderSize) &&
           zq::ReadExact(f.get(), img.records.data(), img.records.size());
  return img;
}

// Our verifier and the test support's own walk of the format both accept it.
void ExpectValidFile(const std::string& path) {
  EXPECT_EQ(verifyWholeZqFile(path.c_str()), 1) << path;
  EXPECT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(path)), "") << path;
}

bool SameIndex(const std::vector<zqIndex>& a, const std::vector<zqIndex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(zqIndex)) == 0;
}

// A writer that never starts a new piece: the whole stream in one piece.
class OnePieceStore : public CFileStore {
 public:
  using CFileStore::CFileStore;
  int PageSwitch(uint32_t, uint32_t, bool) override { return 0; }
};

// Forwards to a store, merging in the caller's thread so that a test knows
// when each merge has happened.
class SyncMergeSink : public RecordSink {
 public:
  explicit SyncMergeSink(CFileStore& store) : store_(store) {}
  int Write(const void* d, uint32_t n) override { return store_.Write(d, n); }
  int PageSwitch(uint32_t key, uint32_t ats, bool) override {
    if (beforeSwitch) beforeSwitch(key);
    return store_.PageSwitch(key, ats, false);
  }
  void AddIndexEntry(const zqIndex& e) override { store_.AddIndexEntry(e); }
  void AddAttributes(uint16_t b) override { store_.AddAttributes(b); }
  std::function<void(uint32_t keyTime)> beforeSwitch;

 private:
  CFileStore& store_;
};

enum class Writer { Pieces, OnePiece, SyncMerge };

struct Recording {
  std::unique_ptr<RecorderContext> ctx = std::make_unique<RecorderContext>();
  std::unique_ptr<CFileStore> store;
  int piecesStarted = 0;
};

// Prepares the context as the recording setup does, continuing the file at
// `media` when it holds a recording.
void PrepareContext(RecorderContext& ctx, const std::string& media) {
  ctx.writer.mediaPath = media;
  ctx.writer.tempFolder = media + "._tmp/";
  fs::create_directories(ctx.writer.tempFolder);
  ctx.writer.outputOffset = zq::kHeaderSize;
  FileImage old = Load(media);
  if (old.ok && old.header.endOfData > zq::kHeaderSize) {
    ctx.writer.outputOffset = old.header.endOfData - zq::kEofDelimiterSize;
    ctx.writer.startTimeMs = old.header.durationMs;
  }
  ctx.writer.nextPieceTimeMs = ctx.writer.startTimeMs + 60000;
}

// Records the synthetic stream into `media` and closes the writer; what the
// writer noted is then raised, as the grab thread does (before that the
// recorder's code stays untouched).
void Record(const std::string& media, const synth::FeedConfig& cfg, Writer kind = Writer::Pieces,
            WriterLimits limits = {},
            std::function<void(RecorderContext&, CFileStore&, SyncMergeSink&)> hook = {},
            int* pieces = nullptr) {
  RecorderContext ctx;
  PrepareContext(ctx, media);
  std::unique_ptr<CFileStore> store = kind == Writer::OnePiece
                                          ? std::make_unique<OnePieceStore>(ctx.writer, ctx.screen, limits)
                                          : std::make_unique<CFileStore>(ctx.writer, ctx.screen, limits);
  ASSERT_EQ(store->InitInstance(), 1);
  SyncMergeSink sync(*store);
  if (hook) hook(ctx, *store, sync);
  synth::SyntheticRecording feed(ctx, cfg);
  RecordSink& sink = kind == Writer::SyncMerge ? static_cast<RecordSink&>(sync) : *store;
  RecordMultiplexer mux(ctx, feed.Queues(), sink);
  ASSERT_TRUE(feed.Run(mux));
  if (pieces) *pieces = store->pieceCount();
  store->Close();
  EXPECT_EQ(RecorderErrorCode(), 0) << "the writer itself never sets it";
  RaisePartFaults(ctx);
}

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorCode(0); }
  testsupport::TempDir dir;
};

TEST_F(FileStoreTest, ShortRecordingGoesStraightIntoTheTarget) {
  synth::FeedConfig cfg;
  cfg.durationMs = 20000;
  const std::string media = dir.File("media.zq");
  int pieces = -1;
  Record(media, cfg, Writer::Pieces, {}, {}, &pieces);
  EXPECT_EQ(pieces, 0);
  EXPECT_TRUE(fs::is_empty(media + "._tmp"));
  ExpectValidFile(media);
  const FileImage img = Load(media);
  ASSERT_TRUE(img.ok);
  EXPECT_EQ(+img.header.version, zq::kVersion);
  EXPECT_EQ(+img.header.durationMs, 20032u);  // up to the next 64 ms record
  EXPECT_EQ(+img.header.extendCount, 3);
  EXPECT_EQ(+img.header.extendSize, 0u);
  EXPECT_TRUE(zq::IsUnlocked(img.header));
  EXPECT_EQ(img.entries.size(), 10u);  // a key frame every 2048 ms
  EXPECT_EQ(+img.header.attributes & zq::kAttrCameraMask, zq::kCamera320);
  EXPECT_EQ(RecorderErrorCode(), 0);
}

// The stream written in pieces and merged reads exactly like the same stream
// written as one piece.
TEST_F(FileStoreTest, PiecesMergeIntoTheSameFileAsOnePiece) {
  struct Case {
    const char* name;
    int32_t durationMs;
    int32_t keyEveryMs;
    Writer writer;
  };
  const Case cases[] = {
      {"a piece a minute, merged on the merge thread", 200000, 2048, Writer::Pieces},
      {"a piece a minute, merged at once", 200000, 2048, Writer::SyncMerge},
      // 198 entries end a piece; the target holds entries beyond 200.
      {"full piece indexes", 60000, 128, Writer::Pieces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    synth::FeedConfig cfg;
    cfg.durationMs = c.durationMs;
    cfg.keyEveryMs = c.keyEveryMs;
    const std::string one = dir.File(std::string("one-") + std::to_string(&c - cases) + ".zq");
    const std::string many = dir.File(std::string("many-") + std::to_string(&c - cases) + ".zq");
    Record(one, cfg, Writer::OnePiece);
    int pieces = 0;
    Record(many, cfg, c.writer, {}, {}, &pieces);
    EXPECT_GE(pieces, 2);
    EXPECT_EQ(RecorderErrorCode(), 0);
    ExpectValidFile(one);
    ExpectValidFile(many);
    const FileImage a = Load(one), b = Load(many);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(a.records == b.records);
    EXPECT_TRUE(SameIndex(a.entries, b.entries));
    EXPECT_EQ(+a.header.durationMs, +b.header.durationMs);
    EXPECT_EQ(+a.header.attributes, +b.header.attributes);
    EXPECT_EQ(+b.header.lockWord, zq::UnlockedWord(+b.header.durationMs));
    EXPECT_TRUE(fs::is_empty(many + "._tmp"));
    if (c.keyEveryMs == 128) {
      EXPECT_GT(b.entries.size(), 200u);
    }
  }
}

// While a merge runs no piece starts, so a piece can outgrow the 200 index
// entries of its header; its overflow entries must not end up among the
// target's records.
TEST_F(FileStoreTest, PieceWithMoreThan200EntriesMergesWhole) {
  synth::FeedConfig cfg;
  cfg.durationMs = 70000;
  cfg.keyEveryMs = 128;
  const std::string one = dir.File("one.zq"), many = dir.File("many.zq");
  Record(one, cfg, Writer::OnePiece);
  bool holding = false, held = false;
  Record(many, cfg, Writer::SyncMerge, {},
         [&](RecorderContext& ctx, CFileStore& store, SyncMergeSink& sync) {
    sync.beforeSwitch = [&](uint32_t key) {
      if (store.pieceCount() == 1 && !held) held = holding = store.TryBeginFlush();
      if (holding && key >= 55000) {
        EXPECT_GT(+ctx.writer.header.indexCount, 200);
        store.EndFlush();
        holding = false;
      }
    };
  });
  ASSERT_TRUE(held);
  EXPECT_EQ(RecorderErrorCode(), 0);
  ExpectValidFile(many);
  const FileImage a = Load(one), b = Load(many);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_TRUE(a.records == b.records);
  EXPECT_TRUE(SameIndex(a.entries, b.entries));
}

// A continued file comes from outside: a damaged header fails the merge
// cleanly and changes nothing.
TEST_F(FileStoreTest, MergeRefusesDamagedTargets) {
  ZQ_Header piece{};
  piece.version = zq::kVersion;
  piece.endOfData = zq::kHeaderSize + 30 + zq::kEofDelimiterSize;
  std::string pieceBytes(reinterpret_cast<const char*>(&piece), sizeof piece);
  pieceBytes += std::string(30, 'r');
  pieceBytes.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);

  struct Case {
    const char* name;
    int32_t indexCount;
    uint64_t endOfData;
    size_t fileSize;
  };
  const Case cases[] = {
      {"index count beyond the file", 0x7FFFFFFF, 4101, 4101},
      {"negative index count", -3, 4101, 4101},
      {"end of data beyond the file", 0, 1ull << 40, 4101},
      {"shorter than a header", 0, 4101, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetErrorCode(0);
    ZQ_Header h{};
    h.version = zq::kVersion;
    h.indexCount = c.indexCount;
    h.endOfData = c.endOfData;
    std::string target(reinterpret_cast<const char*>(&h), sizeof h);
    target.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
    target.resize(c.fileSize, 'x');
    const std::string t = dir.Write("target.zq", target);
    const std::string p = dir.Write("TMP0001.zq", pieceBytes);
    WriterLimits limits;
    limits.openAttempts = 1;
    FaultSlot notes;
    EXPECT_FALSE(MergePieceFile(p, t, limits, notes));
    EXPECT_EQ(notes.Peek(), ENCODER_FILE_ERROR);
    EXPECT_EQ(dir.Read("target.zq"), target);
    EXPECT_EQ(dir.Read("TMP0001.zq"), pieceBytes);
  }
}

// Mutated headers and tails of a target never crash a merge; a refused
// merge leaves the target byte for byte as it was.
TEST_F(FileStoreTest, MergeSurvivesMutatedTargets) {
  synth::FeedConfig cfg;
  cfg.durationMs = 3000;
  const std::string base = dir.File("base.zq");
  Record(base, cfg);
  const std::string good = dir.Read("base.zq");
  ZQ_Header piece{};
  piece.version = zq::kVersion;
  piece.indexCount = 1;
  piece.endOfData = zq::kHeaderSize + 100 + zq::kEofDelimiterSize;
  std::string pieceBytes(reinterpret_cast<const char*>(&piece), sizeof piece);
  pieceBytes += std::string(100, 'r');
  pieceBytes.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);

  std::mt19937 rng(7);
  WriterLimits limits;
  limits.openAttempts = 1;
  limits.freeBytes = [](const std::string&) { return int64_t{1} << 40; };
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    std::string target = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) {
      // Mostly the header's counts and offsets, sometimes the tail.
      const size_t at = rng() % 3 ? rng() % 100 : target.size() - 1 - rng() % 64;
      target[at] = static_cast<char>(rng());
    }
    if (rng() % 8 == 0) target.resize(rng() % target.size());
    const std::string t = dir.Write("t.zq", target);
    const std::string p = dir.Write("TMP0001.zq", pieceBytes);
    FaultSlot notes;
    if (!MergePieceFile(p, t, limits, notes)) {
      ++refused;
      ASSERT_EQ(dir.Read("t.zq"), target) << "mutation " << i;
      ASSERT_TRUE(fs::exists(p));
    }
  }
  EXPECT_GT(refused, 0);
}

TEST_F(FileStoreTest, PieceSwitchTriggers) {
  struct Case {
    const char* name;
    uint32_t keyTime;
    int entries;
    bool mergeRunning;
    int expected;
  };
  const Case cases[] = {
      {"before the next piece time", 59000, 10, false, 0},
      {"at the next piece time", 60000, 10, false, 1},
      {"198 entries", 1000, 198, false, 1},
      {"197 entries", 1000, 197, false, 0},
      {"merge still running", 70000, 10, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir d;
    RecorderContext ctx;
    PrepareContext(ctx, d.File("m.zq"));
    CFileStore store(ctx.writer, ctx.screen);
    ASSERT_EQ(store.InitInstance(), 1);
    for (int i = 0; i < c.entries; ++i) store.AddIndexEntry(zqIndex{});
    if (c.mergeRunning) {
      ASSERT_TRUE(store.TryBeginFlush());
    }
    EXPECT_EQ(store.PageSwitch(c.keyTime, c.keyTime, true), c.expected);
    EXPECT_EQ(store.pieceCount(), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(ctx.writer.nextPieceTimeMs, c.keyTime + 60000);
      EXPECT_EQ(ctx.writer.currentPiecePath, ctx.writer.tempFolder + "TMP0001.zq");
      EXPECT_EQ(+ctx.writer.header.indexCount, 0);
      EXPECT_TRUE(fs::exists(ctx.writer.currentPiecePath));
    }
    if (c.mergeRunning) {
      store.EndFlush();
      EXPECT_EQ(store.PageSwitch(c.keyTime, c.keyTime, true), 1);  // the next key frame tries again
    }
    store.Close();
  }
}

TEST_F(FileStoreTest, ContinuesAnExistingRecording) {
  synth::FeedConfig first;
  first.durationMs = 30000;
  const std::string media = dir.File("media.zq");
  Record(media, first);
  const FileImage before = Load(media);
  ASSERT_TRUE(before.ok);

  synth::FeedConfig second = first;
  second.durationMs = 70000;
  second.seed = 2;
  int pieces = 0;
  Record(media, second, Writer::Pieces, {}, {}, &pieces);
  EXPECT_GE(pieces, 2);  // the first piece is already a temporary one
  EXPECT_EQ(RecorderErrorCode(), 0);
  ExpectValidFile(media);
  const FileImage after = Load(media);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(+after.header.durationMs, +before.header.durationMs + 70016);
  // The old records stay; the new ones start over the old delimiter.
  const size_t oldRecords = before.records.size() - zq::kEofDelimiterSize;
  EXPECT_EQ(after.records.compare(0, oldRecords, before.records, 0, oldRecords), 0);
  ASSERT_GT(after.entries.size(), before.entries.size());
  const zqIndex& firstNew = after.entries[before.entries.size()];
  EXPECT_EQ(+firstNew.timeMs, +before.header.durationMs);
  EXPECT_EQ(+firstNew.offset, +before.header.endOfData - zq::kEofDelimiterSize);
}

TEST_F(FileStoreTest, EmbeddedProjectDataSurviveAContinuedRecording) {
  synth::FeedConfig cfg;
  cfg.durationMs = 10000;
  const std::string media = dir.File("lesson.qvm");
  Record(media, cfg);
  const std::string project = dir.Write("project.zqp", "<project ver=\"8\"/>");
  const std::string cursor = dir.Write("cursor.bin", std::string(300, 'c'));
  const std::string photo = dir.Write("photo.jpg", "");
  const std::string points = dir.Write("inteIndex.txt", "ver=1.0\nlastFinalPos=0\n");
  ASSERT_EQ(SetExtendDataInProject(media.c_str(), project.c_str(), cursor.c_str(), photo.c_str(),
                                   points.c_str()),
            0);
  cfg.durationMs = 65000;
  Record(media, cfg);
  ExpectValidFile(media);
  const std::string out = dir.File("out");
  ASSERT_EQ(GetExtendDataFromProject(media.c_str(), (out + ".zqp").c_str(), (out + ".cur").c_str(),
                                     (out + ".jpg").c_str(), (out + ".txt").c_str()),
            0);
  EXPECT_EQ(dir.Read("out.zqp"), "<project ver=\"8\"/>");
  EXPECT_EQ(dir.Read("out.cur"), std::string(300, 'c'));
  EXPECT_EQ(dir.Read("out.txt"), "ver=1.0\nlastFinalPos=0\n");
}

TEST_F(FileStoreTest, EmptyProjectTargetTakesTheRecording) {
  synth::FeedConfig cfg;
  cfg.durationMs = 65000;
  const std::string media = dir.File("empty.qvm");
  ASSERT_EQ(GenerateEmptyProject(media.c_str()), 0);
  Record(media, cfg);
  const std::string fresh = dir.File("fresh.zq");
  Record(fresh, cfg, Writer::OnePiece);
  ExpectValidFile(media);
  const FileImage a = Load(media), b = Load(fresh);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(+a.header.version, zq::kVersion);
  EXPECT_TRUE(a.records == b.records);
  EXPECT_TRUE(SameIndex(a.entries, b.entries));
}

TEST_F(FileStoreTest, MergeLimitsSetTheirErrorCodes) {
  struct Case {
    const char* name;
    uint64_t sizeLimit;
    int64_t freeBytes;
    int expected;
  };
  const Case cases[] = {
      {"plenty of room", WriterLimits{}.sizeLimit, int64_t{10} << 30, 0},
      {"end of data beyond the size limit", 100000, int64_t{10} << 30, ENCODER_FILE_NEAR_2GB},
      {"100 MiB free", WriterLimits{}.sizeLimit, int64_t{100} << 20, ENCODER_DISK_FULL},
      {"just under 101 MiB free", WriterLimits{}.sizeLimit, (int64_t{101} << 20) - 1, ENCODER_DISK_FULL},
      {"101 MiB free", WriterLimits{}.sizeLimit, int64_t{101} << 20, 0},
      {"free space unknown", WriterLimits{}.sizeLimit, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetErrorCode(0);
    testsupport::TempDir d;
    WriterLimits limits;
    limits.sizeLimit = c.sizeLimit;
    std::string askedFolder;
    limits.freeBytes = [&](const std::string& folder) {
      askedFolder = folder;
      return c.freeBytes;
    };
    synth::FeedConfig cfg;
    cfg.durationMs = 65000;
    const std::string media = d.File("m.zq");
    Record(media, cfg, Writer::SyncMerge, limits);
    EXPECT_EQ(RecorderErrorCode(), c.expected);
    EXPECT_EQ(askedFolder, d.path());
    ExpectValidFile(media);  // the merge itself succeeded
  }
}

// A merge that fails half-way (the file-size limit stands in for a full
// disk) leaves the target as it was and keeps the piece; Close merges the
// kept piece and the rest once writing works again.
TEST_CHILD(failed_merge) {
  signal(SIGXFSZ, SIG_IGN);
  testsupport::TempDir d;
  const std::string media = d.File("m.zq");
  const std::string ref = d.File("ref.zq");
  synth::FeedConfig cfg;
  cfg.durationMs = 200000;
  Record(ref, cfg, Writer::OnePiece);

  std::string snapshot;
  bool checked = false, ok = true;
  auto fail = [&](const char* what) {
    std::printf("%s\n", what);
    ok = false;
  };
  Record(media, cfg, Writer::SyncMerge, {},
         [&](RecorderContext& ctx, CFileStore& store, SyncMergeSink& sync) {
    sync.beforeSwitch = [&](uint32_t key) {
      if (store.pieceCount() == 1 && key >= ctx.writer.nextPieceTimeMs && snapshot.empty()) {
        // Piece 1 is about to be finished and merged: room for the piece
        // (its unwritten buffer included), not for the merged target.
        snapshot = d.Read("m.zq");
        const uint64_t piece = fs::file_size(ctx.writer.currentPiecePath) + (512u << 10);
        rlimit lim{std::max<uint64_t>(snapshot.size(), piece) + 1000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &lim);
      } else if (store.pieceCount() == 2 && !checked) {
        checked = true;
        if (ctx.writer.fault.Peek() != ENCODER_FILE_ERROR) fail("no error 3");
        if (d.Read("m.zq") != snapshot) fail("target changed");
        if (verifyWholeZqFile(media.c_str()) != 1 || !zqtest::FirstBrokenRule(d.Read("m.zq")).empty())
          fail("target unreadable");
        if (!fs::exists(media + "._tmp/TMP0001.zq")) fail("piece gone");
        rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &lim);
      }
    };
  });
  if (!checked) fail("the failed merge was not reached");
  if (verifyWholeZqFile(media.c_str()) != 1 || !zqtest::FirstBrokenRule(d.Read("m.zq")).empty())
    fail("final file unreadable");
  const FileImage a = Load(ref), b = Load(media);
  if (!a.ok || !b.ok || a.records != b.records || !SameIndex(a.entries, b.entries))
    fail("final file differs from the one-piece recording");
  if (!fs::is_empty(media + "._tmp")) fail("pieces left after the final merge");
  return ok ? 0 : 1;
}

TEST_F(FileStoreTest, FailedMergeKeepsTheTargetAndThePiece) {
  std::string out;
  EXPECT_EQ(testsupport::RunChild("failed_merge", {}, &out), 0) << out;
}

TEST_F(FileStoreTest, StopTrimLeavesNoPictureAfterTheTrimExceptTheLastKeyFrame) {
  RecorderContext ctx;
  PrepareContext(ctx, dir.File("trim.zq"));
  CFileStore store(ctx.writer, ctx.screen);
  ASSERT_EQ(store.InitInstance(), 1);
  synth::FeedConfig cfg;
  cfg.durationMs = 8500;
  cfg.keyEveryMs = 4096;  // the last key frame at 8192 lies inside the trimmed 700 ms
  synth::SyntheticRecording feed(ctx, cfg);
  RecordMultiplexer mux(ctx, feed.Queues(), store);
  ASSERT_TRUE(feed.Run(mux, 700));
  store.Close();
  const std::string media = ctx.writer.mediaPath;
  ExpectValidFile(media);
  const FileImage img = Load(media);
  ASSERT_TRUE(img.ok);
  const int32_t soundEnd = static_cast<int32_t>(img.header.durationMs);
  ASSERT_EQ(soundEnd, 8512);
  ASSERT_EQ(img.entries.size(), 3u);
  EXPECT_EQ(+img.entries.back().timeMs, 8192u);
  const int32_t limit = std::max(8192, soundEnd - 700);
  int lateRecords = 0, audio = 0;
  for (size_t at = 0; at + 9 <= img.records.size();) {
    RecordHead h;
    std::memcpy(&h, img.records.data() + at, sizeof h);
    if (h.tag == EOF_DELIMITER) break;
    const int32_t t = static_cast<int32_t>(h.timeMs);
    if (h.tag == AUDIO) ++audio;
    else if (t > limit) ++lateRecords;
    at += h.length;
  }
  EXPECT_EQ(lateRecords, 0);
  EXPECT_EQ(audio, 133);
}

}  // namespace
