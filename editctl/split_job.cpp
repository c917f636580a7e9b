// The split worker: reads the source once, front to back, and writes each
// command line's range as a media file of its own.  A piece that begins
// between key frames starts with a rebuilt key frame (the screen at its
// begin), the cursor picture and a camera key picture; Xvid screen blocks
// whose references lie before the piece are coded anew.  A job with a join
// target writes the listed pieces into that one file instead, as the append
// would join them one behind the other.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "advedit/gen_video.h"
#include "convert/frame_decoder.h"
#include "core/devices/capture_formats.h"
#include "core/devices/xvid_decoder.h"
#include "core/devices/xvid_encoder.h"
#include "core/format/record_reader.h"
#include "editctl/editor_iface.h"
#include "editctl/editor_trace.h"
#include "editctl/job_state.h"
#include "editctl/media_merge.h"
#include "editctl/parallel_pack.h"
#include "editctl/split_command.h"
#include "editctl/waiting_blocks.h"
#include "plat/msg/msg.h"

namespace editctl {
namespace {

using namespace zq;

constexpr size_t kRecordBuffer = 0xA00000;
constexpr size_t kRepackCapacity = 0x9FFF00;
constexpr size_t kCameraPicture = 307200;
constexpr int32_t kNoKeyEntry = 0x7FFFFFFE;
// Screen blocks kept waiting for the picture to be needed; more are decoded.
constexpr size_t kMaxWaitingBlocks = 1u << 16;
// Pictures larger than this are not split (their buffers would not be had).
constexpr uint64_t kMaxPicturePixels = 8192ull * 4608;

// A buffer left unfilled: only the pages a record touches are ever mapped
// in (zero-filling the 10 MiB record buffers cost every split their faults).
class RawBuffer {
 public:
  void Reset(size_t n) {
    bytes_ = std::make_unique_for_overwrite<uint8_t[]>(n);
    size_ = n;
  }
  uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

struct CursorSlot {
  bool pending = true;
  std::vector<uint8_t> bytes;  // the record's bytes behind its 15-byte head
};

// One record as read: its bytes sit in the record buffer.
struct Record {
  uint8_t tag = 0;
  uint32_t length = 0;
  int32_t time = 0;
  uint64_t offset = 0;
};

class Splitter {
 public:
  explicit Splitter(SplitJob& job) : job_(job) {}
  ~Splitter() { convert::FreeFrameDecoder(); }

  void Run();

 private:
  bool Setup();
  // Reads the next record's head and its first bytes (a screen block's
  // header, a cursor record) into rec_; false at the end of the source (end
  // delimiter, the file's end or a record that breaks the format).
  bool Next(Record& r);
  // Reads the rest of the record Next gave: only what is decoded or changed
  // passes through memory, the rest is copied inside the kernel.  False
  // (and the split ends) when the source has changed under it.
  bool Whole(const Record& r);
  void PushBack(const Record& r) { reader_->Seek(r.offset); }
  void Piece(const SplitCommand& cmd);
  void Snap(int32_t begin, int32_t end, int32_t& b, int32_t& e) const;
  // Takes a record before the piece's begin into the running state only.
  void Absorb(const Record& r);
  void AbsorbCursor(const Record& r);
  void MeetIndex(int32_t t);
  bool IsKeyBlock(const Record& r) const;
  // Brings the running picture up to the block in rec_; a block that needs
  // nothing of the picture below it may wait (repack forbids that).
  void DecodeScreen(const Record& r, int32_t* repack);
  // False when the block did not decode (nothing was pasted).
  bool DecodeBlock(uint8_t* record, uint32_t length, int32_t time, const convert::PictureFormat& g, int32_t* repack);
  // Decodes the waiting blocks: the running picture is then as if every
  // block had been decoded when it was read.
  void CatchUpPicture();
  void DecodeCamera(const Record& r);
  void RebuildStart();
  // One record of the piece; false when the piece ends.
  bool CopyRecord();
  void HandleFrame(Record& r);
  void HandleCamera(Record& r);
  void HandleCursorPic(Record& r);
  // Whether the piece's bytes go anywhere (a join leaves pieces out).
  bool Written() const { return pieceOpen_ || pieceJoined_; }
  void Write(const void* data, size_t n) {
    FlushSourceRun();
    piecePos_ += n;
    if (pieceOpen_) piece_.Write(data, n);
    else if (pieceJoined_) JoinRecords(static_cast<const uint8_t*>(data), n);
  }
  // The piece's record bytes into the joined file; behind the first joined
  // piece every record's time moves behind the pieces before it.  Each
  // record's head comes in the first write of that record.
  void JoinRecords(const uint8_t* data, size_t n);
  void JoinFinishedPiece();
  bool FinishJoin();
  // asRead: rec_ holds the record as the source has it.
  void WriteRecord(const Record& r, int32_t time, bool asRead = true);
  // Writes the source bytes WriteRecord has put off, where they belong.
  void FlushSourceRun();
  void AddEntry(int32_t time);
  void FinishPiece();
  CXvidEncoder* CameraEncoderFor(uint8_t code);
  uint8_t* payload() { return rec_.data() + kRecordHeadSize; }

  SplitJob& job_;
  std::optional<RecordReader> reader_;  // from Setup on
  HeaderAndIndex src_;
  uint64_t limit_ = 0;
  RawBuffer rec_;
  uint32_t recLoaded_ = 0;  // bytes of the current record in rec_
  RawBuffer keyBuf_;
  RawBuffer encodeBuf_;
  // The running picture's buffers, made when a block is first decoded: a
  // split whose pieces all begin on key frames never needs them.
  convert::FrameBuffers& Pics() {
    if (!pics_) pics_ = std::make_unique<convert::FrameBuffers>(src_.header.width, src_.header.height);
    return *pics_;
  }
  std::unique_ptr<convert::FrameBuffers> pics_;
  std::vector<WaitingBlock> waiting_;
  BlockPaster paster_;
  convert::PictureFormat geometry_;
  std::unique_ptr<CXvidDecoder> camDecoder_;
  std::array<std::unique_ptr<CXvidEncoder>, 3> camEncoders_;
  std::vector<uint8_t> camPicture_;
  int camWidth_ = 0, camHeight_ = 0;
  std::array<CursorSlot, kCursorSlots> cursors_;
  uint32_t lastCursorPos_ = 0;
  int32_t pictureNumber_ = -1;
  uint8_t flagByte_ = 0;
  int32_t lastKeyTime_ = -1;
  bool camKeySeen_ = false;

  // The piece being written.
  NewMediaFile piece_;
  bool pieceOpen_ = false;
  // Where the piece's next byte lies in a file of its own.
  uint64_t piecePos_ = 0;
  ZQ_Header header_{};
  std::vector<zqIndex> entries_;
  int32_t begin_ = 0, end_ = 0, freeBegin_ = 0, freeEnd_ = 0;
  bool camReencode_ = false, screenXvidKey_ = false, picturesPending_ = false;
  // A key frame has been written without its cursor picture yet: the piece
  // does not end before it (a cancel waits for it).
  bool keyGroupOpen_ = false;
  std::unique_ptr<CXvidEncoder> screenEncoder_;
  int optimised_ = 0;
  uint32_t duration_ = 0;

  // The join: the header so far (the pieces' headers merged as the append
  // merges them), its record bytes, and the current record's unwritten rest.
  NewMediaFile joined_;
  bool pieceJoined_ = false;
  std::optional<HeaderAndIndex> merged_;
  uint64_t joinedData_ = 0;
  uint64_t recordLeft_ = 0;
  size_t piecesJoined_ = 0;
  bool joinBroken_ = false;
  // Source bytes to be copied as they are at the current end.
  uint64_t sourceRunFrom_ = 0, sourceRunLength_ = 0;
};

bool Splitter::Setup() {
  if (!LoadHeaderAndIndex(job_.source.get(), src_)) return false;
  const ZQ_Header& h = src_.header;
  // A record cut off by the file's end ends the source like a short read.
  const int64_t size = FileSize(job_.source.get());
  const uint64_t endOfData = h.endOfData;  // a packed field: no reference to it
  limit_ = size >= 0 ? std::min(endOfData, static_cast<uint64_t>(size)) : endOfData;
  reader_.emplace(job_.source.get(), kHeaderSize, limit_);
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (pixels > kMaxPicturePixels) return false;
  rec_.Reset(kRecordBuffer);
  keyBuf_.Reset(compressBound(static_cast<uLong>(pixels * 3)) + kFrameMinLength);
  encodeBuf_.Reset(kRecordBuffer);
  geometry_ = {h.version, h.bitsPerPixel, h.width, h.height};
  convert::LoadFrameDecoder();
  if (h.attributes & kAttrCameraMask) {
    camDecoder_ = std::make_unique<CXvidDecoder>();
    camPicture_.assign(kCameraPicture, 0);
    if (camDecoder_->Initialize()) {
      const struct {
        int w, h, bitrate;
      } sizes[3] = {{160, 120, 96000}, {240, 180, 192000}, {320, 240, 320000}};
      for (int i = 0; i < 3; ++i) {
        camEncoders_[i] =
            std::make_unique<CXvidEncoder>(sizes[i].w, sizes[i].h, 10.0, sizes[i].bitrate, 7999999, csp::kI420);
        if (!camEncoders_[i]->Initialize()) camEncoders_[i].reset();
      }
    } else {
      camDecoder_.reset();
    }
  }
  SplitRunFlag() = 1;
  return true;
}

bool Splitter::Next(Record& r) {
  RecordInfo info;
  if (!reader_ || !reader_->Next(info) || info.length > kRecordBuffer) return false;
  SplitProgress() = info.timeMs;
  if (info.tag == CURSOR && info.length != kCursorLength) return false;
  recLoaded_ = std::min<uint32_t>(info.length, kFrameMinLength);
  if (!reader_->ReadRecordBytes(0, rec_.data(), recLoaded_)) return false;
  r = {info.tag, info.length, info.timeMs, info.offset};
  return true;
}

bool Splitter::Whole(const Record& r) {
  if (recLoaded_ >= r.length) return true;
  if (!reader_->ReadRecordBytes(recLoaded_, rec_.data() + recLoaded_, r.length - recLoaded_)) {
    SplitRunFlag() = 0;
    return false;
  }
  recLoaded_ = r.length;
  return true;
}

void Splitter::Snap(int32_t begin, int32_t end, int32_t& b, int32_t& e) const {
  b = kNoKeyEntry;
  for (const zqIndex& x : src_.entries) {
    const int32_t t = static_cast<int32_t>(x.timeMs);
    if (t > end) break;
    if (t >= begin) {
      b = t;
      break;
    }
  }
  if (end >= static_cast<int32_t>(src_.header.durationMs)) {
    e = end;
    return;
  }
  e = -1;
  for (auto it = src_.entries.rbegin(); it != src_.entries.rend(); ++it) {
    const int32_t t = static_cast<int32_t>(it->timeMs);
    if (t < begin) break;
    if (t <= end) {
      e = t;
      break;
    }
  }
}

void Splitter::MeetIndex(int32_t t) {
  const zqIndex* e = FindIndexEntry(src_, t);
  if (!e) return;
  EditorTrace("meet Index on %d", t);
  flagByte_ = e->cameraFlags;
  // The header's picture bounds every section; a larger entry is not taken.
  if (e->width <= src_.header.width && e->height <= src_.header.height && e->width && e->height)
    geometry_ = {src_.header.version, e->bitsPerPixel, e->width, e->height};
}

bool Splitter::IsKeyBlock(const Record& r) const {
  ScreenBlock b;
  std::memcpy(&b, rec_.data() + kRecordHeadSize, sizeof b);
  if (b.flags & kBlockKeyFrame) return true;
  // Entries are in time order: only those of the block's time can match.
  auto it = std::lower_bound(src_.entries.begin(), src_.entries.end(), static_cast<uint32_t>(r.time),
                             [](const zqIndex& e, uint32_t t) { return e.timeMs < t; });
  for (; it != src_.entries.end() && it->timeMs == static_cast<uint32_t>(r.time); ++it)
    if (BlockMatchesIndexEntry(b, it->timeMs, *it)) return true;
  return false;
}

void Splitter::DecodeScreen(const Record& r, int32_t* repack) {
  ScreenBlock b;
  std::memcpy(&b, rec_.data() + kRecordHeadSize, sizeof b);
  if (!repack && MayWait(b) && waiting_.size() < kMaxWaitingBlocks) {
    const bool whole = b.left == 0 && b.top == 0 && b.right + 1 == geometry_.width && b.bottom + 1 == geometry_.height;
    waiting_.push_back({r.offset, r.length, r.time, geometry_, b, whole});
    return;
  }
  CatchUpPicture();
  if (!Whole(r)) {
    if (repack) *repack = 0;
    return;
  }
  DecodeBlock(rec_.data(), r.length, r.time, geometry_, repack);
}

bool Splitter::DecodeBlock(uint8_t* record, uint32_t length, int32_t time, const convert::PictureFormat& g,
                           int32_t* repack) {
  convert::FrameBuffers& pics = Pics();
  convert::BlockPicture& blk = pics.block;
  blk.timeMs = static_cast<uint32_t>(time);
  std::memcpy(&blk.block, record + kRecordHeadSize, sizeof blk.block);
  return convert::DecodeFrameBlock(g, pics.scratch, pics.current, blk, record + kFrameMinLength,
                                   length - kFrameMinLength, pics.yuv, repack);
}

void Splitter::CatchUpPicture() {
  if (waiting_.empty()) return;
  auto paste = [this](const std::vector<const WaitingBlock*>& blocks) {
    return paster_.Paste(fileno(job_.source.get()), blocks, Pics().current.pixels, Pics().current.capacity);
  };
  // waiting_[from..] but those `needed` says are moot.
  auto from = [this](size_t first, const std::vector<bool>* needed) {
    std::vector<const WaitingBlock*> blocks;
    for (size_t i = first; i < waiting_.size(); ++i)
      if (!needed || (*needed)[i - first]) blocks.push_back(&waiting_[i]);
    return blocks;
  };
  // A whole picture that decodes makes every block before it moot, if none
  // of those reached past its bytes (a larger geometry).
  std::vector<uint64_t> largestBefore(waiting_.size());
  uint64_t largest = 0;
  for (size_t i = 0; i < waiting_.size(); ++i) {
    largestBefore[i] = largest;
    largest = std::max<uint64_t>(largest, uint64_t{waiting_[i].geometry.width} * waiting_[i].geometry.height);
  }
  // The last whole picture and, behind it, the blocks that show: a block
  // whose every pixel a later block paints over is moot too.  Together, so
  // that the whole picture decodes beside the others.
  size_t last = waiting_.size();
  for (size_t i = waiting_.size(); i-- > 0 && last == waiting_.size();)
    if (waiting_[i].whole && largestBefore[i] <= uint64_t{waiting_[i].geometry.width} * waiting_[i].geometry.height)
      last = i;
  if (last < waiting_.size()) {
    const std::vector<bool> needed = NeededBlocks(waiting_, last + 1);
    std::vector<const WaitingBlock*> blocks = from(last + 1, &needed);
    blocks.insert(blocks.begin(), &waiting_[last]);
    if (paste(blocks)) {
      waiting_.clear();
      return;
    }
  }
  // A block that did not decode: the last whole picture that does decode,
  // and every block behind it in order.
  size_t start = 0;
  for (size_t i = waiting_.size(); i-- > 0;) {
    const WaitingBlock& w = waiting_[i];
    if (!w.whole || largestBefore[i] > uint64_t{w.geometry.width} * w.geometry.height) continue;
    if (paste({&w})) {
      start = i;
      break;
    }
  }
  // In order from there; a block that failed above fails again, pasting nothing.
  paste(from(start, nullptr));
  waiting_.clear();
}

void Splitter::DecodeCamera(const Record& r) {
  if (!camDecoder_ || !Whole(r)) return;
  const uint8_t* p = payload();
  int left = static_cast<int>(r.length - kRecordHeadSize);
  XvidDecodeStats st;
  do {
    const int used = camDecoder_->Decode(p, left, camPicture_.data(), camPicture_.size(), &st);
    if (st.type == kXvidTypeVol && (st.width != camWidth_ || st.height != camHeight_)) {
      EditorTrace("XDIM=%d YDIM=%d", st.width, st.height);
      camWidth_ = st.width;
      camHeight_ = st.height;
    }
    if (used <= 0) break;
    p += used;
    left -= used;
  } while (st.type <= 0 && left > 1);
}

void Splitter::AbsorbCursor(const Record& r) {
  std::memcpy(&lastCursorPos_, payload(), 4);
  if (r.tag != CURSOR_PIC) return;
  uint16_t number;
  std::memcpy(&number, payload() + 4, 2);
  if (number >= kCursorSlots) return;
  pictureNumber_ = number;
  if (r.length > kCursorPicRefLength && Whole(r)) {
    CursorSlot& s = cursors_[number];
    s.bytes.assign(rec_.data() + kCursorPicRefLength, rec_.data() + r.length);
    if (picturesPending_) s.pending = false;
  }
}

void Splitter::Absorb(const Record& r) {
  switch (r.tag) {
    case FRAME:
      if (IsKeyBlock(r)) MeetIndex(r.time);
      DecodeScreen(r, nullptr);
      break;
    case VIDEO:
      camKeySeen_ = true;
      DecodeCamera(r);
      break;
    case VIDEX:
      if (camKeySeen_) DecodeCamera(r);
      break;
    case CURSOR:
    case CURSOR_PIC:
      AbsorbCursor(r);
      break;
    default:
      break;
  }
}

void Splitter::WriteRecord(const Record& r, int32_t time, bool asRead) {
  const uint32_t t = static_cast<uint32_t>(time);
  std::memcpy(rec_.data() + 5, &t, 4);
  // A record as read that keeps its time is the source's bytes: those are
  // copied inside the kernel, a run of records at a time, without passing
  // through memory.  (A re-timed one is written from memory: copying those
  // inside the kernel and putting each new time in on the way costs more.)
  if (asRead && time == r.time && (pieceOpen_ || (pieceJoined_ && !merged_))) {
    if (sourceRunLength_ && sourceRunFrom_ + sourceRunLength_ != r.offset) FlushSourceRun();
    if (!sourceRunLength_) sourceRunFrom_ = r.offset;
    sourceRunLength_ += r.length;
    piecePos_ += r.length;
    if (pieceJoined_) joinedData_ += r.length;
    return;
  }
  if (asRead && !Whole(r)) return;
  Write(rec_.data(), r.length);
}

void Splitter::FlushSourceRun() {
  if (!sourceRunLength_) return;
  NewMediaFile& to = pieceOpen_ ? piece_ : joined_;
  to.CopyFrom(fileno(job_.source.get()), sourceRunFrom_, sourceRunLength_, {});
  sourceRunLength_ = 0;
}

void Splitter::AddEntry(int32_t time) {
  zqIndex e{};
  e.timeMs = static_cast<uint32_t>(time);
  const uint64_t pos = piecePos_;
  e.offset = static_cast<uint32_t>(pos);
  e.reserved0 = static_cast<uint8_t>(pos >> 32);
  e.reserved1 = static_cast<uint8_t>(pos >> 40);
  e.cameraFlags = flagByte_;
  e.bitsPerPixel = static_cast<uint8_t>(geometry_.bitsPerPixel);
  e.width = geometry_.width;
  e.height = geometry_.height;
  entries_.push_back(e);
  // Copies: the header's packed fields cannot be bound to references.
  header_.bitsPerPixel = std::max(uint16_t{header_.bitsPerPixel}, geometry_.bitsPerPixel);
  header_.width = std::max(uint16_t{header_.width}, geometry_.width);
  header_.height = std::max(uint16_t{header_.height}, geometry_.height);
}

CXvidEncoder* Splitter::CameraEncoderFor(uint8_t code) {
  code &= kIndexCameraMask;
  CXvidEncoder* e = code >= 4 ? camEncoders_[2].get() : code >= 2 ? camEncoders_[1].get()
                                                                                   : camEncoders_[0].get();
  // Only a picture of the encoder's own size is coded.
  if (!e || camWidth_ != e->width() || camHeight_ != e->height()) return nullptr;
  return e;
}

void Splitter::RebuildStart() {
  // Screen blocks of the opening record's time belong to the picture.
  const int32_t t = SplitProgress();
  Record r;
  while (Next(r)) {
    if (r.tag != FRAME || r.time != t) {
      PushBack(r);
      break;
    }
    DecodeScreen(r, nullptr);
  }
  if (Written()) CatchUpPicture();
  const int w = geometry_.width, h = geometry_.height;
  const size_t raw = static_cast<size_t>(w) * h * 3;
  size_t packed = keyBuf_.size() - kFrameMinLength;
  // A piece that is not written takes only the entry from it, not the packing.
  if (w > 0 && h > 0 &&
      (!Written() || PackLevel9(Pics().current.pixels, raw, keyBuf_.data() + kFrameMinLength,
                                keyBuf_.size() - kFrameMinLength, packed))) {
    RecordHead head{FRAME, static_cast<uint32_t>(packed + kFrameMinLength), 0};
    ScreenBlock b{24, kCombineReplace, ZQ_COMPRESS_ZLIB, kBlockKeyFrame | kBlockFromExport, 0, 0,
                  static_cast<uint16_t>(w - 1), static_cast<uint16_t>(h - 1)};
    std::memcpy(keyBuf_.data(), &head, sizeof head);
    std::memcpy(keyBuf_.data() + kRecordHeadSize, &b, sizeof b);
    const uint8_t flag = flagByte_;
    flagByte_ &= kIndexRecompressed;
    AddEntry(0);
    flagByte_ = flag;
    Write(keyBuf_.data(), head.length);
  }

  // The current cursor picture; a hidden cursor when none has been read.
  for (CursorSlot& s : cursors_) s.pending = true;
  uint8_t cur[kCursorPicFullLength]{};
  if (pictureNumber_ >= 0 && !cursors_[pictureNumber_].bytes.empty()) {
    const CursorSlot& s = cursors_[pictureNumber_];
    RecordHead head{CURSOR_PIC, static_cast<uint32_t>(kCursorPicRefLength + s.bytes.size()), 0};
    const uint16_t number = static_cast<uint16_t>(pictureNumber_);
    std::memcpy(cur, &head, sizeof head);
    std::memcpy(cur + 9, &lastCursorPos_, 4);
    std::memcpy(cur + 13, &number, 2);
    Write(cur, kCursorPicRefLength);
    Write(s.bytes.data(), s.bytes.size());
    cursors_[pictureNumber_].pending = false;
  } else {
    RecordHead head{CURSOR_PIC, kCursorPicFullLength, 0};
    CursorPicInfo hidden{0, 0, 0, kHiddenCursorWidth, 0, 0, 0};
    std::memcpy(&hidden, &lastCursorPos_, 4);
    std::memcpy(cur, &head, sizeof head);
    std::memcpy(cur + 9, &hidden, sizeof hidden);
    Write(cur, sizeof cur);
  }
  picturesPending_ = true;

  // A camera key picture from the last decoded one.
  if ((src_.header.attributes & kAttrCameraMask) && !entries_.empty()) {
    const zqIndex* last = nullptr;
    for (const zqIndex& e : src_.entries)
      if (static_cast<int32_t>(e.timeMs) <= begin_) last = &e;
    const uint8_t code = last ? (last->cameraFlags & kIndexCameraMask) : 0;
    CXvidEncoder* enc = code ? CameraEncoderFor(code) : nullptr;
    RecordHead head{};
    const int32_t len = enc ? advedit::genVideo(*enc, encodeBuf_.data() + kRecordHeadSize,
                                                encodeBuf_.size() - kRecordHeadSize, camPicture_.data(), true, &head)
                            : 0;
    if (len > 0) {
      head.timeMs = 0;
      std::memcpy(encodeBuf_.data(), &head, sizeof head);
      Write(encodeBuf_.data(), head.length);
      entries_.front().cameraFlags |= code;
      camReencode_ = true;
    }
  }
}

void Splitter::HandleCursorPic(Record& r) {
  uint16_t number;
  std::memcpy(&number, payload() + 4, 2);
  AbsorbCursor(r);
  const int32_t t = r.time - begin_;
  if (number < kCursorSlots && r.length == kCursorPicRefLength && picturesPending_ &&
      cursors_[number].pending && !cursors_[number].bytes.empty()) {
    CursorSlot& s = cursors_[number];
    RecordHead head{CURSOR_PIC, static_cast<uint32_t>(kCursorPicRefLength + s.bytes.size()),
                    static_cast<uint32_t>(t)};
    std::memcpy(rec_.data(), &head, sizeof head);
    Write(rec_.data(), kCursorPicRefLength);
    Write(s.bytes.data(), s.bytes.size());
    s.pending = false;
    return;
  }
  WriteRecord(r, t);
}

void Splitter::HandleFrame(Record& r) {
  ScreenBlock b;
  std::memcpy(&b, payload(), sizeof b);
  if (optimised_ == 2 && !(b.flags & kBlockFromExport)) optimised_ = 0;
  if (IsKeyBlock(r) && r.time != lastKeyTime_) {
    lastKeyTime_ = r.time;
    MeetIndex(r.time);
    AddEntry(r.time - begin_);
    picturesPending_ = false;
    keyGroupOpen_ = true;
  }
  const int32_t t = r.time - begin_;
  if (r.time >= freeBegin_ && r.time < freeEnd_) {
    WriteRecord(r, t);
    return;
  }
  const bool recode = b.compressionKind == ZQ_COMPRESS_XVID2 && !screenXvidKey_;
  int32_t repack = recode ? static_cast<int32_t>(kRepackCapacity) : 0;
  DecodeScreen(r, recode ? &repack : nullptr);
  if (b.compressionKind == ZQ_COMPRESS_XVID) {
    screenXvidKey_ = true;
    screenEncoder_.reset();
    if (!entries_.empty()) entries_.back().cameraFlags |= kIndexXvidKey | kIndexXvidScreen;
    WriteRecord(r, t);
    return;
  }
  if (b.compressionKind != ZQ_COMPRESS_XVID2) {
    WriteRecord(r, t);
    return;
  }
  if (!entries_.empty()) entries_.back().cameraFlags |= kIndexXvidScreen;
  if (!recode || repack <= 0) {
    WriteRecord(r, t);
    return;
  }
  // The block's references lie before the piece: code it anew from its
  // pixels, as the frame decoder left them (widened to a multiple of 4).
  const ScreenBlock& wide = Pics().block.block;
  const int w = BlockWidth(wide), h = BlockHeight(wide);
  if (!screenEncoder_) {
    screenEncoder_ = std::make_unique<CXvidEncoder>(w, h, 10.0, w * h * 96000 / 160 / 120, 79999999, csp::kBgr);
    if (!screenEncoder_->Initialize()) screenEncoder_.reset();
  }
  ScreenBlock out = wide;
  out.combineMode = kCombineReplace;
  out.bitsPerPixel = 24;
  bool key = false;
  int n = 0;
  // The encoder lives for one piece: nothing of an unwritten one is coded.
  if (Written() && screenEncoder_ && screenEncoder_->width() == w && screenEncoder_->height() == h)
    n = screenEncoder_->Encode(Pics().block.pixels, encodeBuf_.data(),
                               static_cast<int32_t>(encodeBuf_.size() - kFrameMinLength), false, &key);
  if (n > 0) {
    EditorTrace("regen xvid on %d zlen=%d", r.time, n);
    out.compressionKind = key ? ZQ_COMPRESS_XVID : ZQ_COMPRESS_XVID2;
    std::memcpy(rec_.data() + kFrameMinLength, encodeBuf_.data(), static_cast<size_t>(n));
  } else {
    // No encoder for it: the zlib packing of its pixels stands in.
    out.compressionKind = ZQ_COMPRESS_ZLIB;
    n = repack;
  }
  r.length = static_cast<uint32_t>(n) + kFrameMinLength;
  std::memcpy(rec_.data() + 1, &r.length, 4);
  std::memcpy(payload(), &out, sizeof out);
  WriteRecord(r, t, /*asRead=*/false);
}

void Splitter::HandleCamera(Record& r) {
  const int32_t t = r.time - begin_;
  if (r.time >= freeBegin_ && r.time < freeEnd_) {
    WriteRecord(r, t);
    return;
  }
  if (r.tag == VIDEO) {
    camReencode_ = false;
    camKeySeen_ = true;
  }
  if (!camKeySeen_) return;  // a picture without its key picture
  if (!camReencode_) WriteRecord(r, t);
  DecodeCamera(r);
  if (!camReencode_) return;
  EditorTrace("call genVideo on %d", r.time);
  CXvidEncoder* enc = CameraEncoderFor(flagByte_);
  RecordHead head{};
  if (!enc || advedit::genVideo(*enc, encodeBuf_.data() + kRecordHeadSize, encodeBuf_.size() - kRecordHeadSize,
                                camPicture_.data(), false, &head) <= 0)
    return;
  head.timeMs = static_cast<uint32_t>(t);
  std::memcpy(encodeBuf_.data(), &head, sizeof head);
  Write(encodeBuf_.data(), head.length);
}

bool Splitter::CopyRecord() {
  Record r;
  if (!Next(r)) {
    SplitRunFlag() = 0;
    return false;
  }
  const bool cursor = r.tag == CURSOR || r.tag == CURSOR_PIC;
  if (r.time != lastKeyTime_ || r.tag == CURSOR) keyGroupOpen_ = false;
  if ((cursor ? r.time > end_ : r.time >= end_) || (!SplitRunFlag() && !keyGroupOpen_)) {
    PushBack(r);
    return false;
  }
  if (r.tag == CURSOR_PIC) keyGroupOpen_ = false;
  if (r.time < begin_) {
    Absorb(r);
    return true;
  }
  const int32_t t = r.time - begin_;
  switch (r.tag) {
    case CURSOR:
      AbsorbCursor(r);
      WriteRecord(r, t);
      break;
    case CURSOR_PIC:
      HandleCursorPic(r);
      break;
    case CMD:
      WriteRecord(r, t);
      break;
    case AUDIO:
      duration_ += kAudioRecordMs;
      WriteRecord(r, t);
      break;
    case FRAME:
      HandleFrame(r);
      break;
    case VIDEO:
    case VIDEX:
      HandleCamera(r);
      break;
    default:
      if (r.time >= freeBegin_ && r.time < freeEnd_) WriteRecord(r, t);
      break;
  }
  return true;
}

void Splitter::FinishPiece() {
  FlushSourceRun();
  // The delimiter and the entries behind it are a piece file's own.
  const bool joined = pieceJoined_;
  pieceJoined_ = false;
  Write(kEofDelimiter, kEofDelimiterSize);
  header_.endOfData = piecePos_;
  EditorTrace("CEditor::DoSplit zqSize=%d", static_cast<int32_t>(header_.endOfData));
  const int32_t count = static_cast<int32_t>(entries_.size());
  if (const IndexTail tail = OverflowBytes(entries_); tail.size) {
    EditorTrace("CEditor::DoSplit zlen=%d", count - kHeaderIndexEntries);
    Write(tail.data, tail.size);
  }
  uint16_t attr = static_cast<uint16_t>(src_.header.attributes & kAttrKeptBySplit);
  if (optimised_) attr |= kAttrRecompressed;
  for (const zqIndex& e : entries_) attr |= e.cameraFlags & kIndexBitsInAttributes;
  header_.attributes = attr;
  header_.optimizeLevel = optimised_ ? 9 : 0;
  const CameraParams cam = CameraParamsForCode(attr & kAttrCameraMask);
  header_.codec.cameraKbps = cam.kbps;
  header_.codec.cameraWidth = cam.width;
  header_.codec.cameraHeight = cam.height;
  header_.durationMs = duration_;
  header_.lockWord = LockWordFor(src_.header, duration_);
  header_.extendCount = 0;
  header_.extendSize = 0;
  PlaceIndex(header_, entries_);
  if (joined) JoinFinishedPiece();
  if (!pieceOpen_) return;
  pieceOpen_ = false;
  if (!piece_.WriteAt(0, &header_, sizeof header_) || !piece_.Commit()) {
    // A piece that did not reach the disk ends the split: no later piece
    // could be joined to the earlier ones.
    EditorTrace("CEditor::DoSplit write error");
    SplitRunFlag() = 0;
  }
}

void Splitter::Piece(const SplitCommand& cmd) {
  EditorTrace("DoSplit::begin=%d end=%d name=%s", cmd.begin, cmd.end, cmd.name.c_str());
  const std::string path = PiecePath(job_.commandFolder, cmd.name);
  if (path.empty()) EditorTrace("DoSplit: piece %s refused (not beside the command file)", cmd.name.c_str());
  if (joined_.is_open()) {
    // Only the listed pieces are written, all into the joined file.
    pieceOpen_ = false;
    pieceJoined_ = !path.empty() && std::find(job_.joinPieces.begin(), job_.joinPieces.end(), path) != job_.joinPieces.end();
    recordLeft_ = 0;
  } else {
    pieceOpen_ = !path.empty() && piece_.Create(path);
  }
  piecePos_ = 0;
  begin_ = static_cast<int32_t>((int64_t{cmd.begin} + 63) / 64 * 64);
  end_ = cmd.end;
  Snap(begin_, end_, freeBegin_, freeEnd_);
  EditorTrace("name=%s TS (%d, %d) => (%d, %d)", cmd.name.c_str(), begin_, end_, freeBegin_, freeEnd_);

  // The source's header without its picture, times, extent and index.
  header_ = src_.header;
  header_.bitsPerPixel = header_.width = header_.height = 0;
  header_.durationMs = 0;
  header_.endOfData = 0;
  PlaceIndex(header_, nullptr, 0);
  entries_.clear();
  if (pieceOpen_) Write(&header_, sizeof header_);
  else piecePos_ = sizeof header_;
  optimised_ = src_.header.optimizeLevel >= 9 ? 1 : 2;
  duration_ = 0;
  camReencode_ = false;
  picturesPending_ = false;

  // Records before the begin (a gap in the list) only bring the state up.
  Record r;
  while (SplitRunFlag() && Next(r)) {
    if (r.time >= begin_) {
      PushBack(r);
      break;
    }
    Absorb(r);
  }
  if (begin_ != 0 && begin_ != freeBegin_) RebuildStart();
  screenXvidKey_ = false;
  screenEncoder_.reset();
  keyGroupOpen_ = false;
  while ((SplitRunFlag() || keyGroupOpen_) && SplitProgress() < end_)
    if (!CopyRecord()) break;
  FinishPiece();
  std::this_thread::yield();
}

void Splitter::JoinRecords(const uint8_t* data, size_t n) {
  joinedData_ += n;
  if (!merged_) {
    // The first piece's records go in as they are.
    joined_.Write(data, n);
    return;
  }
  while (n > 0) {
    if (recordLeft_ == 0) {
      RecordHead head;
      if (n < sizeof head) {
        joinBroken_ = true;
        return;
      }
      std::memcpy(&head, data, sizeof head);
      head.timeMs += merged_->header.durationMs;
      if (head.length < sizeof head) {
        joinBroken_ = true;
        return;
      }
      joined_.Write(&head, sizeof head);
      recordLeft_ = head.length - sizeof head;
      data += sizeof head;
      n -= sizeof head;
      continue;
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, recordLeft_));
    joined_.Write(data, take);
    recordLeft_ -= take;
    data += take;
    n -= take;
  }
}

void Splitter::JoinFinishedPiece() {
  HeaderAndIndex piece;
  piece.header = header_;
  piece.entries = entries_;
  if (recordLeft_ != 0) joinBroken_ = true;
  ++piecesJoined_;
  if (!merged_) {
    merged_ = std::move(piece);
    return;
  }
  HeaderAndIndex m = MergeMediaHeaders(*merged_, piece, DataBytes(merged_->header));
  m.SyncHeaderIndex();
  m.header.endOfData = kHeaderSize + joinedData_ + kEofDelimiterSize;
  merged_ = std::move(m);
}

bool Splitter::FinishJoin() {
  // Every listed piece, whole: a split that ended early (cancelled, or the
  // source ended before a line) joins nothing.
  if (!merged_ || joinBroken_ || piecesJoined_ != job_.joinPieces.size()) return false;
  HeaderAndIndex& m = *merged_;
  if (!joined_.Write(kEofDelimiter, kEofDelimiterSize)) return false;
  if (const IndexTail tail = OverflowBytes(m.entries); tail.size && !joined_.Write(tail.data, tail.size)) return false;
  EditorTrace("CEditor::SplitJoin zqSize=%d count=%d", static_cast<int32_t>(m.header.endOfData), m.count());
  // The join is the save's new media: the save syncs it whole before it
  // takes the project's place, and checks it meanwhile.
  return joined_.WriteAt(0, &m.header, sizeof m.header) && joined_.Commit(NewMediaFile::Sync::ByCaller);
}

void Splitter::Run() {
  if (!Setup()) return;
  if (!job_.joinTarget.empty()) {
    if (!joined_.Create(job_.joinTarget)) return;
    // The header's place; it is written last.
    const ZQ_Header blank{};
    joined_.Write(&blank, sizeof blank);
  }
  SplitCommand cmd;
  while (SplitRunFlag() && ReadSplitCommand(job_.commands.get(), cmd)) Piece(cmd);
  if (joined_.is_open() && !FinishJoin()) {
    EditorTrace("CEditor::SplitJoin failed");
    joined_.Abandon();
  }
}

}  // namespace

void DoSplit(SplitJob& job) {
  try {
    Splitter(job).Run();
  } catch (const std::exception& e) {
    EditorTrace("CEditor::DoSplit %s", e.what());
  } catch (...) {
  }
  job.source = zq::StdFile();
  job.commands = zq::StdFile();
  plat::PostMessage(job.hwnd, kSplitFinishedMessage, 0, 0);
  SplitProgress() = -1;
  EditorTrace("~DoSplit");
}

}  // namespace editctl
