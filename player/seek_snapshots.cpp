#include "player/seek_snapshots.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/format/block_decoder.h"
#include "core/format/record_reader.h"

namespace zqplayer {

SnapshotFile::SnapshotFile(int fd, std::string temporary) : fd_(fd), temporary_(std::move(temporary)) {
  struct stat st {};
  if (fd_ >= 0 && fstat(fd_, &st) == 0) end_ = static_cast<uint64_t>(st.st_size);
}

SnapshotFile::~SnapshotFile() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool SnapshotFile::Read(uint64_t offset, uint8_t* dst, size_t size) const {
  size_t got = 0;
  while (got < size) {
    const ssize_t r = pread(fd_, dst + got, size - got, static_cast<off_t>(offset + got));
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

uint64_t SnapshotFile::end() const {
  std::lock_guard<std::mutex> l(lock_);
  return end_;
}

bool SnapshotFile::WriteAt(uint64_t offset, const uint8_t* p, size_t n) {
  std::lock_guard<std::mutex> l(lock_);
  return WriteLocked(offset, p, n);
}

bool SnapshotFile::WriteLocked(uint64_t offset, const uint8_t* p, size_t n) {
  size_t put = 0;
  while (put < n) {
    const ssize_t r = pwrite(fd_, p + put, n - put, static_cast<off_t>(offset + put));
    if (r <= 0) return false;
    put += static_cast<size_t>(r);
  }
  end_ = std::max(end_, offset + n);
  return true;
}

bool SnapshotFile::Append(const uint8_t* p, size_t n, uint64_t& offset) {
  std::lock_guard<std::mutex> l(lock_);
  offset = end_;
  if (WriteLocked(end_, p, n)) return true;
  if (ftruncate(fd_, static_cast<off_t>(offset)) == 0) end_ = offset;
  return false;
}

void SeekSnapshots::Clear() {
  std::lock_guard<std::mutex> l(lock_);
  pieces_.clear();
  file_.reset();
  spilling_ = false;
  bytes_ = count_ = 0;
  piecesDone_ = 0;
  spacing_ = 2;
}

bool SeekSnapshots::Add(int32_t piece, Snapshot&& s) {
  // Written outside the lock: the worker runs niced, and a seek that waits
  // for the store while it writes waits for the disk at the worker's
  // priority.  The file orders the workers' appends; a seek's reads take
  // other bytes.
  uint64_t spilt = 0;
  const std::shared_ptr<SnapshotFile> file = s.packed.empty() ? nullptr : spill();
  if (file && file->Append(s.packed.data(), s.packed.size(), spilt)) {
    s.fileOffset = spilt;
    s.fileSize = static_cast<uint32_t>(s.packed.size());
    s.fileCrc = static_cast<uint32_t>(crc32(0, s.packed.data(), static_cast<uInt>(s.packed.size())));
    std::vector<uint8_t>().swap(s.packed);  // its memory goes too
  }
  std::lock_guard<std::mutex> l(lock_);
  if (s.packed.size() > budget_) return false;
  while (bytes_ + s.packed.size() > budget_ && count_ > 0) {
    // Every second snapshot of each piece goes; the new ones are made
    // twice as far apart.
    const size_t before = count_;
    for (auto& [k, v] : pieces_) {
      std::vector<Snapshot> kept;
      for (size_t i = 0; i < v.size(); ++i) {
        if (i % 2 == 0) {
          kept.push_back(std::move(v[i]));
        } else {
          bytes_ -= v[i].packed.size();
          --count_;
        }
      }
      v = std::move(kept);
    }
    spacing_ = spacing_ * 2;
    if (count_ == before) return false;  // one a piece left: no room
  }
  bytes_ += s.packed.size();
  ++count_;
  std::vector<Snapshot>& v = pieces_[piece];
  const auto at = std::lower_bound(v.begin(), v.end(), s.record,
                                   [](const Snapshot& a, size_t r) { return a.record < r; });
  if (at != v.end() && at->record == s.record) {
    bytes_ -= at->packed.size();
    --count_;
    *at = std::move(s);
  } else {
    v.insert(at, std::move(s));
  }
  return true;
}

std::vector<size_t> SeekSnapshots::RecordsOf(int32_t piece, int32_t w, int32_t h) const {
  std::vector<size_t> out;
  std::lock_guard<std::mutex> l(lock_);
  const auto it = pieces_.find(piece);
  if (it == pieces_.end()) return out;
  for (const Snapshot& s : it->second)
    if (s.width == w && s.height == h) out.push_back(s.record);
  return out;
}

bool SeekSnapshots::Restore(int32_t piece, size_t record, uint8_t* image, int32_t w, int32_t h) const {
  std::lock_guard<std::mutex> l(lock_);
  const auto it = pieces_.find(piece);
  if (it == pieces_.end()) return false;
  for (const Snapshot& s : it->second) {
    if (s.record != record || s.width != w || s.height != h) continue;
    if (!s.packed.empty() || !file_) return UnpackPicture(s.packed.data(), s.packed.size(), image, w, h, &workers_);
    // A cache file's bytes are checked before they are unpacked.
    std::vector<uint8_t> packed(s.fileSize);
    if (!file_->Read(s.fileOffset, packed.data(), packed.size()) ||
        crc32(0, packed.data(), static_cast<uInt>(packed.size())) != s.fileCrc)
      return false;
    return UnpackPicture(packed.data(), packed.size(), image, w, h, &workers_);
  }
  return false;
}

size_t SeekSnapshots::bytes() const {
  std::lock_guard<std::mutex> l(lock_);
  return bytes_;
}

void SeekSnapshots::SpillTo(std::shared_ptr<SnapshotFile> file) {
  std::lock_guard<std::mutex> l(lock_);
  if (!file || (file_ && file_ != file)) return;  // the store reads another file
  file_ = std::move(file);
  spilling_ = true;
}

std::shared_ptr<SnapshotFile> SeekSnapshots::spill() const {
  std::lock_guard<std::mutex> l(lock_);
  return spilling_ ? file_ : nullptr;
}

void SeekSnapshots::EndSpill() {
  std::lock_guard<std::mutex> l(lock_);
  spilling_ = false;
}

bool SeekSnapshots::SpillAll(std::vector<SnapshotRef>& out) {
  out.clear();
  std::lock_guard<std::mutex> l(lock_);
  if (!spilling_) return false;
  for (auto& [piece, v] : pieces_) {
    for (Snapshot& s : v) {
      if (!s.packed.empty()) {
        uint64_t at = 0;
        if (!file_->Append(s.packed.data(), s.packed.size(), at)) {
          out.clear();
          return false;
        }
        s.fileOffset = at;
        s.fileSize = static_cast<uint32_t>(s.packed.size());
        s.fileCrc = static_cast<uint32_t>(crc32(0, s.packed.data(), static_cast<uInt>(s.packed.size())));
        bytes_ -= s.packed.size();
        std::vector<uint8_t>().swap(s.packed);  // its memory goes too
      }
      SnapshotRef r;
      r.piece = piece;
      r.shot.record = s.record;
      r.shot.width = s.width;
      r.shot.height = s.height;
      r.shot.fileOffset = s.fileOffset;
      r.shot.fileSize = s.fileSize;
      r.shot.fileCrc = s.fileCrc;
      out.push_back(std::move(r));
    }
  }
  return true;
}

void SeekSnapshots::Adopt(std::shared_ptr<SnapshotFile> file, std::vector<std::pair<int32_t, Snapshot>> shots,
                          int32_t spacing, int32_t piecesDone) {
  std::map<int32_t, std::vector<Snapshot>> pieces;
  size_t count = 0;
  for (auto& [piece, s] : shots) {
    std::vector<Snapshot>& v = pieces[piece];
    const auto at =
        std::lower_bound(v.begin(), v.end(), s.record, [](const Snapshot& a, size_t r) { return a.record < r; });
    if (at != v.end() && at->record == s.record) continue;  // the first of a record stands
    v.insert(at, std::move(s));
    ++count;
  }
  std::lock_guard<std::mutex> l(lock_);
  pieces_ = std::move(pieces);
  file_ = std::move(file);
  spilling_ = false;
  bytes_ = 0;
  count_ = count;
  spacing_ = spacing;
  piecesDone_ = piecesDone;
}

size_t SeekSnapshots::count() const {
  std::lock_guard<std::mutex> l(lock_);
  return count_;
}

namespace {
// 'B', the number of bands, two zero bytes, each band's packed size (32
// bits), then the bands.  Never the first byte of a zlib stream.
constexpr uint8_t kBanded = 'B';
constexpr int32_t kBands = 8;
}  // namespace

std::vector<uint8_t> PackPicture(const std::vector<uint8_t>& image, int32_t w, int32_t h) {
  const size_t row = static_cast<size_t>(w) * 3;
  if (w < 1 || h < 1 || image.size() != row * h) return {};
  const int32_t bands = std::min(kBands, h), rows = (h + bands - 1) / bands;
  std::vector<uint8_t> out(4 + 4 * static_cast<size_t>(bands));
  out[0] = kBanded;
  out[1] = static_cast<uint8_t>(bands);
  std::vector<uint8_t> band;
  for (int32_t i = 0; i < bands; ++i) {
    const int32_t y0 = std::min(i * rows, h), y1 = std::min(y0 + rows, h);
    const uLong in = static_cast<uLong>(row * (y1 - y0));
    uLongf len = compressBound(in);
    band.resize(len);
    if (compress2(band.data(), &len, image.data() + row * y0, in, 1) != Z_OK) return {};
    const uint32_t size = static_cast<uint32_t>(len);
    std::memcpy(out.data() + 4 + 4 * static_cast<size_t>(i), &size, 4);
    out.insert(out.end(), band.begin(), band.begin() + static_cast<std::ptrdiff_t>(len));
  }
  out.shrink_to_fit();
  return out;
}

bool UnpackPicture(const uint8_t* p, size_t n, uint8_t* image, int32_t w, int32_t h, PartWorkers* workers) {
  const size_t row = static_cast<size_t>(w) * 3;
  if (w < 1 || h < 1) return false;
  if (n < 4 || p[0] != kBanded) {
    uLongf len = static_cast<uLongf>(row * h);
    const uLongf want = len;
    return uncompress(image, &len, p, static_cast<uLong>(n)) == Z_OK && len == want;
  }
  const int32_t bands = p[1];
  if (bands < 1 || bands != std::min(kBands, h) || p[2] != 0 || p[3] != 0) return false;
  const size_t table = 4 + 4 * static_cast<size_t>(bands);
  if (n < table) return false;
  std::vector<size_t> at(static_cast<size_t>(bands) + 1, table);
  for (int32_t i = 0; i < bands; ++i) {
    uint32_t size = 0;
    std::memcpy(&size, p + 4 + 4 * static_cast<size_t>(i), 4);
    if (size > n - at[static_cast<size_t>(i)]) return false;
    at[static_cast<size_t>(i) + 1] = at[static_cast<size_t>(i)] + size;
  }
  if (at.back() != n) return false;
  const int32_t rows = (h + bands - 1) / bands;
  std::atomic<bool> ok{true};
  const auto band = [&](size_t i, int) {
    const int32_t y0 = std::min(static_cast<int32_t>(i) * rows, h), y1 = std::min(y0 + rows, h);
    uLongf len = static_cast<uLongf>(row * (y1 - y0));
    const uLongf want = len;
    if (uncompress(image + row * y0, &len, p + at[i], static_cast<uLong>(at[i + 1] - at[i])) != Z_OK || len != want)
      ok = false;
  };
  if (workers)
    workers->Run(static_cast<size_t>(bands), band);
  else
    for (size_t i = 0; i < static_cast<size_t>(bands); ++i) band(i, 0);
  return ok.load();
}

bool SnapshotPiece(const uint8_t* p, size_t n, int32_t piece, int32_t w, int32_t h, ScreenDecoder& decoder,
                   SeekSnapshots& out, const std::function<bool()>& stop, bool first) {
  if (!decoder.SetPictureSize(w, h)) return true;
  // A piece whose blocks predict from each other is decoded whole by a seek.
  {
    zq::RecordReader scan(p, n);
    for (zq::RecordInfo info; scan.Next(info);) {
      if (info.tag != FRAME || scan.payloadSize() < sizeof(ScreenBlock)) continue;
      ScreenBlock b;
      std::memcpy(&b, scan.payload(), sizeof b);
      if (zq::kPredictedKinds & zq::KindBit(b.compressionKind)) return true;
    }
  }
  const int64_t picture = int64_t{w} * h;
  int64_t since = 0;
  size_t record = 0;
  std::vector<Snapshot> made;
  zq::RecordReader records(p, n);
  for (zq::RecordInfo info; records.Next(info);) {
    ++record;
    if (info.tag != FRAME || records.payloadSize() < sizeof(ScreenBlock)) continue;
    if (stop()) return false;
    ScreenBlock b;
    std::memcpy(&b, records.payload(), sizeof b);
    decoder.Compose(b, records.payload() + sizeof b, records.payloadSize() - sizeof b);
    const int64_t area = int64_t{zq::BlockWidth(b)} * zq::BlockHeight(b);
    since += area;
    // A block slow to decode (JPEG, say) over much of the picture is worth
    // a snapshot of its own: a seek then unpacks instead of decoding it.
    const bool dear = b.compressionKind != ZQ_COMPRESS_ZLIB && area * 2 >= picture;
    if (first ? since < picture : since < picture * out.spacing() && !dear) continue;
    since = 0;
    Snapshot s;
    s.record = record;
    s.width = w;
    s.height = h;
    s.packed = PackPicture(decoder.image(), w, h);
    if (s.packed.empty()) continue;
    if (!out.Add(piece, std::move(s))) return false;
    if (first) break;
  }
  return true;
}

}  // namespace zqplayer
