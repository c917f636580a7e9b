// The snapshot worker's threads and the order it takes the pieces in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "player/snapshot_maker.h"
#include "player_rig.h"
#include "real_recording.h"
#include "temp_dir.h"

namespace {

using namespace playertest;
using zqplayer::PlayerEngine;
using zqplayer::SeekSnapshots;
using zqplayer::SnapshotMaker;

constexpr int32_t kPieceMs = 6144;
constexpr int32_t kPieces = 10;

// Ten pieces of wandering blocks: several snapshots in each.
RecordingShape TenPieces() {
  RecordingShape shape;
  shape.width = 96;
  shape.height = 64;
  shape.durationMs = kPieceMs * kPieces;
  shape.keyEveryMs = kPieceMs;
  shape.frameEveryMs = 64;
  shape.wander = true;
  shape.cursor = false;
  shape.keepPictures = false;
  return shape;
}

struct Fixture {
  Recording rec;
  testsupport::TempDir dir;
  std::string path;
  std::vector<zqIndex> index;  // with the sentinel
  int32_t count = 0;
};

bool Make(Fixture& f, bool pictures = false) {
  RecordingShape shape = TenPieces();
  shape.keepPictures = pictures;
  if (!BuildRecording(shape, f.rec)) return false;
  f.path = f.dir.Write("ten.zq", f.rec.bytes);
  zq::StdFile file(f.path.c_str(), "rb");
  zq::HeaderAndIndex h;
  if (!file || !zq::LoadHeaderAndIndex(file.get(), h) || h.count() != kPieces) return false;
  f.index = h.entries;
  zqIndex sentinel{};
  sentinel.timeMs = h.header.durationMs;
  sentinel.offset = static_cast<uint32_t>(h.header.endOfData);
  f.index.push_back(sentinel);
  f.count = h.count();
  return true;
}

bool WaitComplete(const SnapshotMaker& m) {
  for (int i = 0; i < 1500 && !m.complete(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return m.complete();
}

// Every snapshot of a, piece by piece, is in b with the same picture.
void ExpectSameSnapshots(const SeekSnapshots& a, const SeekSnapshots& b, int32_t w, int32_t h) {
  ASSERT_EQ(a.count(), b.count());
  std::vector<uint8_t> pa(static_cast<size_t>(w) * h * 3), pb(pa.size());
  for (int32_t k = 0; k < kPieces; ++k) {
    const std::vector<size_t> records = a.RecordsOf(k, w, h);
    EXPECT_FALSE(records.empty()) << "piece " << k;
    ASSERT_EQ(records, b.RecordsOf(k, w, h)) << "piece " << k;
    for (const size_t r : records) {
      ASSERT_TRUE(a.Restore(k, r, pa.data(), w, h));
      ASSERT_TRUE(b.Restore(k, r, pb.data(), w, h));
      EXPECT_TRUE(pa == pb) << "piece " << k << " record " << r;
    }
  }
}

}  // namespace

// Pieces made side by side give the snapshots one thread makes, in memory
// and through a cache entry written by several threads at once.
TEST(SnapshotWorker, ThreadsSideBySideMakeWhatOneThreadMakes) {
  Fixture f;
  ASSERT_TRUE(Make(f)) << "libzqAudio.so is missing";
  zqplayer::PieceCache pieces;
  SnapshotMaker serial(pieces);
  serial.SetCacheFolder("");
  serial.SetWorkers(1);
  serial.Start(f.index, f.count, f.path, true, true, true);
  ASSERT_TRUE(WaitComplete(serial));
  ASSERT_GE(serial.snapshots().count(), size_t{2} * kPieces);

  SnapshotMaker parallel(pieces);
  parallel.SetCacheFolder("");
  parallel.SetWorkers(4);
  parallel.Start(f.index, f.count, f.path, true, true, true);
  ASSERT_TRUE(WaitComplete(parallel));
  ExpectSameSnapshots(serial.snapshots(), parallel.snapshots(), 96, 64);

  testsupport::TempDir cache;
  {
    SnapshotMaker writer(pieces);
    writer.SetCacheFolder(cache.path());
    writer.SetWorkers(4);
    writer.Start(f.index, f.count, f.path, true, true, true);
    ASSERT_TRUE(WaitComplete(writer));
    EXPECT_EQ(writer.snapshots().bytes(), 0u) << "made straight into the entry";
  }
  SnapshotMaker reader(pieces);
  reader.SetCacheFolder(cache.path());
  reader.Start(f.index, f.count, f.path, true, true, true);
  ASSERT_TRUE(reader.complete()) << "the entry was not whole";
  EXPECT_TRUE(reader.takenOrder().empty()) << "made again instead of read";
  ExpectSameSnapshots(serial.snapshots(), reader.snapshots(), 96, 64);
}

// The last seek's piece is taken first for all its snapshots; then every
// other piece for its first one, then for the rest, each round outward from
// the seek's, the later side first; from the start before any seek.
TEST(SnapshotWorker, PiecesNearestTheSeekAreTakenFirst) {
  Fixture f;
  ASSERT_TRUE(Make(f)) << "libzqAudio.so is missing";
  zqplayer::PieceCache pieces;
  const struct {
    int32_t prefer;  // -1 none
    int workers;
    std::vector<int32_t> order;
  } cases[] = {
      {-1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {7, 1, {7, 8, 6, 9, 5, 4, 3, 2, 1, 0}},
      {7, 3, {7, 8, 6, 9, 5, 4, 3, 2, 1, 0}},  {0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {9, 2, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
  };
  const size_t firsts = kPieces - 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "prefer " << c.prefer << ", " << c.workers << " workers");
    SnapshotMaker m(pieces);
    m.SetCacheFolder("");
    m.SetWorkers(c.workers);
    m.Hold(true);
    m.Start(f.index, f.count, f.path, true, true, true);
    if (c.prefer >= 0) m.Prefer(c.prefer);
    m.Hold(false);
    ASSERT_TRUE(WaitComplete(m));
    EXPECT_EQ(m.takenOrder(), c.order);
    // The same order for the first snapshots, without the seek's piece.
    ASSERT_EQ(m.firstOrder().size(), firsts);
    EXPECT_EQ(m.firstOrder(), std::vector<int32_t>(c.order.begin() + 1, c.order.end()));
  }
}

// A piece's first snapshot is the key frame's picture, taken at the first
// record that brings a whole picture's worth: one snapshot, the picture
// the recording shows at the key frame's time.
TEST(SnapshotWorker, TheFirstSnapshotIsTheKeyFramesPicture) {
  Fixture f;
  ASSERT_TRUE(Make(f, true)) << "libzqAudio.so is missing";
  for (int32_t k : {0, 4, 9}) {
    SCOPED_TRACE(k);
    const zqIndex& key = f.index[static_cast<size_t>(k)];
    const size_t from = key.offset, n = f.index[static_cast<size_t>(k) + 1].offset - from;
    const auto* p = reinterpret_cast<const uint8_t*>(f.rec.bytes.data()) + from;
    zqplayer::ScreenDecoder decoder;
    SeekSnapshots first;
    ASSERT_TRUE(zqplayer::SnapshotPiece(p, n, k, 96, 64, decoder, first, [] { return false; }, true));
    const std::vector<size_t> records = first.RecordsOf(k, 96, 64);
    ASSERT_EQ(records.size(), 1u);
    // The key frame is the piece's first screen block, a whole picture.
    zq::RecordReader scan(p, n);
    size_t record = 0;
    for (zq::RecordInfo info; scan.Next(info);) {
      ++record;
      if (info.tag == FRAME) break;
    }
    EXPECT_EQ(records[0], record);
    std::vector<uint8_t> picture(96 * 64 * 3);
    ASSERT_TRUE(first.Restore(k, records[0], picture.data(), 96, 64));
    EXPECT_TRUE(picture == f.rec.pictures.at(static_cast<int32_t>(key.timeMs)));
  }
}

// A seek into a piece without snapshots moves that piece to the front: the
// worker, held until then, starts there and goes on beside it.
TEST(SnapshotWorker, ASeekMovesItsPieceToTheFront) {
  testsupport::TempDir cacheHome;
  const char* was = std::getenv("XDG_CACHE_HOME");
  const std::string old = was ? was : "";
  setenv("XDG_CACHE_HOME", cacheHome.path().c_str(), 1);
  Fixture f;
  ASSERT_TRUE(Make(f)) << "libzqAudio.so is missing";
  PlayerRig rig(96, 64);
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  e.HoldSnapshots(true);
  ASSERT_EQ(e.SetFile(f.path), zqplayer::kStateOpen);
  const auto seek = [&](int32_t t) {
    const int before = rig.Count(zqplayer::SeekFinishMessage);
    EXPECT_EQ(e.SetPos(t), 1);
    return rig.PumpUntil([&] { return rig.Count(zqplayer::SeekFinishMessage) > before; }, 10000);
  };
  ASSERT_TRUE(seek(6 * kPieceMs + 4000));
  EXPECT_TRUE(e.snapshots().RecordsOf(6, 96, 64).empty()) << "the held worker made snapshots";
  e.HoldSnapshots(false);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.snapshotsComplete(); }, 30000));
  const std::vector<int32_t> order = e.snapshotOrder();
  ASSERT_EQ(order.size(), static_cast<size_t>(kPieces));
  EXPECT_EQ(order[0], 6);
  EXPECT_EQ(order[1], 7);
  EXPECT_EQ(order[2], 5);
  if (was)
    setenv("XDG_CACHE_HOME", old.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}
