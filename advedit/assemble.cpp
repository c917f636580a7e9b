#include "advedit/assemble.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "advedit/adv_save.h"
#include "advedit/adv_trace.h"
#include "advedit/block_codec.h"
#include "advedit/camera_fixup.h"
#include "advedit/picture_file.h"
#include "core/format/header_index.h"
#include "core/format/media_format.h"
#include "core/format/record_reader.h"
#include "plat/base/job_family.h"

namespace advedit {
namespace {

constexpr uint32_t kMaxRecord = 0x2000000;
constexpr uint64_t kPeriodicKeyBytes = 0x300000;

struct Source {
  zq::StdFile f;
  AudioTrackHeader header{};
  uint64_t size = 0;
};

class Assembler {
 public:
  Assembler(const std::vector<std::string>& pictures, const std::vector<PictureItem>& items,
            const std::vector<AssembleSegment>& segments, std::atomic<int32_t>& percent)
      : pictures_(pictures), items_(items), segments_(segments), percent_(percent) {}

  bool Run(const std::string& output, const std::vector<std::string>& sources) {
    if (items_.empty() || segments_.empty() || items_[0].width <= 0 || items_[0].height <= 0 ||
        items_[0].width > BlockCodec::kMaxSide || items_[0].height > BlockCodec::kMaxSide)
      return false;
    sw_ = items_[0].width;
    sh_ = items_[0].height;
    int32_t camW = 0, camH = 0;
    for (const std::string& p : sources) {
      Source s;
      s.f = zq::StdFile(p.c_str(), "rb");
      if (!s.f || !zq::ReadExact(s.f.get(), &s.header, sizeof s.header)) return false;
      const int64_t size = zq::FileSize(s.f.get());
      if (size < 0) return false;
      s.size = static_cast<uint64_t>(size);
      camW = std::max<int32_t>(camW, s.header.pictureWidth);
      camH = std::max<int32_t>(camH, s.header.pictureHeight);
      sources_.push_back(std::move(s));
    }
    for (const AssembleSegment& g : segments_)
      if (g.source < 0 || static_cast<size_t>(g.source) >= sources_.size() || g.length < 0) return false;
    duration_ = static_cast<uint32_t>(std::max(0, segments_.back().pos + segments_.back().length));

    ZQ_Header& h = header_;
    h.version = zq::kVersion;
    h.bitsPerPixel = 24;
    h.width = static_cast<uint16_t>(sw_);
    h.height = static_cast<uint16_t>(sh_);
    h.durationMs = duration_;
    h.lockWord = zq::UnlockedWord(duration_);
    h.attributes = CameraCodeOfSize(camW, camH);
    std::memcpy(h.codec.audioCodec, "OGG", 4);
    h.codec.audioKbps = 32;
    h.codec.sampleRate = 32000;
    h.codec.channels = 1;
    h.codec.msPerAudioRecord = 64;
    h.codec.pcmBytesPerAudioRecord = 4096;
    std::memcpy(h.codec.cameraCodec, "xvid", 4);
    h.codec.cameraKbps = 96;
    h.codec.cameraWidth = static_cast<uint16_t>(camW && camH ? camW : 0);
    h.codec.cameraHeight = static_cast<uint16_t>(camW && camH ? camH : 0);
    h.codec.cameraFps = 15;

    const std::string temp = output + ".part";
    zq::StdFile out(temp.c_str(), "wb");
    if (!out) return false;
    out_ = out.get();
    std::vector<uint8_t> zeros(sizeof(ZQ_Header), 0);
    bool ok = Write(zeros.data(), zeros.size());
    if (ok && h.codec.cameraWidth > 0 && !camera_.Open(camW, camH)) {
      LogMessage("bvExportZQ: the camera coders cannot be set up");
      ok = false;
    }
    ok = ok && codec_.OpenBlockCodec(h) && codec_.SetBlockCodecFrame(24, sw_, sh_);
    canvas_.assign(static_cast<size_t>(sw_) * sh_ * 3, 0);
    for (size_t i = 0; ok && i < segments_.size(); ++i) ok = Segment(segments_[i]);
    ok = ok && Finish();
    ok = out.Close() && ok;
    codec_.CloseBlockCodec();
    if (!ok || std::rename(temp.c_str(), output.c_str()) != 0) {
      std::remove(temp.c_str());
      return false;
    }
    return true;
  }

 private:
  bool Write(const void* p, size_t n) {
    if (!zq::WriteExact(out_, p, n)) return false;
    pos_ += n;
    return true;
  }

  // Paints an item into the canvas and codes the painted area; false when
  // its picture cannot be read.  Items wholly off the screen paint nothing.
  bool Paint(const PictureItem& it, bool* painted, ScreenBlock* area) {
    *painted = false;
    if (it.picture < 0 || static_cast<size_t>(it.picture) >= pictures_.size()) return false;
    const int32_t x0 = std::max(0, -it.x), y0 = std::max(0, -it.y);
    const int64_t cw = std::min<int64_t>(it.width, int64_t{sw_} - it.x) - x0;
    const int64_t ch = std::min<int64_t>(it.height, int64_t{sh_} - it.y) - y0;
    if (cw <= 0 || ch <= 0) return true;
    std::vector<uint8_t> rgb;
    if (!ReadPictureRgb(pictures_[it.picture], x0, y0, static_cast<int32_t>(cw), static_cast<int32_t>(ch), rgb)) {
      LogMessage("bvExportZQ: picture %d not readable", it.picture);
      return false;
    }
    const int32_t left = std::max(it.x, 0), topDown = std::max(it.y, 0);
    // Canvas rows are bottom-up: picture row i (top first) lands on screen row
    // topDown + i.
    for (int32_t i = 0; i < ch; ++i) {
      uint8_t* dst = canvas_.data() + (static_cast<size_t>(sh_ - 1 - (topDown + i)) * sw_ + left) * 3;
      const uint8_t* src = rgb.data() + static_cast<size_t>(i) * cw * 3;
      for (int32_t j = 0; j < cw; ++j) {
        dst[3 * j] = src[3 * j + 2];
        dst[3 * j + 1] = src[3 * j + 1];
        dst[3 * j + 2] = src[3 * j];
      }
    }
    *area = ScreenBlock{24, 0, 0, 0, static_cast<uint16_t>(left), static_cast<uint16_t>(sh_ - topDown - ch),
                        static_cast<uint16_t>(left + cw - 1), static_cast<uint16_t>(sh_ - 1 - topDown)};
    *painted = true;
    return true;
  }

  // Codes an area of the canvas as one FRAME record; with key, the record
  // gets an index entry and the hidden cursor.
  bool WriteArea(uint32_t time, const ScreenBlock& area, bool key) {
    const int32_t w = zq::BlockWidth(area), hgt = zq::BlockHeight(area);
    block_.resize(static_cast<size_t>(w) * hgt * 3);
    for (int32_t r = 0; r < hgt; ++r)
      std::memcpy(block_.data() + static_cast<size_t>(r) * w * 3,
                  canvas_.data() + (static_cast<size_t>(area.top + r) * sw_ + area.left) * 3, static_cast<size_t>(w) * 3);
    CodecBlock in;
    in.time = time;
    in.head = area;
    in.head.flags = key ? zq::kBlockKeyFrame : 0;
    in.data = block_.data();
    if (codec_.EncodeRawBlock(in, block_.size()) != 1) return false;
    const uint64_t at = pos_;
    ScreenBlock head = codec_.blocks()[0].head;
    head.flags = in.head.flags;
    const uint32_t n = codec_.lengths()[0];
    RecordHead rh{FRAME, n + zq::kFrameMinLength, time};
    if (!Write(&rh, sizeof rh) || !Write(&head, sizeof head) || !Write(codec_.blocks()[0].data, n)) return false;
    if (!key) return true;
    if (at > UINT32_MAX) return false;
    index_.push_back(zqIndex{time, static_cast<uint32_t>(at), 0, 0, cameraCode_, 24, static_cast<uint16_t>(sw_),
                             static_cast<uint16_t>(sh_), 0, 0});
    uint8_t cursor[23] = {};
    RecordHead ch{CURSOR_PIC, 23, time};
    std::memcpy(cursor, &ch, sizeof ch);
    const uint16_t hidden = zq::kHiddenCursorWidth;
    std::memcpy(cursor + 9 + 6, &hidden, 2);
    if (!Write(cursor, sizeof cursor)) return false;
    lastKeyPos_ = pos_;
    camera_.KeyFrame();
    return true;
  }

  bool CanvasKey(uint32_t time) {
    const ScreenBlock whole{24, 0, 0, 0, 0, 0, static_cast<uint16_t>(sw_ - 1), static_cast<uint16_t>(sh_ - 1)};
    return WriteArea(time, whole, true);
  }

  // Paints every item due by time y (items in time order).
  bool PaintDue(int64_t y) {
    while (next_ < items_.size() && items_[next_].time <= y) {
      const PictureItem& it = items_[next_++];
      bool painted = false;
      ScreenBlock area{};
      if (!Paint(it, &painted, &area)) return false;
      if (!painted) continue;
      const bool whole = zq::BlockWidth(area) == sw_ && zq::BlockHeight(area) == sh_;
      // A key item becomes a key frame of the whole canvas: an index entry
      // names a frame of the screen's size, and a seek to it shows all.
      if (it.key != 0 || whole) {
        if (!CanvasKey(static_cast<uint32_t>(it.time))) return false;
      } else if (!WriteArea(static_cast<uint32_t>(it.time), area, false)) {
        return false;
      }
    }
    return true;
  }

  // The next record whole; false at the delimiter, the end, a damaged or an
  // oversized record.
  static bool ReadRecord(zq::RecordReader& records, std::vector<uint8_t>& rec) {
    zq::RecordInfo info;
    if (!records.Next(info) || info.length > kMaxRecord) return false;
    rec.resize(info.length);
    return records.ReadRecord(rec.data());
  }

  bool Segment(const AssembleSegment& g) {
    Source& s = sources_[g.source];
    cameraCode_ = CameraCodeOfSize(s.header.pictureWidth, s.header.pictureHeight);
    camera_.NewSegment();
    zq::RecordReader records(s.f.get(), sizeof(AudioTrackHeader), s.size);
    records.PassUnknownTags();
    std::vector<uint8_t> rec, key;
    // The first record at or after the segment's start; the camera pictures
    // on the way are decoded, so that the segment's camera stream can start
    // from the picture shown at that moment.
    while (ReadRecord(records, rec)) {
      uint32_t t;
      std::memcpy(&t, rec.data() + 5, 4);
      if (static_cast<int64_t>(t) >= g.srcPos) {
        records.Seek(records.position() - rec.size());  // the segment starts with it
        break;
      }
      if (rec[0] == VIDEO || rec[0] == VIDEX) camera_.Pass(rec);
    }
    while (next_ < items_.size() && items_[next_].time < g.pos) {
      // Items before the segment: painted into the canvas for its key frame.
      bool painted = false;
      ScreenBlock area{};
      if (!Paint(items_[next_++], &painted, &area)) return false;
    }
    if (next_ < items_.size() && items_[next_].time == g.pos) {
      bool painted = false;
      ScreenBlock area{};
      if (!Paint(items_[next_++], &painted, &area)) return false;
    }
    if (!CanvasKey(static_cast<uint32_t>(g.pos))) return false;
    int64_t prevY = -1;
    const int64_t end = int64_t{g.srcPos} + g.length;
    while (ReadRecord(records, rec)) {
      uint32_t t;
      std::memcpy(&t, rec.data() + 5, 4);
      if (static_cast<int64_t>(t) >= end) break;
      const int64_t y = int64_t{g.pos} + t - g.srcPos;
      if (duration_ > 0 && prevY >= 0) percent_.store(static_cast<int32_t>(std::min<int64_t>(prevY * 100 / duration_, 99)));
      const bool itemNow = next_ < items_.size() && items_[next_].time <= y;
      if (pos_ - lastKeyPos_ > kPeriodicKeyBytes && !itemNow && y != prevY && y % 64 == 0 &&
          !CanvasKey(static_cast<uint32_t>(y)))
        return false;
      if (y != g.pos && !PaintDue(y)) return false;
      prevY = y;
      const uint32_t yt = static_cast<uint32_t>(y);
      const uint8_t tag = rec[0];
      if (tag == AUDIO) {
        // A seek to the key frame shows the camera picture of that moment.
        if (camera_.KeyBeforeAudio(yt, key) && !Write(key.data(), key.size())) return false;
        std::memcpy(rec.data() + 5, &yt, 4);
        if (!Write(rec.data(), rec.size())) return false;
      } else if (tag == VIDEO || tag == VIDEX) {
        if (!camera_.ready()) {
          std::memcpy(rec.data() + 5, &yt, 4);
        } else if (camera_.Camera(rec, yt) == CameraFixup::Result::Drop) {
          continue;
        }
        if (!Write(rec.data(), rec.size())) return false;
      }
      // Screen, cursor and command records of a track are not carried over.
    }
    return true;
  }

  bool Finish() {
    if (!Write(zq::kEofDelimiter, zq::kEofDelimiterSize)) return false;
    header_.endOfData = pos_;
    zq::HeaderAndIndex hi;
    hi.header = header_;
    hi.entries = index_;
    zq::PlaceIndex(hi.header, index_);
    const zq::IndexTail tail = zq::OverflowBytes(index_);
    if (tail.size && !Write(tail.data, tail.size)) return false;
    return zq::SeekTo(out_, 0) && zq::WriteExact(out_, &hi.header, sizeof hi.header);
  }

  const std::vector<std::string>& pictures_;
  const std::vector<PictureItem>& items_;
  const std::vector<AssembleSegment>& segments_;
  std::atomic<int32_t>& percent_;
  std::vector<Source> sources_;
  ZQ_Header header_{};
  BlockCodec codec_;
  FILE* out_ = nullptr;
  uint64_t pos_ = 0, lastKeyPos_ = 0;
  int32_t sw_ = 0, sh_ = 0;
  uint32_t duration_ = 0;
  uint8_t cameraCode_ = 0;
  CameraFixup camera_;
  size_t next_ = 0;
  std::vector<uint8_t> canvas_, block_;
  std::vector<zqIndex> index_;
};

// The family goes before the percentage its job writes: a job still running
// at exit ends first.
struct AssembleState {
  std::atomic<int32_t> percent{-1};
  plat::JobFamily family{"bv export"};
};
AssembleState& State() {
  static AssembleState s;
  return s;
}
std::atomic<int32_t>& g_percent = State().percent;
plat::JobFamily& g_assembles = State().family;

}  // namespace

uint8_t CameraCodeOfSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  if (width <= 160 && height <= 120) return zq::kCamera160;
  if (width <= 240 && height <= 180) return zq::kCamera240;
  return zq::kCamera320;
}

bool RunAssemble(const std::string& output, const std::vector<std::string>& pictures,
                 const std::vector<std::string>& sources, const std::vector<PictureItem>& items,
                 const std::vector<AssembleSegment>& segments, std::atomic<int32_t>& percent) {
  Assembler a(pictures, items, segments, percent);
  bool ok = false;
  try {
    ok = a.Run(output, sources);
  } catch (const std::exception& e) {
    LogMessage("bvExportZQ: %s", e.what());
  }
  return ok;
}

}  // namespace advedit

using namespace advedit;

extern "C" {

int32_t bvExportZQ(const char* output, const char* pictures, int32_t nPictures, const char* sources,
                   int32_t nSources, const PictureItem* items, int32_t nItems, const AssembleSegment* segments,
                   int32_t nSegments) {
  std::vector<std::string> pics, srcs;
  const size_t no = output ? strnlen(output, kMaxPath + 1) : kMaxPath + 1;
  if (no == 0 || no > kMaxPath || !SplitSourceList(pictures, nPictures, pics) ||
      !SplitSourceList(sources, nSources, srcs) || !items || nItems <= 0 || !segments || nSegments <= 0 ||
      nItems > 1000000 || nSegments > 1000000) {
    if (!g_assembles.Running()) g_percent.store(-1);
    return 0;
  }
  std::string out(output, no);
  std::vector<PictureItem> it(items, items + nItems);
  std::vector<AssembleSegment> sg(segments, segments + nSegments);
  const bool started = g_assembles.Start(
      [] { g_percent.store(0); },
      [out = std::move(out), pics = std::move(pics), srcs = std::move(srcs), it = std::move(it),
       sg = std::move(sg)] {
        const bool ok = RunAssemble(out, pics, srcs, it, sg, g_percent);
        g_assembles.Finish([ok] { g_percent.store(ok ? 100 : -1); });
      },
      [] { g_percent.store(-1); });
  return started ? 1 : 0;
}

int32_t bvGetExportPercent() { return g_percent.load(); }

}  // extern "C"
