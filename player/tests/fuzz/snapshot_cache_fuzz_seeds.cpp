// Writes the snapshot cache fuzzer's seeds: entries the cache itself wrote.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "player/snapshot_cache.h"
#include "snapshot_cache_fuzz.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::vector<zqIndex> index = snapfuzz::Index();
  const std::string media = std::string(argv[1]) + "/media.tmp";
  if (FILE* f = std::fopen(media.c_str(), "wb")) {
    std::fputs("media", f);
    std::fclose(f);
  }
  int n = 0;
  for (const int32_t pieces : {1, 3}) {
    zqplayer::SeekSnapshots store;
    for (int32_t piece = 0; piece < pieces; ++piece)
      for (size_t record = 1; record < 4; ++record) {
        std::vector<uint8_t> pic(16 * 8 * 3, static_cast<uint8_t>(piece * 7 + record));
        zqplayer::Snapshot s;
        s.record = record * 5;
        s.width = 16;
        s.height = 8;
        uLongf len = compressBound(static_cast<uLong>(pic.size()));
        s.packed.resize(len);
        if (compress2(s.packed.data(), &len, pic.data(), static_cast<uLong>(pic.size()), 1) != Z_OK) return 1;
        s.packed.resize(len);
        store.Add(piece, std::move(s));
      }
    zqplayer::SnapshotKey key;
    if (!zqplayer::KeyOfRecording(media, index, pieces, key)) return 1;
    zqplayer::SnapshotCache cache(std::string(argv[1]) + "/made");
    if (!cache.Save(key, index, store)) return 1;
    std::error_code ec;
    std::filesystem::rename(cache.PathOf(key), std::string(argv[1]) + "/seed" + std::to_string(n++), ec);
    std::filesystem::remove_all(cache.folder(), ec);
    if (ec) return 1;
  }
  std::remove(media.c_str());
  return 0;
}
