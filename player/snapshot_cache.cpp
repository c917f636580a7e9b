#include "player/snapshot_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "plat/base/md5.h"
#include "plat/base/paths.h"
#include "player/player_types.h"

namespace zqplayer {
namespace {

// An entry: a head, the packed pictures, and a table of the snapshots.
//   head  0 "ZQPSNAP2", 8 device, 16 inode, 24 size, 32 change ns,
//         40 modify ns, 48 index MD5, 64 pieces, 68 spacing, 72 entries,
//         76 zero, 80 table offset, 88 zero, 96 MD5 of the table
//   table 32 bytes an entry: 0 piece, 4 record, 8 width, 12 height,
//         16 offset in the file, 24 bytes, 28 CRC-32 of those bytes; it
//         ends the file
constexpr char kMagic[8] = {'Z', 'Q', 'P', 'S', 'N', 'A', 'P', '2'};
constexpr size_t kRowBytes = 32;
constexpr uint32_t kMaxEntries = 1u << 20;
constexpr int32_t kMaxSpacing = 1 << 20;
constexpr char kSuffix[] = ".zqsnap";

template <typename T>
T Get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Put(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

void PutKey(uint8_t* head, const SnapshotKey& key) {
  std::memcpy(head, kMagic, sizeof kMagic);
  Put(head + 8, key.device);
  Put(head + 16, key.inode);
  Put(head + 24, key.size);
  Put(head + 32, key.changeNs);
  Put(head + 40, key.modifyNs);
  std::memcpy(head + 48, key.index.data(), key.index.size());
  Put(head + 64, key.pieces);
}

bool KeyMatches(const uint8_t* head, const SnapshotKey& key) {
  uint8_t want[68];
  PutKey(want, key);
  return std::memcmp(head, want, sizeof want) == 0;
}

}  // namespace

bool KeyOfRecording(const std::string& path, const std::vector<zqIndex>& index, int32_t count, SnapshotKey& out) {
  struct stat st {};
  if (count < 1 || index.size() < static_cast<size_t>(count) + 1 || stat(path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<uint64_t>(st.st_size);
  out.changeNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  out.modifyNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  out.index = plat::Md5(index.data(), sizeof(zqIndex) * (static_cast<size_t>(count) + 1));
  out.pieces = static_cast<uint32_t>(count);
  return true;
}

bool SnapshotTableOf(const uint8_t* head, size_t n, uint64_t fileSize, uint64_t& offset, size_t& bytes) {
  if (n < kSnapshotHeadBytes || std::memcmp(head, kMagic, sizeof kMagic) != 0) return false;
  const uint32_t entries = Get<uint32_t>(head + 72);
  offset = Get<uint64_t>(head + 80);
  bytes = size_t{entries} * kRowBytes;
  return entries <= kMaxEntries && offset >= kSnapshotHeadBytes && offset <= fileSize && fileSize - offset == bytes;
}

bool ParseSnapshotEntry(const uint8_t* head, size_t headBytes, const uint8_t* table, size_t tableBytes,
                        uint64_t fileSize, const SnapshotKey& key, const std::vector<zqIndex>& index, int32_t& spacing,
                        std::vector<CachedSnapshot>& out) {
  out.clear();
  uint64_t tableAt = 0;
  size_t bytes = 0;
  if (!SnapshotTableOf(head, headBytes, fileSize, tableAt, bytes) || tableBytes != bytes || !KeyMatches(head, key) ||
      Get<uint32_t>(head + 76) != 0 || Get<uint64_t>(head + 88) != 0)
    return false;
  if (index.size() < size_t{key.pieces} + 1) return false;
  const auto digest = plat::Md5(table, tableBytes);
  if (std::memcmp(digest.data(), head + 96, digest.size()) != 0) return false;
  spacing = Get<int32_t>(head + 68);
  if (spacing < 1 || spacing > kMaxSpacing) return false;
  const uint32_t entries = Get<uint32_t>(head + 72);
  out.reserve(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* row = table + size_t{i} * kRowBytes;
    const int32_t piece = Get<int32_t>(row);
    const uint32_t record = Get<uint32_t>(row + 4);
    const int32_t w = Get<int32_t>(row + 8), h = Get<int32_t>(row + 12);
    const uint64_t offset = Get<uint64_t>(row + 16);
    const uint32_t size = Get<uint32_t>(row + 24);
    if (piece < 0 || static_cast<uint32_t>(piece) >= key.pieces || record == 0) return false;
    const zqIndex& e = index[static_cast<size_t>(piece)];
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w != e.width || h != e.height) return false;
    // Bands cost a few bytes beyond one stream's bound.
    const uint64_t most = compressBound(static_cast<uLong>(static_cast<uint64_t>(w) * h * 3)) + 1024;
    if (size == 0 || size > most || offset < kSnapshotHeadBytes || offset > tableAt || size > tableAt - offset)
      return false;
    CachedSnapshot c;
    c.piece = piece;
    c.shot.record = record;
    c.shot.width = w;
    c.shot.height = h;
    c.shot.fileOffset = offset;
    c.shot.fileSize = size;
    c.shot.fileCrc = Get<uint32_t>(row + 28);
    out.push_back(std::move(c));
  }
  return true;
}

std::string SnapshotCache::DefaultFolder() { return plat::PathJoin(plat::XdgCacheHome(), "Brivanta/player-snapshots"); }

std::string SnapshotCache::PathOf(const SnapshotKey& key) const {
  uint8_t head[68];
  PutKey(head, key);
  const std::string hex = plat::Md5Hex(std::string_view(reinterpret_cast<const char*>(head), sizeof head));
  return plat::PathJoin(folder_, hex + kSuffix);
}

std::shared_ptr<SnapshotFile> SnapshotCache::NewEntryFile() const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return nullptr;
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
  std::string temp = plat::PathJoin(folder_, ".entry-XXXXXX");
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto file = std::make_shared<SnapshotFile>(fd, temp);
  // The head is written last, over these.
  const std::vector<uint8_t> head(kSnapshotHeadBytes, 0);
  uint64_t at = 0;
  if (!file->Append(head.data(), head.size(), at) || at != 0) return nullptr;
  return file;
}

bool SnapshotCache::Save(const SnapshotKey& key, const std::vector<zqIndex>& index, SeekSnapshots& store) const {
  if (index.size() < size_t{key.pieces} + 1) return false;
  std::shared_ptr<SnapshotFile> file = store.spill();
  if (!file) {
    file = NewEntryFile();
    if (!file) return false;
    store.SpillTo(file);
  }
  std::vector<SnapshotRef> kept;
  if (!store.SpillAll(kept) || kept.empty() || kept.size() > kMaxEntries) return false;
  std::vector<uint8_t> table(kept.size() * kRowBytes, 0);
  for (size_t i = 0; i < kept.size(); ++i) {
    const SnapshotRef& r = kept[i];
    uint8_t* row = table.data() + i * kRowBytes;
    Put(row, r.piece);
    Put(row + 4, static_cast<uint32_t>(r.shot.record));
    Put(row + 8, r.shot.width);
    Put(row + 12, r.shot.height);
    Put(row + 16, r.shot.fileOffset);
    Put(row + 24, r.shot.fileSize);
    Put(row + 28, r.shot.fileCrc);
  }
  if (file->end() + table.size() > bound_) return false;
  uint64_t tableAt = 0;
  if (!file->Append(table.data(), table.size(), tableAt)) return false;
  std::vector<uint8_t> head(kSnapshotHeadBytes, 0);
  PutKey(head.data(), key);
  Put(head.data() + 68, store.spacing());
  Put(head.data() + 72, static_cast<uint32_t>(kept.size()));
  Put(head.data() + 80, tableAt);
  const auto digest = plat::Md5(table.data(), table.size());
  std::memcpy(head.data() + 96, digest.data(), digest.size());
  // Renamed into place once whole: a reader holds the whole old entry or
  // the whole new one.
  if (!file->WriteAt(0, head.data(), head.size()) || std::rename(file->temporary().c_str(), PathOf(key).c_str()) != 0)
    return false;
  file->Keep();
  store.EndSpill();
  Trim();
  return true;
}

bool SnapshotCache::Load(const SnapshotKey& key, const std::vector<zqIndex>& index, SeekSnapshots& store) const {
  const int fd = open(PathOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  auto file = std::make_shared<SnapshotFile>(fd);  // closes it on every path
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> head(kSnapshotHeadBytes);
  uint64_t tableAt = 0;
  size_t bytes = 0;
  if (size < head.size() || !file->Read(0, head.data(), head.size()) ||
      !SnapshotTableOf(head.data(), head.size(), size, tableAt, bytes))
    return false;
  std::vector<uint8_t> table(bytes);
  if (!file->Read(tableAt, table.data(), table.size())) return false;
  int32_t spacing = 0;
  std::vector<CachedSnapshot> shots;
  if (!ParseSnapshotEntry(head.data(), head.size(), table.data(), table.size(), size, key, index, spacing, shots) ||
      shots.empty())
    return false;
  std::vector<std::pair<int32_t, Snapshot>> pairs;
  pairs.reserve(shots.size());
  for (CachedSnapshot& c : shots) pairs.emplace_back(c.piece, std::move(c.shot));
  futimens(fd, nullptr);  // used now: trimmed last
  store.Adopt(std::move(file), std::move(pairs), spacing, static_cast<int32_t>(key.pieces));
  return true;
}

void SnapshotCache::Trim() const {
  namespace fs = std::filesystem;
  struct Entry {
    fs::path path;
    fs::file_time_type time;
    uint64_t size;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& d : fs::directory_iterator(folder_, ec)) {
    std::error_code e;
    if (!d.is_regular_file(e)) continue;
    const std::string name = d.path().filename().string();
    const auto time = d.last_write_time(e);
    if (e) continue;
    // A write that never finished.
    if (name.rfind(".entry-", 0) == 0) {
      if (now - time > std::chrono::hours(1)) fs::remove(d.path(), e);
      continue;
    }
    if (name.size() <= sizeof kSuffix - 1 ||
        name.compare(name.size() - (sizeof kSuffix - 1), sizeof kSuffix - 1, kSuffix) != 0)
      continue;
    const uint64_t size = d.file_size(e);
    if (e) continue;
    entries.push_back({d.path(), time, size});
    total += size;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (const Entry& e : entries) {
    if (total <= bound_) break;
    std::error_code r;
    if (fs::remove(e.path, r)) total -= e.size;
  }
}

}  // namespace zqplayer
