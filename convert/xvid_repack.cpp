// Xvid re-packing: segment by segment, runs of JPEG and JPEG XR blocks that
// keep covering one rectangle are replaced by Xvid blocks of the run's area;
// every other record is copied, cursor times raised to the sound's.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/media_rewrite.h"
#include "convert/optimize_exports.h"
#include "convert/xvid_repack_exports.h"
#include "convert/xvid_runs.h"
#include "core/core_guard.h"
#include "core/devices/capture_formats.h"
#include "core/devices/xvid_encoder.h"
#include "core/format/record_reader.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"

namespace convert {
namespace {

constexpr size_t kRecordBuffer = 10u * 1024 * 1024;
constexpr uint32_t kMaxRecord = kRecordBuffer + zq::kFrameMinLength;
// The largest picture side a media file may have.
constexpr int32_t kMaxSide = 8192;

plat::JobFamily gJob{"zqxvidrepack"};
plat::JobPosition gTime{gJob, "zqxvidrepack", kJobEnded, kJobFailed};

class XvidRepacker {
 public:
  XvidRepacker(zq::StdFile source, std::unique_ptr<MediaRewrite> target)
      : src_(std::move(source)), out_(std::move(target)) {}
  int32_t Run();

 private:
  enum class End { Done, Stopped, Damaged };
  End CopySegment(uint64_t begin, uint64_t end);
  // The segment's candidates in time order.
  void Scan(const zqIndex& e, const zqIndex& next, uint64_t begin, uint64_t end);
  End Repack(zqIndex& e, uint64_t begin, uint64_t end, bool last);
  // The FRAME record in rec_: the picture takes its block; written as it is
  // or as an Xvid block of its run's area.
  bool Frame(zqIndex& e, uint32_t t);
  const RepackCandidate* FindCandidate(uint32_t t, const ScreenBlock& b);
  bool Running() const { return gJob.run.load() != 0; }
  void Position(int64_t t) { gTime = static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX)); }

  zq::StdFile src_;
  std::unique_ptr<MediaRewrite> out_;
  std::unique_ptr<zq::FileReader> in_;
  uint16_t version_ = 0;
  FrameDecoder decoder_;
  std::unique_ptr<FrameBuffers> pics_;
  std::vector<RepackCandidate> candidates_;
  size_t scanFrom_ = 0;
  const RepackCandidate* group_ = nullptr;  // the run being coded
  ScreenBlock area_{};
  bool runStart_ = false;
  std::unique_ptr<CXvidEncoder> encoder_;
  std::vector<uint8_t> rec_, areaPixels_, coded_;
  int32_t lastAudio_ = 0;
  bool delimiter_ = false;
  bool anyXvid_ = false;
};

XvidRepacker::End XvidRepacker::CopySegment(uint64_t begin, uint64_t end) {
  in_->Seek(begin);
  if (!out_->Copy(*in_, end - begin, [this] { return Running(); })) return End::Damaged;
  return Running() ? End::Done : End::Stopped;
}

void XvidRepacker::Scan(const zqIndex& e, const zqIndex& next, uint64_t begin, uint64_t end) {
  candidates_.clear();
  zq::RecordReader records(src_.get(), begin, end);
  zq::RecordInfo r;
  while (records.Next(r)) {
    if (r.tag == CURSOR && int64_t{r.timeMs} >= int64_t{next.timeMs}) break;
    if (r.tag == FRAME) {
      ScreenBlock b;
      if (!records.ReadPayload(&b, sizeof b)) break;
      const uint32_t t = static_cast<uint32_t>(r.timeMs);
      if (int64_t{r.timeMs} > int64_t{next.timeMs} || zq::BlockMatchesIndexEntry(b, t, next)) break;
      if (IsRunCandidate(b, e.width, e.height)) {
        RepackCandidate c;
        c.time = t;
        c.recordedLeft = c.left = b.left;
        c.recordedTop = c.top = b.top;
        c.right = b.right;
        c.bottom = b.bottom;
        DebugLog("Add frame ts=%06d left=%d top=%d right=%d bottom=%d z=%d", r.timeMs, b.left, b.top, b.right,
                 b.bottom, b.compressionKind);
        candidates_.push_back(c);
      }
    }
  }
}

const RepackCandidate* XvidRepacker::FindCandidate(uint32_t t, const ScreenBlock& b) {
  while (scanFrom_ < candidates_.size() && candidates_[scanFrom_].time < t) ++scanFrom_;
  for (size_t i = scanFrom_; i < candidates_.size() && candidates_[i].time == t; ++i)
    if (candidates_[i].recordedLeft == b.left && candidates_[i].recordedTop == b.top) return &candidates_[i];
  return nullptr;
}

bool XvidRepacker::Frame(zqIndex& e, uint32_t t) {
  ScreenBlock b;
  std::memcpy(&b, rec_.data() + zq::kRecordHeadSize, sizeof b);
  const uint8_t* payload = rec_.data() + zq::kFrameMinLength;
  const size_t payloadBytes = rec_.size() - zq::kFrameMinLength;
  const PictureFormat fmt{version_, e.bitsPerPixel, e.width, e.height};
  pics_->block.timeMs = t;
  pics_->block.block = b;
  const bool decoded = decoder_.ApplyFrameBlock(fmt, fmt, pics_->scratch, pics_->current, pics_->block, payload,
                                                payloadBytes, pics_->yuv);
  if (b.compressionKind == ZQ_COMPRESS_JPEG || b.compressionKind == ZQ_COMPRESS_JPEGXR) {
    // Their pixels decode to 24 bits whatever the screen's depth was.
    b.bitsPerPixel = 24;
    std::memcpy(rec_.data() + zq::kRecordHeadSize, &b, sizeof b);
  }
  auto unchanged = [&] { return out_->Write(rec_.data(), rec_.size()); };
  if (b.flags & zq::kBlockKeyFrame) return unchanged();
  const RepackCandidate* c = FindCandidate(t, b);
  if (!c) return unchanged();
  if (!group_ || c->group != group_->group) {
    group_ = nullptr;
    if (c->run < kRunJoinLength) return unchanged();
    if (!AlignRunArea(*c, e.width, e.height, area_)) return unchanged();
    group_ = c;
    runStart_ = true;
    const int32_t w = zq::BlockWidth(area_), h = zq::BlockHeight(area_);
    if (!encoder_ || encoder_->width() != w || encoder_->height() != h) {
      encoder_ = std::make_unique<CXvidEncoder>(w, h, 10.0, w * h * 500, 79999999, csp::kBgr);
      if (!encoder_->Initialize()) encoder_.reset();
      DebugLog("hXvid=%p Area(L%d T%d R%d B%d)", static_cast<void*>(encoder_.get()), area_.left, area_.top,
               area_.right, area_.bottom);
    }
  }
  // A block that did not decode leaves a picture the run cannot show.
  if (!encoder_ || !decoded) return unchanged();
  const int32_t w = zq::BlockWidth(area_), h = zq::BlockHeight(area_);
  const size_t row = static_cast<size_t>(w) * 3;
  areaPixels_.resize(row * h);
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(areaPixels_.data() + row * r,
                pics_->current.pixels + (static_cast<size_t>(area_.top + r) * e.width + area_.left) * 3, row);
  coded_.resize(row * h + 65536);
  bool key = false;
  // Each run starts with a key picture, so that it decodes from its
  // segment's key frame on (an encoder kept from an earlier run of the same
  // size would otherwise go on from that run's last picture).
  const int n = encoder_->Encode(areaPixels_.data(), coded_.data(), static_cast<int32_t>(coded_.size()), runStart_,
                                 &key);
  if (n <= 0) return unchanged();
  runStart_ = false;
  ScreenBlock x = area_;
  x.bitsPerPixel = 24;
  x.combineMode = zq::kCombineReplace;
  x.compressionKind = key ? ZQ_COMPRESS_XVID : ZQ_COMPRESS_XVID2;
  x.flags = b.flags;
  const RecordHead head{FRAME, static_cast<uint32_t>(n) + zq::kFrameMinLength, t};
  e.cameraFlags |= kIndexXvidBlocks;
  anyXvid_ = true;
  return out_->Write(&head, sizeof head) && out_->Write(&x, sizeof x) && out_->Write(coded_.data(), n);
}

XvidRepacker::End XvidRepacker::Repack(zqIndex& e, uint64_t begin, uint64_t end, bool last) {
  group_ = nullptr;  // runs never cross a key frame
  scanFrom_ = 0;
  zq::RecordReader records(src_.get(), begin, end);
  zq::RecordInfo r;
  for (;;) {
    if (!Running()) return End::Stopped;
    if (!records.Next(r)) {
      if (records.end() == zq::RecordReader::End::Delimiter) {
        // Records end only where the header says they do.
        if (!last) return End::Damaged;
        delimiter_ = true;
        return out_->Write(zq::kEofDelimiter, zq::kEofDelimiterSize) ? End::Done : End::Damaged;
      }
      // The segment's records fill it exactly, or it is damaged.
      return records.end() == zq::RecordReader::End::Limit && records.position() == end ? End::Done
                                                                                        : End::Damaged;
    }
    if (r.length > kMaxRecord) return End::Damaged;
    rec_.resize(r.length);
    if (!records.ReadRecord(rec_.data())) return End::Damaged;
    int32_t t = r.timeMs;
    if (r.tag == CURSOR && t < lastAudio_) {
      // Nothing may come before the sound already written.
      t = lastAudio_;
      std::memcpy(rec_.data() + 5, &t, 4);
    } else {
      Position(t);
    }
    if (r.tag == AUDIO) lastAudio_ = t;
    const bool written = r.tag == FRAME && r.length >= zq::kFrameMinLength
                             ? Frame(e, static_cast<uint32_t>(t))
                             : out_->Write(rec_.data(), rec_.size());
    if (!written) return End::Damaged;
  }
}

int32_t XvidRepacker::Run() {
  const int64_t fileSize = zq::FileSize(src_.get());
  auto index = LoadMediaIndex(src_.get());
  if (!index || fileSize < 0) return kJobFailed;
  const ZQ_Header& h = index->header();
  DebugLog("w(%d) h(%d) clr(%d)", h.width, h.height, h.bitsPerPixel);
  if (h.endOfData > static_cast<uint64_t>(fileSize) || h.endOfData > UINT32_MAX) return kJobFailed;
  int32_t maxW = h.width, maxH = h.height;
  for (int32_t i = 0; i < index->count(); ++i) {
    const zqIndex& e = index->entries[i];
    // Segments must follow one another inside the file.
    if (e.offset < zq::kHeaderSize || e.offset > index->entries[i + 1].offset) return kJobFailed;
    maxW = std::max<int32_t>(maxW, e.width);
    maxH = std::max<int32_t>(maxH, e.height);
  }
  if (maxW > kMaxSide || maxH > kMaxSide || !zq::PictureFitsFile(maxW, maxH, fileSize)) return kJobFailed;
  version_ = h.version;
  ZQ_Header header = h;
  header.version = zq::kVersion;
  // Embedded project data are not copied: callers embed them again.
  header.extendCount = 0;
  header.extendSize = 0;
  if (!out_->Write(&header, sizeof header)) return kJobFailed;
  // The picture holds the largest segment; each segment uses its own size.
  pics_ = std::make_unique<FrameBuffers>(maxW, maxH);
  decoder_.Load();
  in_ = std::make_unique<zq::FileReader>(src_.get());
  rec_.reserve(kMaxRecord);

  std::vector<zqIndex> entries(index->entries.begin(), index->entries.end() - 1);
  End end = End::Done;
  for (int32_t i = 0; i < index->count() && end == End::Done && Running(); ++i) {
    zqIndex& e = entries[i];
    const zqIndex& next = index->entries[i + 1];
    const uint64_t begin = e.offset, stop = next.offset;
    const bool last = i + 1 == index->count();
    DebugLog("section (%d) begin=%u end=%u size=%u", i, e.timeMs, next.timeMs, static_cast<uint32_t>(stop - begin));
    if (out_->Position() > UINT32_MAX) {
      end = End::Damaged;
      break;
    }
    e.offset = static_cast<uint32_t>(out_->Position());
    Position(e.timeMs);
    bool copy = (e.cameraFlags & kIndexXvidScanned) != 0;
    if (!copy) {
      Scan(e, next, begin, stop);
      e.cameraFlags |= kIndexXvidScanned;
      copy = !GroupCandidates(candidates_);
      for (size_t k = 0; k < candidates_.size(); ++k)
        DebugLog("scan[%d] = %d, grp=%d", static_cast<int>(k), static_cast<int>(candidates_[k].run),
                 static_cast<int>(candidates_[k].group));
    }
    if (copy) {
      if (e.cameraFlags & kIndexXvidBlocks) anyXvid_ = true;
      end = CopySegment(begin, stop);
      if (last) delimiter_ = true;  // copied as it stands
    } else {
      end = Repack(e, begin, stop, last);
    }
  }
  if (end == End::Done && !Running()) end = End::Stopped;
  src_.Close();
  DebugLog("zqXvidFunc-8");
  decoder_.Free();
  switch (end) {
    case End::Stopped:
      return kJobEnded;  // the unfinished file goes with out_
    case End::Damaged:
      DebugLog("XvidStart: source damaged or target not writable");
      return kJobFailed;
    case End::Done:
      break;
  }
  if (!delimiter_ && !out_->Write(zq::kEofDelimiter, zq::kEofDelimiterSize)) return kJobFailed;
  if (anyXvid_) header.attributes |= kAttrXvidBlocks;
  if (!out_->Finish(header, entries)) return kJobFailed;
  Position(h.durationMs);
  return kJobEnded;
}

int32_t WorkerMain(std::shared_ptr<XvidRepacker>& job) {
  const int32_t status = zqcore::NoThrow("XvidStart", kJobFailed, [&] { return job->Run(); });
  // The files are closed (an unfinished target removed) before the end shows.
  job.reset();
  DebugLog("~zqXvidFunc");
  return status;
}

// The job over both files, made once the previous job has left; nothing
// when the source cannot be opened or the target created.
std::unique_ptr<XvidRepacker> OpenJob(const char* source, const char* target) {
  if (!source || !target) return nullptr;
  zq::StdFile src(source, "rb");
  if (!src) return nullptr;
  auto out = std::make_unique<MediaRewrite>();
  if (!out->Create(target)) return nullptr;
  return std::make_unique<XvidRepacker>(std::move(src), std::move(out));
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t XvidStart(const char* source, const char* target) {
  return zqcore::NoThrow("XvidStart", 0, [&] {
    // A running job is refused; one that ended has still to leave before
    // the position is ours.
    const bool started = gTime.Start(
        [&]() -> plat::JobPosition::Body {
          gTime.Report(kJobFailed);
          std::shared_ptr<XvidRepacker> job = OpenJob(source, target);
          if (!job) return {};
          return [job]() mutable { return WorkerMain(job); };
        },
        plat::JobFamily::IfRunning::Refuse);
    return started ? 1 : 0;
  });
}

extern "C" int32_t XvidTime() { return gTime.Read(); }

extern "C" int32_t XvidStop() { return gJob.Stop() != plat::JobFamily::Stopped::Idle ? 1 : 0; }
