#include "core/writer/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/engine/recorder_context.h"

namespace {
constexpr size_t kWriteBuffer = 256 * 1024;
constexpr int32_t kPieceIndexLimit = 198;
}  // namespace

CFileStore::CFileStore(WriterPart& writer, const ScreenPart& screen, WriterLimits limits)
    : writer_(writer), screen_(screen), limits_(std::move(limits)) {
  buffer_.reserve(kWriteBuffer);
}

CFileStore::~CFileStore() { JoinMerge(); }

std::string CFileStore::PiecePath(const std::string& tempFolder, int piece) {
  char name[32];
  std::snprintf(name, sizeof name, "TMP%04d.zq", piece);
  return tempFolder + name;
}

bool CFileStore::InitInstance() {
  struct stat st;
  pieceCount_ = ::stat(writer_.mediaPath.c_str(), &st) == 0 ? 1 : 0;
  return BuildPiece();
}

bool CFileStore::BuildPiece() {
  std::memset(&writer_.header, 0, sizeof writer_.header);
  writer_.headerOverflow.clear();
  writer_.header.version = zq::kVersion;
  writer_.header.bitsPerPixel = screen_.bitsPerPixel;
  writer_.header.width = screen_.width;
  writer_.header.height = screen_.height;
  writer_.header.codec = writer_.codecBlock;
  writer_.currentPiecePath = pieceCount_ == 0 ? writer_.mediaPath : PiecePath(writer_.tempFolder, pieceCount_);

  buffer_.clear();
  fileSize_ = 0;
  file_ = FileHandle::Open(writer_.currentPiecePath, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file_.IsOpen()) {
    TraceMessage("CFileStore::BuildPiece() CreateFile error:%s", writer_.currentPiecePath.c_str());
    writer_.fault.Note(ENCODER_FILE_ERROR);
    return false;
  }
  if (!file_.WriteAt(&writer_.header, sizeof writer_.header, 0)) {
    file_.Close();
    writer_.fault.Note(ENCODER_FILE_ERROR);
    return false;
  }
  fileSize_ = sizeof writer_.header;
  return true;
}

bool CFileStore::FlushBuffer() {
  if (buffer_.empty()) return true;
  const uint64_t at = fileSize_ - buffer_.size();
  const bool ok = file_.IsOpen() && file_.WriteAt(buffer_.data(), buffer_.size(), at);
  buffer_.clear();
  if (!ok) writer_.fault.Note(ENCODER_FILE_ERROR);
  return ok;
}

bool CFileStore::FlushRecords() {
  return file_.IsOpen() && FlushBuffer();
}

int CFileStore::Write(const void* data, uint32_t length) {
  if (!file_.IsOpen()) {
    writer_.fault.Note(ENCODER_FILE_ERROR);
    return -1;
  }
  if (buffer_.size() + length > kWriteBuffer && !FlushBuffer()) return -1;
  if (length >= kWriteBuffer) {
    if (!file_.WriteAt(data, length, fileSize_)) {
      writer_.fault.Note(ENCODER_FILE_ERROR);
      return -1;
    }
  } else {
    const auto* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + length);
  }
  fileSize_ += length;
  return static_cast<int>(length);
}

void CFileStore::AddIndexEntry(const zqIndex& entry) {
  ZQ_Header& h = writer_.header;
  if (h.indexCount < zq::kHeaderIndexEntries)
    h.index[h.indexCount] = entry;
  else
    writer_.headerOverflow.push_back(entry);
  ++h.indexCount;
}

void CFileStore::AddAttributes(uint16_t bits) { writer_.header.attributes |= bits; }

bool CFileStore::TryBeginFlush() {
  std::lock_guard<std::mutex> hold(lock_);
  if (busy_) return false;
  busy_ = true;
  return true;
}

void CFileStore::EndFlush() {
  std::lock_guard<std::mutex> hold(lock_);
  busy_ = false;
}

bool CFileStore::DoFlush(bool inThread) {
  TraceMessage("CFileStore::DoFlush(%s)", inThread ? "TRUE" : "FALSE");
  if (!file_.IsOpen()) return false;
  bool ok = Write(zq::kEofDelimiter, zq::kEofDelimiterSize) > 0 && FlushBuffer();
  ZQ_Header& h = writer_.header;
  h.endOfData = fileSize_;
  if (ok && !writer_.headerOverflow.empty()) {
    const size_t bytes = writer_.headerOverflow.size() * sizeof(zqIndex);
    ok = file_.WriteAt(writer_.headerOverflow.data(), bytes, fileSize_);
    fileSize_ += bytes;
  }
  h.extendCount = 3;
  h.extendSize = 0;
  h.lockWord = zq::UnlockedWord(h.durationMs);
  ok = ok && file_.WriteAt(&h, sizeof h, 0);
  ok = file_.Close() && ok;
  return ok;
}

void CFileStore::JoinMerge() {
  mergeThread_.Join();
}

bool CFileStore::MergePiece(const std::string& piecePath) {
  return MergePieceFile(piecePath, writer_.mediaPath, limits_, writer_.fault);
}

int CFileStore::PageSwitch(uint32_t keyTimeMs, uint32_t audioTimeMs, bool inThread) {
  if (static_cast<int32_t>(keyTimeMs - writer_.nextPieceTimeMs) < 0 &&
      writer_.header.indexCount < kPieceIndexLimit)
    return 0;
  if (!TryBeginFlush()) return 0;
  TraceMessage("tigger zqMixer to page, ats=%d > %d", static_cast<int>(audioTimeMs),
               static_cast<int>(writer_.nextPieceTimeMs));
  writer_.nextPieceTimeMs = keyTimeMs + writer_.pieceIntervalMs;
  writer_.header.durationMs = audioTimeMs;

  if (!DoFlush(inThread)) {
    writer_.fault.Note(ENCODER_FILE_ERROR);
    return -1;
  }
  if (pieceCount_ > 0) {
    const std::string piece = writer_.currentPiecePath;
    // The piece waits in "._tmp" for the final merge; the rest of the
    // recording still gets a piece of its own.
    auto keepForFinalMerge = [this, &piece] {
      {
        std::lock_guard<std::mutex> hold(lock_);
        failedPieces_.push_back(piece);
      }
      writer_.fault.Note(ENCODER_FILE_ERROR);
      ++pieceCount_;
      BuildPiece();
      return -1;
    };
    if (inThread) {
      JoinMerge();  // the previous merge released busy and is ending
      // The thread gets its own copies: it touches files only.
      if (!mergeThread_.Start("zqMerge", [this, piece, target = writer_.mediaPath] {
            if (zqcore::NoThrow("merge thread", false,
                                [&] { return MergePieceFile(piece, target, limits_, writer_.fault); })) {
              EndFlush();
            } else {
              std::lock_guard<std::mutex> hold(lock_);
              failedPieces_.push_back(piece);  // busy stays set: no further switches
            }
          }))
        return keepForFinalMerge();
    } else {
      if (!MergePiece(piece)) {
        // busy stays set, so the new piece grows until Close.
        return keepForFinalMerge();
      }
      EndFlush();
    }
  } else {
    EndFlush();
  }
  ++pieceCount_;
  return BuildPiece() ? 1 : -1;
}

void CFileStore::Close() {
  if (closed_) return;
  closed_ = true;
  // A merge still running owns the target: wait for it rather than merge
  // beside it.
  JoinMerge();
  TryBeginFlush();  // fails only after a failed merge, which keeps busy set
  bool ok = DoFlush(false);
  if (ok && pieceCount_ > 0) {
    std::vector<std::string> pieces;
    {
      std::lock_guard<std::mutex> hold(lock_);
      pieces.swap(failedPieces_);
    }
    // Pieces whose merge failed come first, so that the offsets their records
    // were given still hold; the first failure keeps it and all later ones.
    pieces.push_back(writer_.currentPiecePath);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (!MergePiece(pieces[i])) {
        ok = false;
        std::lock_guard<std::mutex> hold(lock_);
        failedPieces_.assign(pieces.begin() + static_cast<std::ptrdiff_t>(i), pieces.end());
        break;
      }
    }
  }
  if (!ok) writer_.fault.Note(ENCODER_FILE_ERROR);
  EndFlush();
}
