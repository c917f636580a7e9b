#include "player/snapshot_maker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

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

namespace {

enum : uint8_t { kToDo, kTaken, kDone };
// Pieces read at once by the threads together (one alone may be larger).
constexpr int64_t kInFlightBytes = int64_t{96} << 20;
// A remote piece not in the cache yet is looked for again after this.
constexpr uint64_t kRetryMs = 500;

}  // namespace

int SnapshotMaker::DefaultWorkers() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4);
}

std::vector<int32_t> SnapshotMaker::takenOrder() const {
  std::lock_guard<std::mutex> l(queueLock_);
  return taken_;
}

std::vector<int32_t> SnapshotMaker::firstOrder() const {
  std::lock_guard<std::mutex> l(queueLock_);
  return takenFirst_;
}

int64_t SnapshotMaker::PieceBytes(int32_t k) const {
  return int64_t{index_[static_cast<size_t>(k) + 1].offset} - index_[static_cast<size_t>(k)].offset;
}

int32_t SnapshotMaker::Take(bool& finished, bool& first) {
  std::lock_guard<std::mutex> l(queueLock_);
  finished = left_ == 0;
  first = false;
  if (finished) return -1;
  const uint64_t now = plat::GetTickCount64();
  const int32_t near = std::clamp(near_.load(), 0, count_ - 1);
  const auto free = [&](int32_t k, const std::vector<uint8_t>& state) {
    const size_t i = static_cast<size_t>(k);
    const int64_t bytes = std::max<int64_t>(PieceBytes(k), 0);
    return state[i] == kToDo && retryAt_[i] <= now && (inFlight_ == 0 || inFlight_ + bytes <= kInFlightBytes);
  };
  // Outward from the piece the user is at, the later side first.
  const auto nearest = [&](const std::vector<uint8_t>& state) {
    for (int32_t d = 0; d < count_; ++d) {
      const int32_t sides[2] = {near + d, near - d};
      for (int j = 0; j < (d > 0 ? 2 : 1); ++j)
        if (sides[j] >= 0 && sides[j] < count_ && free(sides[j], state)) return sides[j];
    }
    return int32_t{-1};
  };
  // The piece the user is at gets all its snapshots first; then every
  // piece its key frame's picture, which spares a seek most of its work;
  // then the pieces the rest of theirs.
  int32_t k = free(near, state_) ? near : -1;
  if (k < 0) {
    k = nearest(firstState_);
    first = k >= 0;
  }
  if (k < 0) k = nearest(state_);
  if (k < 0) return -1;
  const size_t i = static_cast<size_t>(k);
  inFlight_ += std::max<int64_t>(PieceBytes(k), 0);
  if (first) {
    firstState_[i] = kTaken;
    takenFirst_.push_back(k);
  } else {
    state_[i] = kTaken;
    if (firstState_[i] == kToDo) firstState_[i] = kDone;  // made with the rest
    taken_.push_back(k);
  }
  return k;
}

void SnapshotMaker::Settle(int32_t k, bool first, bool done) {
  std::lock_guard<std::mutex> l(queueLock_);
  const size_t i = static_cast<size_t>(k);
  inFlight_ -= std::max<int64_t>(PieceBytes(k), 0);
  std::vector<uint8_t>& state = first ? firstState_ : state_;
  if (!done) {
    state[i] = kToDo;
    retryAt_[i] = plat::GetTickCount64() + kRetryMs;
    return;
  }
  state[i] = kDone;
  if (first) return;
  --left_;
  snapshots_.SetPiecesDone(count_ - left_);
}

// The first thread starts the others and saves the snapshots once all are
// through.
void SnapshotMaker::Run() {
  {
    std::lock_guard<std::mutex> l(queueLock_);
    state_.assign(static_cast<size_t>(count_), kToDo);
    firstState_ = state_;
    retryAt_.assign(static_cast<size_t>(count_), 0);
    taken_.clear();
    takenFirst_.clear();
    left_ = count_;
    inFlight_ = 0;
  }
  failed_ = false;
  {
    std::vector<std::unique_ptr<plat::JobThread>> helpers;
    for (int i = 1; i < std::min(workers_, count_); ++i) {
      auto t = std::make_unique<plat::JobThread>();
      if (!t->Start("zqp-ahead", [this] { Work(); })) break;
      helpers.push_back(std::move(t));
    }
    Work();
    for (auto& t : helpers) t->Join();
  }
  if (Stopping()) return;
  // Kept for the next open unless the file changed meanwhile.
  SnapshotKey now;
  if (keyed_ && KeyOfRecording(fetch_.uri, index_, count_, now) && now == key_)
    snapCache_.Save(key_, index_, snapshots_);
  done_ = true;
}

// A local file's pieces are read as taken; a remote one's only once they
// are in the cache (nothing is downloaded for the snapshots), so the worker
// comes back for the pieces the playback fetches later.
void SnapshotMaker::Work() {
  // Below the threads that play.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  ScreenDecoder decoder;
  zqcore::JpegComponent jpeg;
  if (jpeg_) {
    if (jpeg.Load(zqcore::JpegComponent::Side::Decompress) != plat::BindStatus::Ok) {
      failed_ = true;
      return;
    }
    decoder.SetJpeg(&jpeg);
  }
  const auto stop = [this] { return Stopping(); };
  const bool local = fetch_.local;
  std::vector<uint8_t> piece;
  while (!stop()) {
    if (held_) {
      plat::Sleep(20);
      continue;
    }
    bool finished = false, first = false;
    const int32_t k = Take(finished, first);
    if (finished) return;
    if (k < 0) {
      plat::Sleep(20);
      continue;
    }
    const zqIndex& key = index_[static_cast<size_t>(k)];
    const int64_t length = PieceBytes(k);
    const bool usable =
        key.width > 0 && key.height > 0 && length > 0 && static_cast<uint64_t>(length) <= kMaxPieceBytes;
    bool done = true;
    if (usable) {
      piece.resize(static_cast<size_t>(length));
      const bool read = local ? FetchRange(fetch_, k, key.offset, length, piece.data()) == length
                              : cache_.Read(fetch_.uri, key.offset, length, piece.data());
      done = read || local;  // a remote piece not fetched yet comes again
      if (read &&
          !SnapshotPiece(piece.data(), piece.size(), k, key.width, key.height, decoder, snapshots_, stop, first)) {
        failed_ = true;  // stopped, or the budget is used up
        return;
      }
    }
    // Its memory goes while the thread waits for the next piece.
    if (piece.size() > (size_t{16} << 20)) std::vector<uint8_t>().swap(piece);
    Settle(k, first, done);
  }
}

}  // namespace zqplayer
