#include "player/snapshot_maker.h"

#include <sys/resource.h>
#include <unistd.h>

#include "core/format/jpeg_component.h"
#include "plat/base/ticks.h"
#include "player/player_types.h"
#include "player/screen_decoder.h"

namespace zqplayer {

void SnapshotMaker::Clear() {
  Stop();
  snapshots_.Clear();
  done_ = false;
}

void SnapshotMaker::Start(const std::vector<zqIndex>& index, int32_t count, const std::string& uri, bool local,
                          bool byteRange, bool jpeg) {
  Clear();
  if (count < 1 || index.size() < static_cast<size_t>(count) + 1) return;
  index_.assign(index.begin(), index.begin() + count + 1);
  count_ = count;
  jpeg_ = jpeg;
  fetch_ = FetchContext{};
  fetch_.uri = uri;
  fetch_.local = local;
  fetch_.byteRange = byteRange;
  fetch_.running = [this] { return !thread_.StopRequested(); };
  fetch_.postError = [](int32_t) {};
  // A file opened before is warm at once.
  keyed_ = local && byteRange && !snapCache_.folder().empty() && KeyOfRecording(uri, index_, count_, key_);
  if (keyed_ && snapCache_.Load(key_, index_, snapshots_)) {
    done_ = true;
    return;
  }
  // Made straight into a new entry: they take no memory.
  if (keyed_)
    if (auto file = snapCache_.NewEntryFile()) snapshots_.SpillTo(std::move(file));
  thread_.Start("zqp-ahead", [this] { Run(); });
}

// A local file's pieces are read in order; a remote one's only once they
// are in the cache (nothing is downloaded for the snapshots), so the worker
// comes back for the pieces the playback fetches later.
void SnapshotMaker::Run() {
  // Below the threads that play.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  ScreenDecoder decoder;
  zqcore::JpegComponent jpeg;
  if (jpeg_) {
    if (jpeg.Load(zqcore::JpegComponent::Side::Decompress) != plat::BindStatus::Ok) return;
    decoder.SetJpeg(&jpeg);
  }
  const auto stop = [this] { return thread_.StopRequested(); };
  const bool local = fetch_.local;
  std::vector<uint8_t> done(static_cast<size_t>(count_), 0), piece;
  int32_t left = count_;
  while (left > 0 && !stop()) {
    for (int32_t k = 0; k < count_ && !stop(); ++k) {
      while (held_ && !stop()) plat::Sleep(20);
      if (done[static_cast<size_t>(k)] || stop()) continue;
      const zqIndex& key = index_[static_cast<size_t>(k)];
      const int64_t length = int64_t{index_[static_cast<size_t>(k) + 1].offset} - key.offset;
      const bool usable =
          key.width > 0 && key.height > 0 && length > 0 && static_cast<uint64_t>(length) <= kMaxPieceBytes;
      if (usable) {
        piece.resize(static_cast<size_t>(length));
        const bool read = local ? FetchRange(fetch_, k, key.offset, length, piece.data()) == length
                                : cache_.Read(fetch_.uri, key.offset, length, piece.data());
        if (!read && !local) continue;  // not fetched yet
        if (read && !SnapshotPiece(piece.data(), piece.size(), k, key.width, key.height, decoder, snapshots_, stop))
          return;  // stopped, or the budget is used up
      }
      done[static_cast<size_t>(k)] = 1;
      --left;
      snapshots_.SetPiecesDone(count_ - left);
    }
    for (int i = 0; i < 25 && left > 0 && !stop(); ++i) plat::Sleep(20);
  }
  if (stop()) return;
  // Kept for the next open unless the file changed meanwhile.
  SnapshotKey now;
  if (keyed_ && KeyOfRecording(fetch_.uri, index_, count_, now) && now == key_)
    snapCache_.Save(key_, index_, snapshots_);
  done_ = true;
}

}  // namespace zqplayer
