// Re-compression: segment by segment, every FRAME record of a segment not
// yet re-compressed is replaced by what the block codec's re-encoder makes
// of it; all other records are copied, with times raised to the sound's.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "advedit/block_codec.h"
#include "convert/media_index.h"
#include "convert/media_rewrite.h"
#include "convert/recompress_exports.h"
#include "core/core_guard.h"
#include "core/format/record_reader.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"

namespace convert {
namespace {

constexpr size_t kRecordBuffer = 10u * 1024 * 1024;
constexpr uint32_t kMaxRecord = kRecordBuffer + zq::kFrameMinLength;
// No FRAME of a segment is its key frame yet.
constexpr uint32_t kNoKeyTime = 99999;

plat::JobFamily gJob{"zqoptimize"};
plat::JobPosition gTime{gJob, "zqoptimize", kJobEnded, kJobFailed};

class Recompressor {
 public:
  Recompressor(std::string source, std::string target) : source_(std::move(source)), target_(std::move(target)) {}
  int32_t Run();

 private:
  enum class End { Done, Stopped, Damaged, CodecFailed };
  End CopySegment(const zqIndex& e, uint64_t begin, uint64_t end);
  End ReencodeSegment(const zqIndex& e, uint64_t begin, uint64_t end, bool last);
  End WriteFrame(const zqIndex& e, uint32_t t, size_t bodyBytes);
  bool Running() const { return gJob.run.load() != 0; }
  void Position(uint32_t t) { gTime = static_cast<int32_t>(std::min<uint32_t>(t, INT32_MAX)); }

  std::string source_, target_;
  zq::StdFile src_;
  std::unique_ptr<zq::FileReader> in_;
  MediaRewrite out_;
  advedit::BlockCodec codec_;
  std::vector<uint8_t> body_;
  uint32_t lastAudio_ = 0;
  uint32_t keyTime_ = kNoKeyTime;
  bool delimiter_ = false;
  bool writeFailed_ = false;
};

Recompressor::End Recompressor::CopySegment(const zqIndex& e, uint64_t begin, uint64_t end) {
  Position(e.timeMs);
  in_->Seek(begin);
  if (!out_.Copy(*in_, end - begin, [this] { return Running(); })) return End::Damaged;
  return Running() ? End::Done : End::Stopped;
}

Recompressor::End Recompressor::WriteFrame(const zqIndex& e, uint32_t t, size_t bodyBytes) {
  if (bodyBytes < 4 + zq::kScreenBlockSize) return End::Damaged;
  advedit::CodecBlock in;
  in.time = t;
  std::memcpy(&in.head, body_.data() + 4, sizeof in.head);
  in.data = body_.data() + 4 + sizeof in.head;
  if (t == e.timeMs && t != keyTime_) {
    keyTime_ = t;
    in.head.flags |= zq::kBlockKeyFrame;
  }
  const int n = codec_.ReencodeBlock(in, bodyBytes - 4 - sizeof in.head);
  if (n < 0) {
    DebugLog("Optimize: block at %u not re-encoded", t);
    return End::CodecFailed;
  }
  for (int k = 0; k < n; ++k) {
    const advedit::CodecBlock& b = codec_.blocks()[k];
    const uint32_t len = codec_.lengths()[k];
    const RecordHead h{FRAME, len + zq::kFrameMinLength, b.time};
    if (!out_.Write(&h, sizeof h) || !out_.Write(&b.head, sizeof b.head) || !out_.Write(b.data, len)) {
      writeFailed_ = true;
      return End::Damaged;
    }
  }
  return End::Done;
}

Recompressor::End Recompressor::ReencodeSegment(const zqIndex& e, uint64_t begin, uint64_t end, bool last) {
  if (!codec_.SetBlockCodecFrame(e.bitsPerPixel, e.width, e.height)) return End::Damaged;
  keyTime_ = kNoKeyTime;
  zq::RecordReader records(src_.get(), begin, end);
  for (;;) {
    if (!Running()) return End::Stopped;
    zq::RecordInfo r;
    if (!records.Next(r)) {
      if (records.end() == zq::RecordReader::End::Delimiter) {
        // Records end only where the header says they do.
        if (!last) return End::Damaged;
        delimiter_ = true;
        if (!out_.Write(zq::kEofDelimiter, zq::kEofDelimiterSize)) writeFailed_ = true;
        return writeFailed_ ? End::Damaged : End::Done;
      }
      // The segment's records fill it exactly, or it is damaged.
      return records.end() == zq::RecordReader::End::Limit && records.position() == end ? End::Done
                                                                                        : End::Damaged;
    }
    if (r.length > kMaxRecord) return End::Damaged;
    uint8_t head[zq::kEofDelimiterSize] = {r.tag};
    std::memcpy(head + 1, &r.length, 4);
    const size_t bodyBytes = r.length - sizeof head;
    body_.resize(bodyBytes);
    if (!records.ReadRecordBytes(sizeof head, body_.data(), bodyBytes)) return End::Damaged;
    uint32_t t;
    std::memcpy(&t, body_.data(), 4);
    if (head[0] == AUDIO) {
      lastAudio_ = t;
      Position(t);
    } else if (t < lastAudio_) {
      // Nothing may come before the sound already written.
      t = lastAudio_;
      std::memcpy(body_.data(), &t, 4);
    } else {
      Position(t);
    }
    if (head[0] == FRAME) {
      const End written = WriteFrame(e, t, bodyBytes);
      if (written != End::Done) return written;
    } else if (!out_.Write(head, sizeof head) || !out_.Write(body_.data(), bodyBytes)) {
      writeFailed_ = true;
      return End::Damaged;
    }
  }
}

int32_t Recompressor::Run() {
  src_ = zq::StdFile(source_.c_str(), "rb");
  if (!src_) return kJobFailed;
  const int64_t fileSize = zq::FileSize(src_.get());
  auto index = LoadMediaIndex(src_.get());
  if (!index || fileSize < 0) return kJobFailed;
  const ZQ_Header& h = index->header();
  DebugLog("w(%d) h(%d) clr(%d)", h.width, h.height, h.bitsPerPixel);
  // Segments must follow one another inside the file.
  if (h.endOfData > static_cast<uint64_t>(fileSize) || h.endOfData > UINT32_MAX) return kJobFailed;
  ZQ_Header geometry = h;
  for (int32_t i = 0; i < index->count(); ++i) {
    const zqIndex& e = index->entries[i];
    if (e.offset < zq::kHeaderSize || e.offset > index->entries[i + 1].offset) return kJobFailed;
    geometry.width = std::max(geometry.width, e.width);
    geometry.height = std::max(geometry.height, e.height);
  }
  // The codec's frames hold the largest segment.
  if (!codec_.OpenBlockCodec(geometry)) return kJobFailed;
  if (!out_.Create(target_)) {
    DebugLog("Optimize: %s not writable", target_.c_str());
    return kJobFailed;
  }
  ZQ_Header header = h;
  header.version = zq::kVersion;
  header.bitsPerPixel = 24;
  header.optimizeLevel = kOptimizedLevel;
  // Embedded project data are not copied: callers embed them again.
  header.extendCount = 0;
  header.extendSize = 0;
  if (!out_.Write(&header, sizeof header)) return kJobFailed;
  in_ = std::make_unique<zq::FileReader>(src_.get());
  body_.reserve(kMaxRecord);

  std::vector<zqIndex> entries(index->entries.begin(), index->entries.end() - 1);
  End end = End::Done;
  for (int32_t i = 0; i < index->count() && end == End::Done; ++i) {
    zqIndex& e = entries[i];
    const uint64_t begin = e.offset, stop = index->entries[i + 1].offset;
    e.offset = static_cast<uint32_t>(out_.Position());
    if (out_.Position() > UINT32_MAX) end = End::Damaged;
    else if (e.cameraFlags & zq::kIndexRecompressed) {
      end = CopySegment(e, begin, stop);
      if (i + 1 == index->count()) delimiter_ = true;  // copied as it stands
    } else {
      end = ReencodeSegment(e, begin, stop, i + 1 == index->count());
      e.cameraFlags |= zq::kIndexRecompressed;
      e.bitsPerPixel = 24;
    }
  }
  src_.Close();
  codec_.CloseBlockCodec();
  switch (end) {
    case End::Stopped:
      return kJobEnded;  // the unfinished file goes with out_
    case End::Damaged:
      DebugLog(writeFailed_ ? "Optimize: %s not writable" : "Optimize: %s damaged",
               writeFailed_ ? target_.c_str() : source_.c_str());
      return kJobFailed;
    case End::CodecFailed:
      return kOptimizeCodecFailed;
    case End::Done:
      // A stop that came with the last record still leaves no file.
      if (!Running()) return kJobEnded;
      break;
  }
  if (!delimiter_ && !out_.Write(zq::kEofDelimiter, zq::kEofDelimiterSize)) return kJobFailed;
  header.attributes |= zq::kAttrRecompressed;
  if (!out_.Finish(header, entries)) {
    DebugLog("Optimize: %s not writable", target_.c_str());
    return kJobFailed;
  }
  Position(h.durationMs);
  return kJobEnded;
}

int32_t WorkerMain(const std::string& source, const std::string& target) {
  return zqcore::NoThrow("Optimize", kJobFailed, [&] { return Recompressor(source, target).Run(); });
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t Optimize(const char* source, const char* target) {
  return zqcore::NoThrow("Optimize", 0, [&] {
    const bool started = gTime.Start(
        [&]() -> plat::JobPosition::Body {
          if (!source || !target) return {};
          return [s = std::string(source), t = std::string(target)] { return WorkerMain(s, t); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

extern "C" int32_t OptimizedFrameTime() { return gTime.Read(); }

extern "C" int32_t StopOptimize() {
  gJob.Stop();
  return 1;
}

extern "C" int32_t GetOptimizeLevel(const char* path) {
  if (!path) return -1;
  zq::StdFile f(path, "rb");
  if (!f) return -1;
  // Only as far as the field: short files that hold it answer too.
  ZQ_Header h{};
  const size_t got = zq::LoadHeaderPart(f.get(), h);
  return got >= offsetof(ZQ_Header, optimizeLevel) + sizeof h.optimizeLevel ? h.optimizeLevel : 0;
}
