// Entries of the seek snapshots' cache as a hostile or torn file holds
// them, read by the cache's parser and then, for the snapshots it accepts,
// by the store that unpacks them from the file.  The key is taken from the
// entry's own head, and the table's digest made again on a copy, so that
// the fuzzer reaches the fields behind them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "plat/base/md5.h"
#include "player/snapshot_cache.h"
#include "snapshot_cache_fuzz.h"

namespace {

zqplayer::SnapshotKey KeyOf(const uint8_t* p) {
  zqplayer::SnapshotKey k;
  std::memcpy(&k.device, p + 8, 8);
  std::memcpy(&k.inode, p + 16, 8);
  std::memcpy(&k.size, p + 24, 8);
  std::memcpy(&k.changeNs, p + 32, 8);
  std::memcpy(&k.modifyNs, p + 40, 8);
  std::memcpy(k.index.data(), p + 48, 16);
  std::memcpy(&k.pieces, p + 64, 4);
  return k;
}

void Read(const std::vector<uint8_t>& bytes, const std::vector<zqIndex>& index) {
  uint64_t tableAt = 0;
  size_t tableBytes = 0;
  if (!zqplayer::SnapshotTableOf(bytes.data(), bytes.size(), bytes.size(), tableAt, tableBytes)) return;
  const zqplayer::SnapshotKey key = KeyOf(bytes.data());
  int32_t spacing = 0;
  std::vector<zqplayer::CachedSnapshot> shots;
  if (!zqplayer::ParseSnapshotEntry(bytes.data(), zqplayer::kSnapshotHeadBytes, bytes.data() + tableAt, tableBytes,
                                    bytes.size(), key, index, spacing, shots))
    return;
  const int fd = memfd_create("entry", MFD_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return;
  }
  std::vector<std::pair<int32_t, zqplayer::Snapshot>> pairs;
  for (auto& c : shots) pairs.emplace_back(c.piece, std::move(c.shot));
  zqplayer::SeekSnapshots store;
  store.Adopt(std::make_shared<zqplayer::SnapshotFile>(fd), std::move(pairs), spacing, 1);
  std::vector<uint8_t> image(16 * 8 * 3);
  for (int32_t piece = 0; piece < 64; ++piece)
    for (const size_t r : store.RecordsOf(piece, 16, 8)) store.Restore(piece, r, image.data(), 16, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<zqIndex> index = snapfuzz::Index();
  std::vector<uint8_t> bytes(data, data + size);
  Read(bytes, index);
  uint64_t tableAt = 0;
  size_t tableBytes = 0;
  if (zqplayer::SnapshotTableOf(bytes.data(), bytes.size(), bytes.size(), tableAt, tableBytes)) {
    const auto digest = plat::Md5(bytes.data() + tableAt, tableBytes);
    std::memcpy(bytes.data() + 96, digest.data(), digest.size());
    Read(bytes, index);
  }
  return 0;
}
