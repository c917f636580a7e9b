#include "core/writer/file_merge.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/format/header_index.h"
#include "core/writer/file_handle.h"
#include "plat/base/paths.h"

namespace {

// 1 MiB blocks: with 32 KiB blocks the merge ran at about 0.6 of a plain
// copy's speed.  A yield follows each block so the recording threads run.
constexpr size_t kCopyBlock = 1 << 20;
// Largest tail behind the target's records (delimiter, overflow entries,
// embedded data) that a merge keeps for putting back.
constexpr uint64_t kMaxTail = uint64_t{512} << 20;

// The target may come from outside (a recording being continued): the
// format's loader checks every count and offset against the file's size.
class HandleSource final : public zq::ByteSource {
 public:
  HandleSource(const FileHandle& f, int64_t size) : f_(f), size_(size) {}
  int64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, void* dst, size_t n) override { return f_.ReadAt(dst, n, offset); }

 private:
  const FileHandle& f_;
  int64_t size_;
};

bool LoadHeader(const FileHandle& f, int64_t fileSize, zq::HeaderAndIndex& out) {
  HandleSource src(f, fileSize);
  return zq::LoadHeaderAndIndex(src, out);
}

bool CopyRange(const FileHandle& from, uint64_t fromOffset, uint64_t length, const FileHandle& to,
               uint64_t toOffset) {
  std::vector<uint8_t> block(kCopyBlock);
  while (length > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(length, kCopyBlock));
    if (!from.ReadAt(block.data(), n, fromOffset) || !to.WriteAt(block.data(), n, toOffset))
      return false;
    fromOffset += n;
    toOffset += n;
    length -= n;
    sched_yield();  // let the recording threads run between blocks
  }
  return true;
}

}  // namespace

int64_t VolumeFreeBytes(const std::string& folder) {
  struct statvfs st;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

ZQ_Header CombineHeaders(const ZQ_Header& target, const ZQ_Header& piece) {
  ZQ_Header h = target;
  if (h.version == zq::kEmptyProjectVersion) h.version = piece.version;
  h.bitsPerPixel = std::max(target.bitsPerPixel, piece.bitsPerPixel);
  h.width = std::max(target.width, piece.width);
  h.height = std::max(target.height, piece.height);
  h.durationMs = piece.durationMs;
  // The target's lock state stays: its word moves with the new duration
  // (an unlocked target stays unlocked, a locked one keeps its password).
  h.lockWord = target.version == zq::kEmptyProjectVersion
                   ? piece.lockWord
                   : target.lockWord - target.durationMs + piece.durationMs;
  h.extendCount = piece.extendCount;
  h.attributes = zq::MergeAttributes(target.attributes, piece.attributes);
  h.optimizeLevel = target.optimizeLevel & piece.optimizeLevel;
  const zq::CameraParams cam = zq::CameraParamsForCode(h.attributes & zq::kAttrCameraMask);
  h.codec.cameraKbps = cam.kbps;
  h.codec.cameraWidth = cam.width;
  h.codec.cameraHeight = cam.height;
  h.indexCount = target.indexCount + piece.indexCount;
  return h;
}

bool MergePieceFile(const std::string& piecePath, const std::string& targetPath,
                    const WriterLimits& limits, FaultSlot& notes) {
  auto fail = [&notes](const char* why) {
    if (why) TraceMessage("%s", why);
    TraceMessage("CFileStore::MergePiece() failed!!");
    notes.Note(ENCODER_FILE_ERROR);
    return false;
  };

  FileHandle piece = FileHandle::Open(piecePath, O_RDONLY, limits.openAttempts, limits.openRetryMs);
  if (!piece.IsOpen()) {
    TraceMessage("CreateFile(%s) failed!!", piecePath.c_str());
    return fail(nullptr);
  }
  zq::HeaderAndIndex ph;
  const int64_t pieceSize = piece.Size();
  if (!LoadHeader(piece, pieceSize, ph) || ph.header.endOfData < zq::kHeaderSize + zq::kEofDelimiterSize)
    return fail("CFileStore::zqLoadHeader() failed");

  FileHandle target = FileHandle::Open(targetPath, O_RDWR, limits.openAttempts, limits.openRetryMs);
  if (!target.IsOpen()) {
    TraceMessage("CreateFile(%s) failed!!", targetPath.c_str());
    return fail(nullptr);
  }
  zq::HeaderAndIndex th;
  const int64_t targetSize = target.Size();
  if (!LoadHeader(target, targetSize, th)) return fail("CFileStore::zqLoadHeader() failed");

  // Where the piece's records go: over the delimiter of a file with records,
  // right after the header of one without (an empty project).
  const uint64_t dataPos = th.header.endOfData > zq::kHeaderSize
                               ? th.header.endOfData - zq::kEofDelimiterSize
                               : uint64_t{zq::kHeaderSize};

  // Embedded project data of the target travel behind the new index.
  std::vector<uint8_t> extend;
  bool carryExtend = false;
  if (th.header.version >= zq::kVersion && th.header.extendSize > 0 &&
      zq::ExtendDataOffset(th.header) + th.header.extendSize <= static_cast<uint64_t>(targetSize)) {
    extend.resize(th.header.extendSize);
    carryExtend = target.ReadAt(extend.data(), extend.size(), zq::ExtendDataOffset(th.header));
    if (!carryExtend) extend.clear();
  }

  // Everything the merge overwrites, to put back when it fails.
  std::vector<uint8_t> oldTail;
  if (static_cast<uint64_t>(targetSize) > dataPos) {
    if (static_cast<uint64_t>(targetSize) - dataPos > kMaxTail) return fail("CFileStore::zqLoadHeader() failed");
    oldTail.resize(static_cast<size_t>(static_cast<uint64_t>(targetSize) - dataPos));
    if (!target.ReadAt(oldTail.data(), oldTail.size(), dataPos))
      return fail("CFileStore::zqLoadHeader() failed");
  }
  auto restore = [&] {
    if (!oldTail.empty()) target.WriteAt(oldTail.data(), oldTail.size(), dataPos);
    target.Truncate(static_cast<uint64_t>(targetSize));
    target.Sync();
  };

  ZQ_Header nh = CombineHeaders(th.header, ph.header);
  std::vector<zqIndex> entries = std::move(th.entries);
  entries.insert(entries.end(), ph.entries.begin(), ph.entries.end());

  // The piece's records and delimiter, without its own overflow entries; the
  // first bytes (over the old delimiter) go last, so that the old file stays
  // readable while the rest is copied.
  const uint64_t recordBytes = ph.header.endOfData - zq::kHeaderSize;
  const uint64_t head = zq::kEofDelimiterSize;
  if (!CopyRange(piece, zq::kHeaderSize + head, recordBytes - head, target, dataPos + head) ||
      !CopyRange(piece, zq::kHeaderSize, head, target, dataPos)) {
    restore();
    return fail("CFileStore::Append() failed");
  }
  nh.endOfData = dataPos + recordBytes;

  zq::PlaceIndex(nh, entries);
  uint64_t end = nh.endOfData;
  if (const zq::IndexTail tail = zq::OverflowBytes(entries); tail.size) {
    if (!target.WriteAt(tail.data, tail.size, end)) {
      restore();
      return fail("CFileStore::UpdateHeader() write header index failed");
    }
    end += tail.size;
  }
  if (carryExtend) {
    nh.extendCount = th.header.extendCount;
    nh.extendSize = th.header.extendSize;
    if (!target.WriteAt(extend.data(), extend.size(), end)) {
      restore();
      return fail("CFileStore::Append() failed");
    }
    end += extend.size();
  } else {
    nh.extendSize = 0;
  }
  if (!target.Truncate(end) || !target.Sync()) {
    restore();
    return fail("CFileStore::Append() failed");
  }
  if (!target.WriteAt(&nh, sizeof nh, 0) || !target.Sync()) {
    // A torn header write: the old header and tail go back.
    target.WriteAt(&th.header, sizeof th.header, 0);
    restore();
    return fail("CFileStore::UpdateHeader() write header failed");
  }
  target.Close();  // everything is on disk already

  if (nh.endOfData > limits.sizeLimit) notes.Note(ENCODER_FILE_NEAR_2GB);
  const int64_t freeBytes =
      limits.freeBytes ? limits.freeBytes(plat::FolderOf(targetPath)) : VolumeFreeBytes(plat::FolderOf(targetPath));
  if (freeBytes >= 0 && (static_cast<uint64_t>(freeBytes) >> 20) <= limits.minFreeMiB)
    notes.Note(ENCODER_DISK_FULL);

  TraceMessage("CFileStore::MergePiece() success!!");
  piece.Close();
  ::unlink(piecePath.c_str());
  return true;
}
