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

// An entry: a head, a table of snapshots and their packed pictures.
//   head  0 "ZQPSNAP1", 8 device, 16 inode, 24 size, 32 change ns,
//         40 modify ns, 48 index MD5, 64 pieces, 68 spacing, 72 entries,
//         76 zero, 80 MD5 of the table
//   table 32 bytes an entry: 0 piece, 4 record, 8 width, 12 height,
//         16 offset in the file, 24 bytes, 28 CRC-32 of those bytes
constexpr char kMagic[8] = {'Z', 'Q', 'P', 'S', 'N', 'A', 'P', '1'};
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

bool ReadAll(int fd, uint8_t* dst, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t r = pread(fd, dst + got, size - got, static_cast<off_t>(got));
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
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

size_t SnapshotTableEnd(const uint8_t* head, size_t n) {
  if (n < kSnapshotHeadBytes || std::memcmp(head, kMagic, sizeof kMagic) != 0) return 0;
  const uint32_t entries = Get<uint32_t>(head + 72);
  if (entries > kMaxEntries) return 0;
  return kSnapshotHeadBytes + size_t{entries} * kRowBytes;
}

bool ParseSnapshotEntry(const uint8_t* p, size_t n, uint64_t fileSize, const SnapshotKey& key,
                        const std::vector<zqIndex>& index, int32_t& spacing, std::vector<CachedSnapshot>& out) {
  out.clear();
  const size_t end = SnapshotTableEnd(p, n);
  if (end == 0 || n < end || fileSize < end || !KeyMatches(p, key) || Get<uint32_t>(p + 76) != 0) return false;
  if (index.size() < size_t{key.pieces} + 1) return false;
  const auto digest = plat::Md5(p + kSnapshotHeadBytes, end - kSnapshotHeadBytes);
  if (std::memcmp(digest.data(), p + 80, digest.size()) != 0) return false;
  spacing = Get<int32_t>(p + 68);
  if (spacing < 1 || spacing > kMaxSpacing) return false;
  const uint32_t entries = Get<uint32_t>(p + 72);
  out.reserve(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* row = p + kSnapshotHeadBytes + size_t{i} * kRowBytes;
    const int32_t piece = Get<int32_t>(row);
    const uint32_t record = Get<uint32_t>(row + 4);
    const int32_t w = Get<int32_t>(row + 8), h = Get<int32_t>(row + 12);
    const uint64_t offset = Get<uint64_t>(row + 16);
    const uint32_t size = Get<uint32_t>(row + 24);
    if (piece < 0 || static_cast<uint32_t>(piece) >= key.pieces || record == 0) return false;
    const zqIndex& e = index[static_cast<size_t>(piece)];
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w != e.width || h != e.height) return false;
    const uint64_t most = compressBound(static_cast<uLong>(static_cast<uint64_t>(w) * h * 3));
    if (size == 0 || size > most || offset < end || offset > fileSize || size > fileSize - offset) return false;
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

bool SnapshotCache::Save(const SnapshotKey& key, const std::vector<zqIndex>& index, const SeekSnapshots& store) const {
  const std::vector<SnapshotRef> kept = store.Kept();
  if (kept.empty() || kept.size() > kMaxEntries || index.size() < size_t{key.pieces} + 1) return false;
  const size_t end = kSnapshotHeadBytes + kept.size() * kRowBytes;
  uint64_t total = end;
  for (const SnapshotRef& r : kept) total += r.packed->size();
  if (total > bound_) return false;
  std::vector<uint8_t> table(end, 0);
  PutKey(table.data(), key);
  Put(table.data() + 68, store.spacing());
  Put(table.data() + 72, static_cast<uint32_t>(kept.size()));
  uint64_t offset = end;
  for (size_t i = 0; i < kept.size(); ++i) {
    const SnapshotRef& r = kept[i];
    uint8_t* row = table.data() + kSnapshotHeadBytes + i * kRowBytes;
    Put(row, r.piece);
    Put(row + 4, static_cast<uint32_t>(r.record));
    Put(row + 8, r.width);
    Put(row + 12, r.height);
    Put(row + 16, offset);
    Put(row + 24, static_cast<uint32_t>(r.packed->size()));
    Put(row + 28, static_cast<uint32_t>(crc32(0, r.packed->data(), static_cast<uInt>(r.packed->size()))));
    offset += r.packed->size();
  }
  const auto digest = plat::Md5(table.data() + kSnapshotHeadBytes, end - kSnapshotHeadBytes);
  std::memcpy(table.data() + 80, digest.data(), digest.size());

  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return false;
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
  // Written aside and renamed over: a reader holds the whole old entry or
  // the whole new one.
  std::string temp = plat::PathJoin(folder_, ".entry-XXXXXX");
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(table.data(), 1, table.size(), f) == table.size();
  for (size_t i = 0; ok && i < kept.size(); ++i)
    ok = std::fwrite(kept[i].packed->data(), 1, kept[i].packed->size(), f) == kept[i].packed->size();
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), PathOf(key).c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  Trim();
  return ok;
}

bool SnapshotCache::Load(const SnapshotKey& key, const std::vector<zqIndex>& index, SeekSnapshots& store) const {
  const int fd = open(PathOf(key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  auto file = std::make_shared<const SnapshotFile>(fd);  // closes it on every path
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < kSnapshotHeadBytes)
    return false;
  std::vector<uint8_t> head(kSnapshotHeadBytes);
  if (!ReadAll(fd, head.data(), head.size())) return false;
  const size_t end = SnapshotTableEnd(head.data(), head.size());
  if (end == 0 || end > static_cast<uint64_t>(st.st_size)) return false;
  head.resize(end);
  if (!ReadAll(fd, head.data(), end)) return false;
  int32_t spacing = 0;
  std::vector<CachedSnapshot> shots;
  if (!ParseSnapshotEntry(head.data(), head.size(), static_cast<uint64_t>(st.st_size), key, index, spacing, shots) ||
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
