#include "advedit/clip_frame.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "advedit/adv_trace.h"
#include "advedit/adv_types.h"
#include "advedit/block_codec.h"
#include "core/format/header_index.h"
#include "core/format/media_format.h"
#include "core/format/pixel_convert.h"
#include "core/format/record_reader.h"
#include "plat/base/job_position.h"

namespace advedit {
namespace {

// Records larger than this are not screen data this job can hold.
constexpr uint32_t kMaxRecord = 0x2000000;

int16_t Relative(int16_t v, int32_t lo, int32_t hi) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, lo, hi) - lo);
}

// The time of the last audio record copied, whether to stop, and the last
// step that shows the result (false: left undone, the worker was let go).
using Report = std::function<void(int32_t)>;
using Cancelled = std::function<bool()>;
using Commit = std::function<bool(const std::function<void()>&)>;

// Each run writes a part file of its own: a worker let go that wakes up
// later must not write into the part file of a crop that followed it.
std::string PartFileFor(const std::string& dest) {
  static std::atomic<uint32_t> runs{0};
  return dest + "." + std::to_string(++runs) + ".part";
}

class ClipWorker {
 public:
  ClipWorker(const ClipRect& r, Report report, Cancelled cancelled, Commit commit)
      : rect_(r), report_(std::move(report)), cancelled_(std::move(cancelled)), commit_(std::move(commit)) {}

  int32_t Run(const std::string& source, const std::string& dest) {
    zq::StdFile in(source.c_str(), "rb");
    if (!in || !zq::LoadHeaderAndIndex(in.get(), hi_)) return kClipOpenFailed;
    const ZQ_Header& h = hi_.header;
    // The rectangle must lie inside the source picture.
    if (rect_.left < 0 || rect_.top < 0 || rect_.right >= h.width || rect_.bottom >= h.height ||
        rect_.right < rect_.left || rect_.bottom < rect_.top)
      return kClipOpenFailed;
    if (!codec_.OpenBlockCodec(h) || !codec_.SetBlockCodecFrame(static_cast<uint8_t>(h.bitsPerPixel), h.width, h.height))
      return kClipOpenFailed;
    ftop_ = h.height - rect_.bottom - 1;
    fbottom_ = h.height - rect_.top - 1;
    newW_ = rect_.right - rect_.left + 1;
    newH_ = fbottom_ - ftop_ + 1;
    const std::string temp = PartFileFor(dest);
    zq::StdFile out(temp.c_str(), "wb");
    if (!out) return kClipOpenFailed;
    out_ = out.get();
    in_ = in.get();
    size_ = static_cast<uint64_t>(hi_.fileSize);
    std::vector<uint8_t> zeros(sizeof(ZQ_Header), 0);
    bool ok = zq::WriteExact(out_, zeros.data(), zeros.size()) && zq::SeekTo(in_, sizeof(ZQ_Header));
    pos_ = sizeof(ZQ_Header);
    ok = ok && Records();
    ok = ok && Finish();
    ok = out.Close() && ok;
    codec_.CloseBlockCodec();
    bool renamed = false;
    if (!ok || !commit_([&] { renamed = std::rename(temp.c_str(), dest.c_str()) == 0; }) || !renamed) {
      std::remove(temp.c_str());
      LogMessage("ZqClipFrame: writing %s failed", dest.c_str());
      return kClipOpenFailed;
    }
    return kClipDone;
  }

 private:
  bool Write(const void* p, size_t n) {
    if (!zq::WriteExact(out_, p, n)) return false;
    pos_ += n;
    return true;
  }

  bool Records() {
    zq::RecordReader records(in_, sizeof(ZQ_Header), size_);
    records.PassUnknownTags();
    while (!cancelled_()) {
      zq::RecordInfo info;
      // The delimiter, the end of the file or a damaged record end the copy.
      if (!records.Next(info) || info.length > kMaxRecord) {
        LogMessage("File End!");
        return Write(zq::kEofDelimiter, zq::kEofDelimiterSize);
      }
      const uint32_t length = info.length;
      rec_.resize(length);
      if (!records.ReadRecord(rec_.data())) return false;
      const uint8_t tag = info.tag;
      if (tag == CMD || tag == VIDEO || tag == VIDEX || tag == AUDIO_MEND) {
        if (!Write(rec_.data(), length)) return false;
      } else if (tag == AUDIO) {
        if (!Write(rec_.data(), length)) return false;
        if (length >= 9) {
          uint32_t t;
          std::memcpy(&t, rec_.data() + 5, 4);
          report_(static_cast<int32_t>(t & 0x7FFFFFFF));
        }
      } else if (tag == CURSOR || tag == CURSOR_PIC) {
        if (length >= 13) {
          int16_t x, y;
          std::memcpy(&x, rec_.data() + 9, 2);
          std::memcpy(&y, rec_.data() + 11, 2);
          x = Relative(x, rect_.left, rect_.right);
          y = Relative(y, rect_.top, rect_.bottom);
          std::memcpy(rec_.data() + 9, &x, 2);
          std::memcpy(rec_.data() + 11, &y, 2);
        }
        if (!Write(rec_.data(), length)) return false;
      } else if (tag == FRAME) {
        if (length >= zq::kFrameMinLength && !Frame()) return false;
      }
      // Any other record is skipped whole by its length; mend records are
      // sound and copied with it.
    }
    return true;  // cancelled: header and index follow, no delimiter
  }

  bool Frame() {
    uint32_t time;
    ScreenBlock sb;
    std::memcpy(&time, rec_.data() + 5, 4);
    std::memcpy(&sb, rec_.data() + 9, sizeof sb);
    const int32_t ol = std::max<int32_t>(sb.left, rect_.left), orr = std::min<int32_t>(sb.right, rect_.right);
    const int32_t ot = std::max<int32_t>(sb.top, ftop_), ob = std::min<int32_t>(sb.bottom, fbottom_);
    if (ol > orr || ot > ob || sb.right < sb.left || sb.bottom < sb.top) return true;  // outside: dropped
    const int32_t w = zq::BlockWidth(sb), hgt = zq::BlockHeight(sb);
    // Buffers are sized only from a block its record's bytes can stand for.
    if (!zq::PictureFitsFile(w, hgt, static_cast<int64_t>(rec_.size() - zq::kFrameMinLength))) {
      LogMessage("ZqClipFrame: block at %u larger than its record", time);
      return true;
    }
    const size_t pixels = size_t(w) * hgt * 3;
    // The payload unpacks at the block's own depth (32-bit in real
    // recordings) before it becomes 24-bit.
    const size_t room = std::max(pixels, zq::BlockPixelBytes(sb.bitsPerPixel, w, hgt));
    if (decoded_.size() < room) decoded_.resize(room);
    ScreenBlock b = sb;
    b.flags &= static_cast<uint8_t>(~kBlockCodecPassed);
    size_t len = 0;
    const uint8_t* payload = rec_.data() + zq::kFrameMinLength;
    if (!codec_.DecodeBlock(b, decoded_.data(), decoded_.size(), len, payload, rec_.size() - zq::kFrameMinLength,
                            sb.compressionKind) ||
        len < pixels) {
      LogMessage("ZqClipFrame: block at %u not decoded", time);
      return true;
    }
    const int32_t cw = orr - ol + 1, ch = ob - ot + 1;
    cut_.resize(size_t(cw) * ch * 3);
    for (int32_t r = 0; r < ch; ++r)
      std::memcpy(cut_.data() + size_t(r) * cw * 3, decoded_.data() + (size_t(ot - sb.top + r) * w + (ol - sb.left)) * 3,
                  size_t(cw) * 3);
    CodecBlock cb;
    cb.time = time;
    cb.head = sb;
    cb.head.bitsPerPixel = 24;
    cb.head.combineMode = 0;
    cb.head.flags &= static_cast<uint8_t>(zq::kBlockKeyFrame);
    cb.head.left = static_cast<uint16_t>(ol - rect_.left);
    cb.head.right = static_cast<uint16_t>(orr - rect_.left);
    cb.head.top = static_cast<uint16_t>(ot - ftop_);
    cb.head.bottom = static_cast<uint16_t>(ob - ftop_);
    cb.data = cut_.data();
    if (codec_.EncodeRawBlock(cb, cut_.size()) != 1) {
      LogMessage("ZqClipFrame: block at %u not coded", time);
      return true;
    }
    // A key block of the index moves to its new place.
    const auto& e = hi_.entries;
    while (next_ < e.size() && static_cast<int32_t>(e[next_].timeMs) < static_cast<int32_t>(time)) ++next_;
    if (next_ < e.size() && zq::BlockMatchesIndexEntry(sb, time, e[next_])) {
      zqIndex ne = e[next_];
      ne.offset = static_cast<uint32_t>(pos_);
      ne.reserved0 = 0;
      ne.cameraFlags &= static_cast<uint8_t>(~(zq::kIndexXvidKey | zq::kIndexXvidScreen | zq::kIndexRecompressed));
      ne.bitsPerPixel = 24;
      ne.width = static_cast<uint16_t>(newW_);
      ne.height = static_cast<uint16_t>(newH_);
      ne.cursorX = Relative(ne.cursorX, rect_.left, rect_.right);
      ne.cursorY = Relative(ne.cursorY, rect_.top, rect_.bottom);
      index_.push_back(ne);
      ++next_;
    }
    const CodecBlock& o = codec_.blocks()[0];
    const uint32_t n = codec_.lengths()[0];
    RecordHead rh{FRAME, n + zq::kFrameMinLength, time};
    return Write(&rh, sizeof rh) && Write(&o.head, sizeof o.head) && Write(o.data, n);
  }

  bool Finish() {
    ZQ_Header h = hi_.header;
    h.endOfData = pos_;
    // Only the entries whose key block was written: others would point into
    // the source's layout.
    const zq::IndexTail tail = zq::OverflowBytes(index_);
    if (tail.size && !Write(tail.data, tail.size)) return false;
    zq::PlaceIndex(h, index_);
    h.attributes &= static_cast<uint16_t>(~(zq::kAttrCarried | zq::kAttrRecompressed));
    h.width = static_cast<uint16_t>(newW_);
    h.height = static_cast<uint16_t>(newH_);
    h.bitsPerPixel = 24;
    return zq::SeekTo(out_, 0) && zq::WriteExact(out_, &h, sizeof h);
  }

  ClipRect rect_;
  const Report report_;
  const Cancelled cancelled_;
  const Commit commit_;
  zq::HeaderAndIndex hi_;
  BlockCodec codec_;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  uint64_t size_ = 0, pos_ = 0;
  int32_t ftop_ = 0, fbottom_ = 0, newW_ = 0, newH_ = 0;
  std::vector<uint8_t> rec_, decoded_, cut_;
  std::vector<zqIndex> index_;
  size_t next_ = 0;
};

int32_t Clip(const std::string& source, const std::string& dest, const ClipRect& rect, Report report,
             Cancelled cancelled, Commit commit) {
  ClipWorker w(rect, std::move(report), std::move(cancelled), std::move(commit));
  try {
    return w.Run(source, dest);
  } catch (const std::exception& e) {
    LogMessage("ZqClipFrame: %s", e.what());
  }
  return kClipOpenFailed;
}

// The one cropping job of the library.  The family goes after the position
// (which stops the job as it goes), and waits at exit for workers let go.
struct ClipJob {
  plat::JobFamily family{"clip frame"};
  plat::JobPosition progress{family, "clip frame", kClipDone, kClipOpenFailed};
};

ClipJob& Job() {
  static ClipJob j;
  return j;
}

// The longest the end and the cancel wait for the worker; one still running
// then is let go, and the handle is free all the same.
constexpr uint32_t kReleaseWaitMs = 60000;

int32_t Release(bool cancel) {
  return Job().family.StopWithin(kReleaseWaitMs, cancel) == plat::JobFamily::Stopped::Idle ? -1 : 0;
}

}  // namespace

int32_t RunClipFrame(const std::string& source, const std::string& dest, const ClipRect& rect,
                     std::atomic<int32_t>& progress, const std::atomic<bool>& cancel) {
  const int32_t r = Clip(
      source, dest, rect, [&progress](int32_t t) { progress.store(t); }, [&cancel] { return cancel.load(); },
      [](const std::function<void()>& step) {
        step();
        return true;
      });
  progress.store(r);
  return r;
}

}  // namespace advedit

using namespace advedit;

extern "C" {

int32_t ZqClipFrame(const char* source, const char* dest, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ClipJob& j = Job();
  // A refusal that starts nothing: a held handle answers first.
  const auto refuse = [&j](int32_t code) { return j.family.Held() ? -2 : code; };
  if (right <= left || bottom <= top) return refuse(-3);
  if (!source || !dest) return refuse(-1);
  const size_t ns = strnlen(source, kMaxPath + 1), nd = strnlen(dest, kMaxPath + 1);
  if (ns > kMaxPath || nd > kMaxPath) return refuse(-1);
  const ClipRect rect{left, top, right, bottom};
  try {
    // The worker holds its paths and its Job: a worker let go outlives the
    // exports' state, and what it reports then is dropped.
    const auto launched = j.progress.Launch(
        [src = std::string(source, ns), dst = std::string(dest, nd), rect]() -> plat::JobPosition::JobBody {
          return [src, dst, rect](const plat::JobPosition::Job& job) {
            return Clip(
                src, dst, rect, [job](int32_t t) { job.Report(t); }, [job] { return job.StopRequested(); },
                [job](const std::function<void()>& step) { return job.Commit(step); });
          };
        },
        plat::JobFamily::IfRunning::RefuseHeld);
    switch (launched) {
      case plat::JobFamily::Launched::Started:
        return 0;
      case plat::JobFamily::Launched::Busy:
        return -2;
      default:
        return -1;
    }
  } catch (const std::exception&) {
    return -1;
  }
}

int32_t GetClippedFrameTime() { return Job().progress.Read(); }
int32_t CancelZqClipFrame() { return Release(true); }
int32_t ZqClipFrameEnd() { return Release(false); }

}  // extern "C"
