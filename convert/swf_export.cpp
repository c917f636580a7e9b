// The SWF export: the sound first, as one MP3 file, then every screen
// change as a picture file and the cursor moves, handed to the SWF writer
// component on its time base of 20 frames a second.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "convert/export_records.h"
#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/mp3_encoder.h"
#include "convert/sound_decoder.h"
#include "convert/swf_exports.h"
#include "convert/swf_pictures.h"
#include "core/core_guard.h"
#include "core/format/component_message.h"
#include "core/format/record_reader.h"
#include "core/picture/jpeg_memory.h"
#include "ext/zq2swf/zq2swf.h"
#include "plat/base/dynlib.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"

namespace convert {
namespace {

constexpr int kFrameSamples = 576;
constexpr size_t kFrameBytes = kFrameSamples * 2;
constexpr int32_t kOutBytes = 8192;
constexpr uint32_t kMaxSoundRecord = 64 * 1024;
constexpr size_t kMaxPayload = 10u * 1024 * 1024;
constexpr int kTempFolderTries = 1000;
constexpr int kJpegQuality = 90;
// The writer's ids 1..65534, less the cursor's three and a few to spare.
constexpr int kPictureIds = 65534 - 3 - 9;
constexpr plat::LibraryMissing kSwfMissingText{"libzq2swf.so"};
constexpr plat::LibraryMissing kMp3MissingText{"libzqMP3.so"};

plat::JobFamily gJob{"zq2swf"};
plat::JobPosition gFrameTime{gJob, "zq2swf", kJobEnded, kJobFailed};
std::atomic<int32_t> gAudioTime{0};

struct SwfJob {
  std::string source, target, cursor;
  int32_t maxW = -1, maxH = -1;
};

int RoundUp4(int v) { return (v + 3) & ~3; }

struct SwfWriter {
  plat::DynLib lib;
  SwfInitFlashFn init = nullptr;
  SwfInsertMp3Fn mp3 = nullptr;
  SwfInsertCursorFn cursor = nullptr;
  SwfInsertBlockFn block = nullptr;
  SwfEndFlashFn end = nullptr;
  plat::BindStatus Load() {
    const plat::BindStatus s = lib.Load(zq2swf::kLibraryName);
    if (s != plat::BindStatus::Ok) return s;
    const bool all = lib.Bind(zq2swf::kInitFlash, init) == plat::BindStatus::Ok &&
                     lib.Bind(zq2swf::kInsertMp3, mp3) == plat::BindStatus::Ok &&
                     lib.Bind(zq2swf::kInsertCursor, cursor) == plat::BindStatus::Ok &&
                     lib.Bind(zq2swf::kInsertBlock, block) == plat::BindStatus::Ok &&
                     lib.Bind(zq2swf::kEndFlash, end) == plat::BindStatus::Ok;
    return all ? plat::BindStatus::Ok : plat::BindStatus::EntryError;
  }
};

// A 24-bit bottom-up BMP of width x height pixels (width a multiple of 4).
bool WriteBlockBmp(const std::string& path, const uint8_t* pixels, int width, int height) {
  const uint32_t bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
  uint8_t h[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
  put32(2, bytes + 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  h[26] = 1;
  h[28] = 24;
  put32(34, bytes);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h && std::fwrite(pixels, 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
}

// The same pixels as a JPEG file; false when they cannot be coded.
bool WriteBlockJpeg(const std::string& path, const uint8_t* pixels, int width, int height,
                    std::vector<uint8_t>& buffer) {
  buffer.resize(static_cast<size_t>(width) * height * 3 + 4096);
  const size_t n = picture::JpegEncodeToMemory(pixels, width, -height, buffer.data(), buffer.size(), kJpegQuality);
  if (n == 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(buffer.data(), 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

class SwfWorker {
 public:
  explicit SwfWorker(SwfJob job) : job_(std::move(job)) {}
  ~SwfWorker();
  int32_t Run();

 private:
  bool MakeTempFolder();
  // kJobEnded when stopped, kJobFailed on failure, 0 to go on.
  int32_t SoundPass();
  int32_t PicturePass();
  void Limited(const zqIndex& e, int& w, int& h) const;

  SwfJob job_;
  std::string temp_, mp3Path_, bgPath_;
  SwfWriter swf_;
  zq::StdFile src_;
  int64_t fileSize_ = 0;
  std::unique_ptr<MediaIndex> index_;
  bool flashOpen_ = false, decoderLoaded_ = false;
  bool damaged_ = false;  // a damaged record ended a pass
};

SwfWorker::~SwfWorker() {
  if (decoderLoaded_) FreeFrameDecoder();
  std::error_code ec;
  if (!temp_.empty()) std::filesystem::remove_all(temp_, ec);
}

// A folder of our own, so that the picture files of two jobs never meet.
bool SwfWorker::MakeTempFolder() {
  const std::string base = plat::TempFolder();
  for (int n = 1; n <= kTempFolderTries; ++n) {
    const std::string dir = base + "/SwfConverter" + std::to_string(n);
    if (::mkdir(dir.c_str(), 0700) == 0) {
      temp_ = dir;
      DebugLog("szTempPath == %s", dir.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void SwfWorker::Limited(const zqIndex& e, int& w, int& h) const {
  w = e.width;
  h = e.height;
  if (job_.maxW != -1) {
    w = std::min(w, job_.maxW);
    h = std::min(h, job_.maxH);
  }
}

int32_t SwfWorker::SoundPass() {
  const ZQ_Header& h = index_->header();
  Mp3Encoder mp3;
  if (!mp3.Open(32)) {
    if (!mp3.lib.IsLoaded()) zqcore::ShowComponentMessage(kMp3MissingText);
    return kJobFailed;
  }
  SoundDecoder sound;
  if (!sound.Load()) return kJobFailed;
  if (!sound.Open(h.codec.channels, h.codec.sampleRate, h.codec.audioKbps * 1000)) return kJobFailed;
  mp3Path_ = temp_ + "/_zq2swf.mp3";
  zq::StdFile out(mp3Path_.c_str(), "wb");
  if (!out) return kJobFailed;
  ExportRecords records(src_.get(), fileSize_, index_->cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> record, pcm(64 * 1024), mp3Out(kOutBytes);
  size_t pending = 0;
  auto write = [&](int n) {
    return n <= 0 || std::fwrite(mp3Out.data(), 1, static_cast<size_t>(n), out.get()) == static_cast<size_t>(n);
  };
  zq::RecordInfo info;
  while (gJob.run.load() && records.Next(info)) {
    const uint32_t len = info.length;
    if (info.tag != AUDIO || len - 5 > kMaxSoundRecord) continue;
    // The record behind its tag and length: the time, then the packet.
    record.resize(len - 5);
    if (!r.ReadRecordBytes(5, record.data(), record.size())) break;
    uint32_t t;
    std::memcpy(&t, record.data(), 4);
    gAudioTime = static_cast<int32_t>(t);
    const int n = sound.Decode(record.data() + 4, record.size() - 4);
    if (n <= 0 || pending + static_cast<size_t>(n) > pcm.size()) continue;
    std::memcpy(pcm.data() + pending, sound.pcm(), static_cast<size_t>(n));
    pending += static_cast<size_t>(n);
    size_t at = 0;
    for (; pending - at >= kFrameBytes; at += kFrameBytes) {
      const auto* s = reinterpret_cast<const int16_t*>(pcm.data() + at);
      if (!write(mp3.encode(mp3.handle, s, s, kFrameSamples, mp3Out.data(), kOutBytes))) return kJobFailed;
    }
    std::memmove(pcm.data(), pcm.data() + at, pending - at);
    pending -= at;
  }
  if (!gJob.run.load()) return kJobEnded;
  damaged_ |= records.Ended() != RecordsEnd::Whole;
  if (!write(mp3.flush(mp3.handle, mp3Out.data(), kOutBytes))) return kJobFailed;
  const int tag = mp3.tagFrame(mp3.handle, mp3Out.data(), static_cast<int32_t>(mp3Out.size()));
  if (tag > 0 && (std::fseek(out.get(), 0, SEEK_SET) != 0 || !write(tag))) return kJobFailed;
  return out.Close() ? 0 : kJobFailed;
}

int32_t SwfWorker::PicturePass() {
  const ZQ_Header& hd = index_->header();
  const int count = index_->count();
  if (count <= 0) return kJobFailed;
  int fitW = 0, fitH = 0;
  if (!CheckedMaxPicture(*index_, fileSize_, fitW, fitH)) return kJobFailed;
  int W = 0, H = 0, srcMaxW = 0, srcMaxH = 0;
  bool sizesDiffer = false;
  for (int i = 0; i < count; ++i) {
    const zqIndex& e = index_->entries[i];
    int w, h;
    Limited(e, w, h);
    W = std::max(W, w);
    H = std::max(H, h);
    srcMaxW = std::max<int>(srcMaxW, RoundUp4(e.width));
    srcMaxH = std::max<int>(srcMaxH, e.height);
    sizesDiffer |= e.width != index_->entries[0].width || e.height != index_->entries[0].height;
  }
  W = RoundUp4(W);
  if (W <= 0 || H <= 0) return kJobFailed;
  if (swf_.init(job_.target.c_str(), W, H) != 1) return kJobFailed;
  flashOpen_ = true;
  std::error_code ec;
  // A recording without sound has no MP3 frames: the movie is silent.
  if (std::filesystem::file_size(mp3Path_, ec) > 0 && swf_.mp3(mp3Path_.c_str(), 10) != 1) return kJobFailed;
  if (swf_.cursor(job_.cursor.c_str()) != 1) DebugLog("_InsertCursor:%s refused", job_.cursor.c_str());

  auto frameOf = [](int64_t t) { return static_cast<int32_t>((t + 49) * zq2swf::kFrameRate / 1000); };
  int w1, h1;
  Limited(index_->entries[0], w1, h1);
  int x0 = (W - w1) / 2, y0 = (H - h1) / 2, tw = w1, th = h1;
  if (sizesDiffer) {
    bgPath_ = temp_ + "/_zq_bg.bmp";
    std::vector<uint8_t> black(static_cast<size_t>(W) * H * 3, 0);
    if (!WriteBlockBmp(bgPath_, black.data(), W, H)) return kJobFailed;
    if ((w1 != W || h1 != H) && swf_.block(bgPath_.c_str(), 0, frameOf(0), 0, 0) != 1) return kJobFailed;
  }

  const int bufW = std::max(srcMaxW, W), bufH = std::max(srcMaxH, H);
  FrameBuffers bufs(bufW, bufH);
  std::vector<uint8_t> ta(static_cast<size_t>(bufW) * bufH * 3 + 128), tb(ta.size());
  BlockPicture tScratch{0, {}, ta.data(), ta.size()}, tCurrent{0, {}, tb.data(), tb.size()};
  LoadFrameDecoder();
  decoderLoaded_ = true;
  PictureFormat srcFmt{hd.version, 24, 0, 0}, dstFmt{hd.version, 24, 0, 0};
  const int totalFrames = std::min(frameOf(hd.durationMs) + 1, zq2swf::kMaxFrames);
  SwfPictureBudget budget(kPictureIds, totalFrames);
  if (sizesDiffer && (w1 != W || h1 != H)) budget.Spend(true);
  std::vector<uint8_t> areaPixels, jpegOut;
  const std::string jpgPath = temp_ + "/_zq.jpg", bmpPath = temp_ + "/_zq.bmp";
  // Writes the gathered changes as one picture (a whole stage when the
  // depths run out); false when the writer fails.
  auto flush = [&]() {
    if (!budget.pending()) return true;
    if (budget.Exhausted()) {
      budget.Drop();
      return true;
    }
    const bool same = srcFmt.width == dstFmt.width && srcFmt.height == dstFmt.height;
    const uint8_t* pic = same ? bufs.current.pixels : tCurrent.pixels;
    const int pw = dstFmt.width;
    if (budget.NeedsCover()) {
      const SwfArea a = budget.Take(pw);
      // Black around the segment, which lies at x0, y0 from the top-left.
      areaPixels.assign(static_cast<size_t>(W) * H * 3, 0);
      const int cw = std::min(pw, W - x0);
      for (int r = 0; r < th; ++r) {
        const int stageRow = H - 1 - (y0 + th - 1 - r);  // from the bottom
        std::memcpy(&areaPixels[(static_cast<size_t>(stageRow) * W + x0) * 3], pic + static_cast<size_t>(r) * pw * 3,
                    static_cast<size_t>(cw) * 3);
      }
      budget.Spend(true);  // frees the depths (its ids are counted twice: on the safe side)
      if (!WriteBlockBmp(bmpPath, areaPixels.data(), W, H)) return false;
      const int ok = swf_.block(bmpPath.c_str(), 0, a.frame, 0, 0);
      std::filesystem::remove(bmpPath, ec);
      return ok == 1;
    }
    const SwfArea a = budget.Take(pw);
    const int aw = a.right - a.left + 1, ah = a.bottom - a.top + 1;
    areaPixels.resize(static_cast<size_t>(aw) * ah * 3);
    for (int r = 0; r < ah; ++r)
      std::memcpy(&areaPixels[static_cast<size_t>(r) * aw * 3],
                  pic + (static_cast<size_t>(a.top + r) * pw + a.left) * 3, static_cast<size_t>(aw) * 3);
    // Changes that were JPEG in the recording stay JPEG in the movie.
    const bool jpeg = a.jpeg && WriteBlockJpeg(jpgPath, areaPixels.data(), aw, ah, jpegOut);
    const std::string& file = jpeg ? jpgPath : bmpPath;
    if (!jpeg && !WriteBlockBmp(file, areaPixels.data(), aw, ah)) return false;
    const int ok = swf_.block(file.c_str(), jpeg ? 1 : 0, a.frame, x0 + a.left, y0 + th - 1 - a.bottom);
    std::filesystem::remove(file, ec);
    return ok == 1;
  };
  int nextEntry = 0, cursorEntry = 0, lastCursorFrame = -1;
  bool formatSet = false;
  ExportRecords records(src_.get(), fileSize_, index_->cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> payload;
  zq::RecordInfo info;
  bool unreadable = false;  // a record that ends the walk early
  while (gJob.run.load() && records.Next(info)) {
    const uint8_t tag = info.tag;
    const uint32_t len = info.length;
    if (tag != FRAME && tag != CURSOR && tag != CURSOR_PIC) continue;
    const int32_t t = info.timeMs;
    gFrameTime = t;
    if (tag != FRAME) {
      int16_t xy[2];
      if (!r.ReadPayload(xy, sizeof xy)) {
        unreadable = true;
        break;
      }
      while (cursorEntry + 1 < count && static_cast<uint32_t>(t) >= index_->entries[cursorEntry + 1].timeMs)
        ++cursorEntry;
      const zqIndex& e = index_->entries[cursorEntry];
      int cw, ch;
      Limited(e, cw, ch);
      const int cx0 = (W - cw) / 2, cy0 = (H - ch) / 2;
      const int f = frameOf(t);
      if (f > lastCursorFrame && xy[0] >= 0 && xy[0] < e.width && xy[1] >= 0 && xy[1] < e.height) {
        const int x = static_cast<int>(std::floor(static_cast<double>(cw) / e.width * xy[0] + cx0 + 0.499));
        const int y = static_cast<int>(std::floor(static_cast<double>(ch) / e.height * xy[1] + cy0 + 0.499));
        if (swf_.block(nullptr, -1, f, x, y) != 1) return kJobFailed;
        lastCursorFrame = f;
      }
      continue;
    }
    BlockPicture& blk = bufs.block;
    const size_t n = len - zq::kFrameMinLength;
    if (n == 0 || n > kMaxPayload) {
      unreadable = true;
      break;
    }
    payload.resize(n);
    if (!r.ReadPayload(&blk.block, sizeof blk.block) || !r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), n)) {
      unreadable = true;
      break;
    }
    blk.timeMs = static_cast<uint32_t>(t);
    const bool key = nextEntry < count &&
                     zq::BlockMatchesIndexEntry(blk.block, static_cast<uint32_t>(t), index_->entries[nextEntry]);
    // What the picture showed before this block (and before a new segment
    // takes the picture over).
    if ((key || budget.Due(frameOf(t))) && !flush()) return kJobFailed;
    if (key) {
      const zqIndex& e = index_->entries[nextEntry];
      // The source format holds the width rounded up to 4.
      const bool changed = formatSet && (RoundUp4(e.width) != srcFmt.width || e.height != srcFmt.height);
      Limited(e, tw, th);
      srcFmt = {hd.version, 24, static_cast<uint16_t>(RoundUp4(e.width)), e.height};
      dstFmt = {hd.version, 24, static_cast<uint16_t>(RoundUp4(tw)), static_cast<uint16_t>(th)};
      formatSet = true;
      x0 = (W - tw) / 2;
      y0 = (H - th) / 2;
      if (changed && sizesDiffer) {
        if (swf_.block(bgPath_.c_str(), 0, frameOf(e.timeMs), 0, 0) != 1) return kJobFailed;
        budget.Spend(true);
      }
      ++nextEntry;
    }
    if (!formatSet) continue;  // blocks before the first key picture have nothing to build on
    const uint8_t kind = blk.block.compressionKind;
    if (!TheFrameDecoder().ApplyFrameBlockScaled(srcFmt, dstFmt, bufs.scratch, bufs.current, tScratch, tCurrent,
                                                 blk, payload.data(), n, bufs.yuv))
      continue;  // a block that does not decode is left out
    const ScreenBlock& b = blk.block;
    budget.Add({frameOf(t), b.left, b.top, b.right, b.bottom, kind == ZQ_COMPRESS_JPEG || kind == ZQ_COMPRESS_JPEGXR});
  }
  if (gJob.run.load() && !flush()) return kJobFailed;
  // A movie of part of a recording would pass for the whole of it.
  damaged_ |= gJob.run.load() && (unreadable || records.Ended() != RecordsEnd::Whole);
  gFrameTime = static_cast<int32_t>(hd.durationMs);
  swf_.block(nullptr, -1, static_cast<int32_t>(hd.durationMs) + 10000, 0, 0);
  flashOpen_ = false;
  const bool finished = swf_.end() == 1;
  if (!gJob.run.load()) {
    std::filesystem::remove(job_.target, ec);
    return kJobEnded;
  }
  if (finished && !damaged_) return kJobEnded;
  std::filesystem::remove(job_.target, ec);
  return kJobFailed;
}

int32_t SwfWorker::Run() {
  if (!MakeTempFolder()) return kJobFailed;
  const plat::BindStatus s = swf_.Load();
  if (s != plat::BindStatus::Ok) {
    if (s == plat::BindStatus::Missing) zqcore::ShowComponentMessage(kSwfMissingText);
    return kJobFailed;
  }
  src_ = zq::StdFile(job_.source.c_str(), "rb");
  if (!src_) return kJobFailed;
  fileSize_ = zq::FileSize(src_.get());
  index_ = LoadExportIndex(src_.get());
  if (!index_) return kJobFailed;
  if (const int32_t r = SoundPass()) return r;
  const int32_t r = PicturePass();
  if (flashOpen_) {
    // A failure part way: the writer is finished and its movie removed.
    swf_.end();
    std::error_code ec;
    std::filesystem::remove(job_.target, ec);
  }
  return r;
}

int32_t WorkerMain(const SwfJob& job) {
  const int32_t status = zqcore::NoThrow("zq2swf", kJobFailed, [&] { return SwfWorker(job).Run(); });
  DebugLog("~DoZq2Swf");
  return status;
}

int32_t Start(const char* source, const char* target, const char* cursor, int32_t maxW, int32_t maxH) {
  return zqcore::NoThrow("zq2swf", 0, [&] {
    const bool started = gFrameTime.Start(
        [&]() -> plat::JobPosition::Body {
          if (!source || !target || !cursor || (maxW != -1 && (maxW < 4 || maxH < 2))) return {};
          gAudioTime = 0;
          return [job = SwfJob{source, target, cursor, maxW, maxH}] { return WorkerMain(job); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

}  // namespace
}  // namespace convert

extern "C" int32_t Zq2Swf(const char* source, const char* target, const char* cursorPicture) {
  return convert::Start(source, target, cursorPicture, -1, -1);
}

extern "C" int32_t Zq2SwfEx(const char* source, const char* target, const char* cursorPicture, int32_t maxWidth,
                            int32_t maxHeight) {
  return convert::Start(source, target, cursorPicture, maxWidth, maxHeight);
}

extern "C" int32_t Zq2SwfFrameTime() { return convert::gFrameTime.Read(); }
extern "C" int32_t Zq2SwfAudioTime() { return convert::gAudioTime.load(); }

extern "C" int32_t StopZq2Swf() {
  convert::gJob.Stop();
  return 1;
}
