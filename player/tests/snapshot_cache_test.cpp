// The snapshot cache: an entry comes back only for the recording it was
// made of, as that file is now; damaged or hostile entries are refused or
// fail their picture's check; the folder stays under its bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plat/base/md5.h"
#include "player/snapshot_cache.h"
#include "temp_dir.h"

namespace {

using zqplayer::SeekSnapshots;
using zqplayer::Snapshot;
using zqplayer::SnapshotCache;
using zqplayer::SnapshotKey;

constexpr int32_t kW = 16, kH = 8;
constexpr int32_t kPieces = 3;

std::vector<zqIndex> Index(int32_t w = kW, int32_t h = kH) {
  std::vector<zqIndex> index(kPieces + 1);
  for (int32_t k = 0; k <= kPieces; ++k) {
    index[static_cast<size_t>(k)].timeMs = static_cast<uint32_t>(k) * 6144;
    index[static_cast<size_t>(k)].offset = 4096 + static_cast<uint32_t>(k) * 1000;
    index[static_cast<size_t>(k)].width = static_cast<uint16_t>(w);
    index[static_cast<size_t>(k)].height = static_cast<uint16_t>(h);
  }
  return index;
}

std::vector<uint8_t> Picture(int32_t piece, size_t record) {
  std::vector<uint8_t> pic(static_cast<size_t>(kW) * kH * 3);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(piece * 31 + record * 7 + i * 3);
  return pic;
}

void Add(SeekSnapshots& store, int32_t piece, size_t record) {
  const std::vector<uint8_t> pic = Picture(piece, record);
  Snapshot s;
  s.record = record;
  s.width = kW;
  s.height = kH;
  uLongf len = compressBound(static_cast<uLong>(pic.size()));
  s.packed.resize(len);
  ASSERT_EQ(compress2(s.packed.data(), &len, pic.data(), static_cast<uLong>(pic.size()), 1), Z_OK);
  s.packed.resize(len);
  ASSERT_TRUE(store.Add(piece, std::move(s)));
}

// Two snapshots in each piece.
void Fill(SeekSnapshots& store) {
  for (int32_t piece = 0; piece < kPieces; ++piece)
    for (const size_t r : {size_t{5}, size_t{12}}) Add(store, piece, r);
}

// Every snapshot of Fill restores its picture.
void ExpectPictures(const SeekSnapshots& store) {
  std::vector<uint8_t> got(static_cast<size_t>(kW) * kH * 3);
  for (int32_t piece = 0; piece < kPieces; ++piece) {
    EXPECT_EQ(store.RecordsOf(piece, kW, kH), (std::vector<size_t>{5, 12})) << piece;
    for (const size_t r : {size_t{5}, size_t{12}}) {
      ASSERT_TRUE(store.Restore(piece, r, got.data(), kW, kH)) << piece << " " << r;
      EXPECT_EQ(got, Picture(piece, r)) << piece << " " << r;
    }
  }
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct CacheRig {
  testsupport::TempDir dir;
  std::string media = dir.Write("lecture.zq", std::string(9000, 'm'));
  std::vector<zqIndex> index = Index();
  SnapshotCache cache{dir.File("cache")};
  SnapshotKey Key() const {
    SnapshotKey k;
    EXPECT_TRUE(zqplayer::KeyOfRecording(media, index, kPieces, k));
    return k;
  }
};

TEST(SnapshotCache, AnEntryComesBackForItsRecordingAndIsReadFromTheFile) {
  CacheRig rig;
  SeekSnapshots made;
  Fill(made);
  const SnapshotKey key = rig.Key();
  ASSERT_TRUE(rig.cache.Save(key, rig.index, made));
  SeekSnapshots loaded;
  ASSERT_TRUE(rig.cache.Load(key, rig.index, loaded));
  EXPECT_EQ(loaded.count(), made.count());
  EXPECT_EQ(loaded.bytes(), 0u) << "the pictures stay in the cache file";
  EXPECT_EQ(loaded.spacing(), made.spacing());
  EXPECT_EQ(loaded.piecesDone(), kPieces);
  ExpectPictures(loaded);
}

// An entry whose recording changed is not used, even when it is found
// under the new key's name: the key inside it must match too.
TEST(SnapshotCache, AChangedRecordingFindsNoEntry) {
  struct Case {
    const char* what;
    std::function<void(CacheRig&)> change;
  };
  const std::vector<Case> cases = {
      {"a byte appended", [](CacheRig& r) { std::ofstream(r.media, std::ios::binary | std::ios::app) << 'x'; }},
      {"written again, same size",
       [](CacheRig& r) {
         timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, r.media.c_str(), times, 0), 0);
       }},
      {"another file in its place",
       [](CacheRig& r) {
         const std::string other = r.dir.Write("other.zq", ReadBytes(r.media));
         std::filesystem::rename(other, r.media);
       }},
      {"another index", [](CacheRig& r) { r.index[1].offset += 4; }},
      {"another picture size", [](CacheRig& r) { r.index = Index(kW * 2, kH); }},
  };
  for (const Case& c : cases) {
    CacheRig rig;
    SeekSnapshots made;
    Fill(made);
    const SnapshotKey before = rig.Key();
    ASSERT_TRUE(rig.cache.Save(before, rig.index, made)) << c.what;
    c.change(rig);
    const SnapshotKey after = rig.Key();
    EXPECT_FALSE(after == before) << c.what;
    SeekSnapshots loaded;
    EXPECT_FALSE(rig.cache.Load(after, rig.index, loaded)) << c.what;
    // The old entry copied under the new name.
    std::filesystem::copy_file(rig.cache.PathOf(before), rig.cache.PathOf(after));
    EXPECT_FALSE(rig.cache.Load(after, rig.index, loaded)) << c.what;
    EXPECT_EQ(loaded.count(), 0u) << c.what;
  }
}

// Damaged entries: refused whole (the store keeps what it had), or, for a
// picture's own bytes, that picture fails its check and no other.
TEST(SnapshotCache, DamagedOrHostileEntriesAreNotTrusted) {
  CacheRig rig;
  SeekSnapshots made;
  Fill(made);
  const SnapshotKey key = rig.Key();
  ASSERT_TRUE(rig.cache.Save(key, rig.index, made));
  const std::string path = rig.cache.PathOf(key);
  const std::string good = ReadBytes(path);
  constexpr size_t kHead = zqplayer::kSnapshotHeadBytes, kRow = 32;
  const size_t tableAt = good.size() - made.count() * kRow;
  ASSERT_GT(tableAt, kHead);
  // A table field changed, with the table's digest made again, so that the
  // field's own check is what refuses it.
  const auto field = [&](size_t row, size_t at, uint64_t value, size_t bytes) {
    std::string s = good;
    std::memcpy(s.data() + tableAt + row * kRow + at, &value, bytes);
    const auto digest = plat::Md5(s.data() + tableAt, s.size() - tableAt);
    std::memcpy(s.data() + 96, digest.data(), digest.size());
    return s;
  };
  const auto flip = [&](size_t at) {
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0x41);
    return s;
  };
  const auto head = [&](size_t at, uint64_t value, size_t bytes) {
    std::string s = good;
    std::memcpy(s.data() + at, &value, bytes);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> refused = {
      {"empty", ""},
      {"the head cut", good.substr(0, kHead - 1)},
      {"the table cut", good.substr(0, good.size() - 1)},
      {"bytes after the table", good + "x"},
      {"the magic", flip(2)},
      {"the key", flip(20)},
      {"the pieces", flip(64)},
      {"a table byte, digest kept", flip(tableAt + 5)},
      {"the digest", flip(100)},
      {"spacing zero", head(68, 0, 4)},
      {"entries past any file", head(72, 0xFFFFFFF0u, 4)},
      {"the table inside the head", head(80, 8, 8)},
      {"a piece past the index", field(0, 0, kPieces, 4)},
      {"a negative piece", field(0, 0, 0xFFFFFFFFu, 4)},
      {"record zero", field(1, 4, 0, 4)},
      {"another width than its piece's", field(2, 8, kW + 1, 4)},
      {"bytes inside the head", field(0, 16, kHead - 4, 8)},
      {"bytes running into the table", field(0, 16, tableAt - 2, 8)},
      {"an offset that wraps", field(0, 16, ~uint64_t{0} - 4, 8)},
      {"more bytes than a picture packs to", field(0, 24, 1u << 30, 4)},
  };
  for (const Case& c : refused) {
    WriteBytes(path, c.bytes);
    SeekSnapshots store;
    Add(store, 0, 3);
    EXPECT_FALSE(rig.cache.Load(key, rig.index, store)) << c.what;
    EXPECT_EQ(store.RecordsOf(0, kW, kH), std::vector<size_t>{3}) << c.what;
  }
  // A picture's bytes changed: the entry loads, that picture fails its CRC.
  uint64_t offset = 0;
  std::memcpy(&offset, good.data() + tableAt + 16, 8);
  WriteBytes(path, flip(static_cast<size_t>(offset) + 3));
  SeekSnapshots store;
  ASSERT_TRUE(rig.cache.Load(key, rig.index, store));
  int32_t piece = 0;
  uint32_t record = 0;
  std::memcpy(&piece, good.data() + tableAt, 4);
  std::memcpy(&record, good.data() + tableAt + 4, 4);
  std::vector<uint8_t> got(static_cast<size_t>(kW) * kH * 3);
  EXPECT_FALSE(store.Restore(piece, record, got.data(), kW, kH));
  const size_t other = record == 5 ? 12 : 5;
  EXPECT_TRUE(store.Restore(piece, other, got.data(), kW, kH));
  // A link in the entry's place is not followed.
  std::filesystem::remove(path);
  const std::string aside = rig.dir.Write("aside", good);
  std::filesystem::create_symlink(aside, path);
  SeekSnapshots linked;
  EXPECT_FALSE(rig.cache.Load(key, rig.index, linked));
}

// Past the bound the entries used longest ago go; one bigger than the
// bound is not written.
TEST(SnapshotCache, TheFolderStaysUnderItsBound) {
  testsupport::TempDir dir;
  SnapshotCache cache(dir.File("cache"));
  const std::vector<zqIndex> index = Index();
  std::vector<SnapshotKey> keys(4);
  for (size_t i = 0; i < keys.size(); ++i)
    ASSERT_TRUE(zqplayer::KeyOfRecording(dir.Write("m" + std::to_string(i) + ".zq", std::string(100 + i, 'm')), index,
                                         kPieces, keys[i]));
  const auto save = [&](size_t i) {
    SeekSnapshots made;
    Fill(made);
    return cache.Save(keys[i], index, made);
  };
  const auto age = [&](size_t i, time_t when) {
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, cache.PathOf(keys[i]).c_str(), times, 0), 0);
  };
  ASSERT_TRUE(save(0));
  const uint64_t one = std::filesystem::file_size(cache.PathOf(keys[0]));
  cache.SetBound(one * 2 + one / 2);
  ASSERT_TRUE(save(1));
  age(0, 1000);
  age(1, 2000);
  // Opening the first again makes it the newest.
  SeekSnapshots loaded;
  ASSERT_TRUE(cache.Load(keys[0], index, loaded));
  ASSERT_TRUE(save(2));
  EXPECT_TRUE(std::filesystem::exists(cache.PathOf(keys[0])));
  EXPECT_FALSE(std::filesystem::exists(cache.PathOf(keys[1])));
  EXPECT_TRUE(std::filesystem::exists(cache.PathOf(keys[2])));
  uint64_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(cache.folder())) total += e.file_size();
  EXPECT_LE(total, one * 2 + one / 2);
  // Too big for the bound: not written, and nothing left behind.
  cache.SetBound(one - 1);
  EXPECT_FALSE(save(3));
  EXPECT_FALSE(std::filesystem::exists(cache.PathOf(keys[3])));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(cache.folder())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// A store that writes its snapshots to an entry file holds none in memory;
// the entry it becomes reads back the same pictures.
TEST(SnapshotCache, SnapshotsMadeStraightIntoAnEntryTakeNoMemory) {
  CacheRig rig;
  SeekSnapshots made;
  made.SpillTo(rig.cache.NewEntryFile());
  Fill(made);
  EXPECT_EQ(made.bytes(), 0u);
  ExpectPictures(made);
  const SnapshotKey key = rig.Key();
  ASSERT_TRUE(rig.cache.Save(key, rig.index, made));
  ExpectPictures(made);
  EXPECT_FALSE(rig.cache.Save(key, rig.index, made)) << "its file is an entry now";
  SeekSnapshots loaded;
  ASSERT_TRUE(rig.cache.Load(key, rig.index, loaded));
  ExpectPictures(loaded);
}

// A picture packed in bands comes back whole, on helpers or not; band
// tables that do not add up to the bytes, or bands that give another
// picture, are refused.
TEST(PackedPicture, BandsUnpackToThePictureAndBadTablesAreRefused) {
  constexpr int32_t w = 37, h = 29;
  std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i * 7 + i / 111);
  const std::vector<uint8_t> packed = zqplayer::PackPicture(pic, w, h);
  ASSERT_GT(packed.size(), 4u);
  zqplayer::PartWorkers workers(3);
  std::vector<uint8_t> got(pic.size());
  for (zqplayer::PartWorkers* on : {static_cast<zqplayer::PartWorkers*>(nullptr), &workers}) {
    std::fill(got.begin(), got.end(), 0);
    ASSERT_TRUE(zqplayer::UnpackPicture(packed.data(), packed.size(), got.data(), w, h, on));
    EXPECT_EQ(got, pic);
  }
  EXPECT_FALSE(zqplayer::UnpackPicture(packed.data(), packed.size(), got.data(), w, h + 1, &workers));
  const auto changed = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> s = packed;
    s[at] = v;
    return s;
  };
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(packed.begin(), packed.end() - 1),
      changed(1, 0),                                    // no bands
      changed(1, 200),                                  // more bands than the table holds
      changed(4, static_cast<uint8_t>(packed[4] + 1)),  // a band's size
      changed(packed.size() - 3, static_cast<uint8_t>(packed[packed.size() - 3] ^ 0x55)),
  };
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(zqplayer::UnpackPicture(bad[i].data(), bad[i].size(), got.data(), w, h, &workers)) << i;
}

}  // namespace
