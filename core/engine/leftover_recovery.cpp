#include "core/engine/leftover_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/core_trace.h"
#include "core/engine/recorder_context.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/media_reader.h"
#include "core/format/record_reader.h"
#include "core/writer/file_merge.h"

namespace fs = std::filesystem;

namespace zq {
namespace {

enum class PieceState { Missing, Finished, Unfinished, Broken };

PieceState StateOf(const std::string& path) {
  StdFile f(path.c_str(), "rb");
  if (!f) return PieceState::Missing;
  ZQ_Header h;
  if (!LoadHeader(f.get(), h)) return PieceState::Broken;
  if (h.endOfData == 0) return PieceState::Unfinished;
  HeaderAndIndex hi;
  SeekTo(f.get(), 0);
  return LoadHeaderAndIndex(f.get(), hi) ? PieceState::Finished : PieceState::Broken;
}

uint8_t CameraCodeOf(const RecorderCodecBlock& c) {
  switch (c.cameraWidth) {
    case 320: return kCamera320;
    case 240: return kCamera240;
    default: return kCamera160;
  }
}

// Where a piece's first key frame lies in time; -1 when unreadable.
int64_t FirstRecordTime(const std::string& path) {
  StdFile f(path.c_str(), "rb");
  if (!f) return -1;
  RecordReader records(f.get(), kHeaderSize, static_cast<uint64_t>(std::max<int64_t>(FileSize(f.get()), 0)), 4096);
  RecordInfo r;
  return records.Next(r) ? int64_t{static_cast<uint32_t>(r.timeMs)} : -1;
}

// Where a piece's records land when it is merged into the target.
uint64_t LandingOffset(const std::string& target) {
  StdFile f(target.c_str(), "rb");
  ZQ_Header h;
  if (!f || !LoadHeader(f.get(), h) || h.endOfData <= kHeaderSize) return kHeaderSize;
  return h.endOfData - kEofDelimiterSize;
}

int64_t LastKeyTime(const std::string& path) {
  StdFile f(path.c_str(), "rb");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi) || hi.entries.empty()) return -1;
  return hi.entries.back().timeMs;
}

bool MoveToDamaged(const std::string& path, const std::string& tempFolder) {
  std::error_code ec;
  const fs::path damaged = fs::path(tempFolder) / kDamagedFolder;
  fs::create_directories(damaged, ec);
  fs::path to = damaged / fs::path(path).filename();
  for (int i = 1; fs::exists(to, ec) && i < 1000; ++i)
    to = damaged / (fs::path(path).filename().string() + "." + std::to_string(i));
  fs::rename(path, to, ec);
  TraceMessage("piece %s moved to %s%s", path.c_str(), to.c_str(), ec ? " failed" : "");
  return !ec;
}

}  // namespace

namespace {

// Rewrites the index of a finished piece so that its offsets name places
// landsAt - 4096 bytes further on (where its records go in the target).
bool MoveIndex(const std::string& path, uint64_t landsAt) {
  StdFile f(path.c_str(), "r+b");
  HeaderAndIndex hi;
  if (!f || !LoadHeaderAndIndex(f.get(), hi)) return false;
  for (zqIndex& e : hi.entries) e.offset = static_cast<uint32_t>(e.offset + (landsAt - kHeaderSize));
  hi.SyncHeaderIndex();
  bool ok = true;
  if (hi.overflow()) ok = SeekTo(f.get(), hi.header.endOfData) && WriteOverflowEntries(f.get(), hi.entries);
  ok = ok && SeekTo(f.get(), 0) && WriteExact(f.get(), &hi.header, sizeof hi.header) &&
       std::fflush(f.get()) == 0 && ::fsync(fileno(f.get())) == 0;
  return f.Close() && ok;
}

}  // namespace

bool FinishUnfinishedPiece(const std::string& path, uint64_t landsAt) {
  StdFile f(path.c_str(), "r+b");
  if (!f) return false;
  ZQ_Header h;
  const int64_t size = FileSize(f.get());
  if (!LoadHeader(f.get(), h) || size <= static_cast<int64_t>(kHeaderSize)) return false;
  const uint64_t limit = static_cast<uint64_t>(size);

  // Walk the records as the verifier reads them, up to the first one it
  // refuses (the kill tore it, or it was never written whole).  The piece
  // ends after the last AUDIO record before that, since everything due
  // before a sound record is written before it.
  std::vector<zqIndex> keys;
  size_t keysBeforeCut = 0;
  uint64_t cut = 0;
  int64_t duration = -1;
  bool camera = false, cameraBeforeCut = false;
  int16_t cx = 0, cy = 0;
  int32_t lastTime = INT32_MIN;
  RecordReader records(f.get(), kHeaderSize, limit);
  RecordInfo r;
  int32_t keyWidth = 0, keyHeight = 0;  // blocks never exceed their key frame
  while (records.Next(r)) {
    ScreenBlock b{};
    if (r.tag == FRAME) {
      if (!records.ReadPayload(&b, sizeof b)) break;
      if (b.flags & kBlockKeyFrame) keyWidth = BlockWidth(b), keyHeight = BlockHeight(b);
    }
    if (lastTime == INT32_MIN) lastTime = r.timeMs;
    if (VerifyGivenRecord(records, r, lastTime, keyWidth, keyHeight) <= 0) break;
    if (r.tag == CURSOR || (r.tag == CURSOR_PIC && r.length >= kCursorPicRefLength)) {
      CursorPos p;
      if (!records.ReadPayload(&p, sizeof p)) break;
      if (p.x < 4096) cx = p.x, cy = p.y;
    } else if (r.tag == FRAME) {
      if (b.flags & kBlockKeyFrame) {
        zqIndex e{};
        e.timeMs = static_cast<uint32_t>(r.timeMs);
        e.offset = static_cast<uint32_t>(r.offset);
        e.bitsPerPixel = b.bitsPerPixel;
        e.width = static_cast<uint16_t>(BlockWidth(b));
        e.height = static_cast<uint16_t>(BlockHeight(b));
        e.cursorX = cx;
        e.cursorY = cy;
        keys.push_back(e);
      }
    } else if (r.tag == VIDEO || r.tag == VIDEX) {
      camera = true;
    } else if (r.tag == AUDIO) {
      cut = r.offset + r.length;
      duration = int64_t{r.timeMs} + kAudioRecordMs;
      keysBeforeCut = keys.size();
      cameraBeforeCut = camera;
    }
  }
  keys.resize(keysBeforeCut);
  if (cut == 0 || keys.empty() || keys.front().offset != kHeaderSize) {
    TraceMessage("piece %s: nothing to recover", path.c_str());
    return false;
  }

  const uint8_t code = cameraBeforeCut ? CameraCodeOf(h.codec) : 0;
  for (zqIndex& e : keys) e.cameraFlags = code;
  h.attributes = static_cast<uint16_t>(h.attributes | code);
  h.durationMs = static_cast<uint32_t>(duration);
  h.endOfData = cut + kEofDelimiterSize;
  h.lockWord = UnlockedWord(h.durationMs);
  h.extendCount = 3;
  h.extendSize = 0;
  PlaceIndex(h, keys);

  bool ok = SeekTo(f.get(), cut) && WriteExact(f.get(), kEofDelimiter, kEofDelimiterSize);
  ok = ok && WriteOverflowEntries(f.get(), keys);
  const int64_t end = Tell(f.get());
  ok = ok && end > 0 && std::fflush(f.get()) == 0 && ::ftruncate(fileno(f.get()), end) == 0;
  // The header goes last: until it is there the piece stays unfinished.
  ok = ok && SeekTo(f.get(), 0) && WriteExact(f.get(), &h, sizeof h) && std::fflush(f.get()) == 0 &&
       ::fsync(fileno(f.get())) == 0;
  ok = f.Close() && ok;
  TraceMessage("piece %s recovered up to %d ms, %d key frames%s", path.c_str(),
               static_cast<int>(duration), static_cast<int>(keys.size()), ok ? "" : ": write failed");
  if (!ok) return false;
  // Standing alone the piece must be a whole media file, so that merging it
  // cannot spoil the target; then its index moves to the target's offsets.
  if (verifyWholeZqFile(path.c_str()) != 1) {
    TraceMessage("piece %s does not verify", path.c_str());
    return false;
  }
  return landsAt == kHeaderSize || MoveIndex(path, landsAt);
}

}  // namespace zq

extern "C" {

int32_t RecoverRecordingPieces(const char* mediaPath) {
  using namespace zq;
  if (!mediaPath || !*mediaPath) return -1;
  const std::string target = mediaPath;
  const std::string tempFolder = target + "._tmp/";
  int32_t recovered = 0;
  std::error_code ec;

  // A recording killed in its first piece leaves the target unfinished.
  if (StateOf(target) == PieceState::Unfinished && !FinishUnfinishedPiece(target, kHeaderSize)) {
    fs::create_directories(tempFolder, ec);
    MoveToDamaged(target, tempFolder);
  }

  std::vector<std::string> pieces;
  for (const auto& entry : fs::directory_iterator(tempFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && name.size() > 5 && name.compare(0, 3, "TMP") == 0 &&
        name.compare(name.size() - 3, 3, ".zq") == 0)
      pieces.push_back(entry.path().string());
  }
  std::sort(pieces.begin(), pieces.end());  // TMP0001.zq, TMP0002.zq ...

  WriterLimits limits;
  limits.openAttempts = 1;
  FaultSlot notes;  // an export: what the merges note becomes the recorder's code
  for (const std::string& piece : pieces) {
    PieceState state = StateOf(piece);
    if (state == PieceState::Unfinished)
      state = FinishUnfinishedPiece(piece, LandingOffset(target)) ? PieceState::Finished
                                                                  : PieceState::Broken;
    // A finished piece is read whole before it may join: a damaged one
    // would spoil the target.
    if (state != PieceState::Finished || !VerifyWholePiece(piece, LandingOffset(target))) {
      TraceMessage("piece %s does not verify", piece.c_str());
      MoveToDamaged(piece, tempFolder);
      continue;
    }
    if (StateOf(target) == PieceState::Missing) {
      fs::rename(piece, target, ec);
      if (!ec) ++recovered;
      else MoveToDamaged(piece, tempFolder);
      continue;
    }
    // A piece whose merge ended just before its removal is in the target
    // already: the target's last key frame is not older than the piece's first.
    const int64_t first = FirstRecordTime(piece);
    if (first >= 0 && LastKeyTime(target) >= first) {
      TraceMessage("piece %s already merged", piece.c_str());
      MoveToDamaged(piece, tempFolder);
      continue;
    }
    if (MergePieceFile(piece, target, limits, notes))
      ++recovered;
    else
      MoveToDamaged(piece, tempFolder);
  }
  if (const int code = notes.Take()) SetErrorCode(code);
  TraceMessage("RecoverRecordingPieces(%s) = %d", mediaPath, recovered);
  return recovered;
}

}  // extern "C"
