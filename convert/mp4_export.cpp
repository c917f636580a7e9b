// The MP4 export: screen pictures at 20 per second through the H.264
// encoder component, the sound into a WAV file, both muxed by ffmpeg.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "convert/export_records.h"
#include "convert/frame_decoder.h"
#include "convert/media_index.h"
#include "convert/mp4_compose.h"
#include "convert/optimize_exports.h"
#include "convert/picture_ops.h"
#include "convert/sound_decoder.h"
#include "convert/sound_pipe.h"
#include "core/core_guard.h"
#include "core/format/component_message.h"
#include "ext/x264_dll/x264_dll.h"
#include "plat/base/buffer_pool.h"
#include "plat/base/dynlib.h"
#include "plat/base/handoff_queue.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/job_thread.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"

namespace convert {
namespace {

constexpr int kFps = 20;
constexpr int kKeyInterval = 120;
constexpr int64_t kSizeLimit = 1932735283;
constexpr size_t kMaxPayload = 10u * 1024 * 1024;
constexpr uint32_t kMaxSoundPacket = 64 * 1024;
constexpr uint32_t kMaxCursorRecord = 4 * 1024 * 1024;
constexpr uint32_t kMaxCameraRecord = 614400;
constexpr int kMaxOutputSide = 8192;
constexpr plat::LibraryMissing kX264MissingText{"libx264_dll.so"};
// Pictures composed ahead of the encoder, within a bound on their memory.
constexpr size_t kMaxQueuedPictures = 4;
constexpr size_t kQueuedPictureBytes = 64u << 20;

std::atomic<int32_t> gCustomBitrate{0};
plat::JobFamily gJob{"zq2mp4"};  // its run flag is the job's
plat::JobPosition gStatus{gJob, "zq2mp4", kJobEnded, kJobFailed};

struct Mp4Job {
  std::string source, icons, out, program;
  int32_t width = 0, height = 0, profile = 0, realCursor = 0, endTime = 0;
};

std::string OptionString(int profile, int customKbps) {
  constexpr char kCommon[] = "--trellis 2 --deblock 0:0 --partitions p8x8,b8x8,i8x8,i4x4 --me umh";
  const std::string c = kCommon;
  switch (profile) {
    case 1:
    case 2:
    case 3:
      if (customKbps > 0)
        return "--profile main --level 3 " + c + " --bframes 1 --bitrate " + std::to_string(customKbps) +
               " --keyint 120";
      return "--profile main --level 3 " + c + " --bframes 1 --qpmin 26 --qpmax 26 --keyint 120";
    case 4:
      return "--profile baseline --level 3 " + c + " --qpmin 26 --qpmax 26 --keyint 120";
    case 5:
      return "--profile main --level 3 " + c + " --qpmin 26 --qpmax 26 --keyint 120";
    default:
      return "";
  }
}

// The encoder component, imported by ordinal.
struct X264 {
  plat::DynLib lib;
  X264SetOptionsFn options = nullptr;
  X264OpenFn open = nullptr;
  X264SetOutputFn output = nullptr;
  X264SetupFn setup = nullptr;
  X264EncodeFrameFn encode = nullptr;
  X264CloseFn close = nullptr;
  bool opened = false;
  bool Load() {
    using x264dll::EntryOf;
    return lib.Load(x264dll::kLibraryName) == plat::BindStatus::Ok &&
           lib.Bind(EntryOf(1), options) == plat::BindStatus::Ok && lib.Bind(EntryOf(2), open) == plat::BindStatus::Ok &&
           lib.Bind(EntryOf(3), output) == plat::BindStatus::Ok && lib.Bind(EntryOf(4), setup) == plat::BindStatus::Ok &&
           lib.Bind(EntryOf(5), encode) == plat::BindStatus::Ok && lib.Bind(EntryOf(6), close) == plat::BindStatus::Ok;
  }
  int32_t Close() {
    if (!opened) return 0;
    opened = false;
    return close();
  }
  ~X264() { Close(); }
};

int64_t FileLength(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

std::string FfmpegProgram(const std::string& programFolder) {
  const std::string own = programFolder + "/ffmpeg";
  std::error_code ec;
  return !programFolder.empty() && std::filesystem::exists(own, ec) ? own : "ffmpeg";
}

// The encoder's stream carries its own times; a ".v" file is a bare H.264
// stream at the export's picture rate.
enum class VideoInput { Timed, Raw };

// Muxes into a temporary name beside media.mp4 and renames it over once
// ffmpeg has succeeded.  sound: AAC already encoded (aacKbps 0), or a WAV
// file encoded here at aacKbps.  True when media.mp4 was written.
bool Mux(const Mp4Job& job, const std::string& video, VideoInput kind, const std::string& sound, int aacKbps) {
  const std::string mp4 = job.out + "/media.mp4", part = job.out + "/media.mp4.part";
  std::vector<std::string> argv = {FfmpegProgram(job.program), "-nostdin", "-loglevel", "error", "-y"};
  if (kind == VideoInput::Raw) argv.insert(argv.end(), {"-framerate", std::to_string(kFps), "-f", "h264"});
  argv.insert(argv.end(), {"-i", video, "-i", sound, "-vcodec", "copy"});
  if (aacKbps > 0)
    argv.insert(argv.end(), {"-strict", "experimental", "-acodec", "aac", "-ac", "1", "-ab",
                             std::to_string(aacKbps) + "k", "-ar", "32000"});
  else
    argv.insert(argv.end(), {"-acodec", "copy"});
  argv.insert(argv.end(), {"-f", "mp4", part});
  int code = -1;
  const std::string dir = job.program.empty() ? job.out : job.program;
  const int started = RunProgramHidden(argv, dir, &code, &gJob.run);
  std::error_code ec;
  if (!started || code != 0 || FileLength(part) == 0) {
    DebugLog("ffmpeg failed: started %d, exit %d", started, code);
    std::filesystem::remove(part, ec);
    return false;
  }
  std::filesystem::rename(part, mp4, ec);
  if (!ec) return true;
  // A folder of that name, say: the finished movie must not stay behind.
  DebugLog("media.mp4 cannot be written: %s", ec.message().c_str());
  std::filesystem::remove(part, ec);
  return false;
}

class Mp4Worker {
 public:
  explicit Mp4Worker(Mp4Job job) : job_(std::move(job)) {}
  ~Mp4Worker() { EndEncoding(false); }
  int32_t Run();

 private:
  // A composed picture on its way to the encoder; repeats share one buffer.
  struct Queued {
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    int32_t timeMs = 0, type = 0;
  };
  int32_t SetUp();
  bool StartEncoding();
  // drain: the queued pictures are encoded first; otherwise they are dropped.
  void EndEncoding(bool drain);
  // 0 go on; otherwise the status the export ends with.
  int32_t Encode(int number, int type);
  int32_t Schedule();
  // Records: the whole file was read; Finish: the end time was reached;
  // Damaged: the file is cut or broken, so no movie is made of it.
  enum class End { Records, Finish, Damaged, Stop, Fail };
  End ReadRecords();
  int32_t Finish(bool mux);
  // Ends without a movie: the intermediate files go as well.
  void Discard();
  void Release();

  Mp4Job job_;
  zq::StdFile src_;
  int64_t fileSize_ = 0;
  std::unique_ptr<MediaIndex> index_;
  std::unique_ptr<FrameBuffers> bufs_;
  std::unique_ptr<Mp4Composer> comp_;
  SoundDecoder sound_;
  AacSoundPipe soundOut_;
  X264 x264_;
  std::string soundPath_, videoPath_;
  PictureFormat srcFormat_, targetFormat_;
  int64_t T_ = 0;
  int encoded_ = 0, last_ = 0, keyCounter_ = kKeyInterval;
  bool keyFlag_ = false;
  int aacKbps_ = 96;
  int32_t lastFrameTime_ = 0;
  int32_t failure_ = 0;
  int nextEntry_ = 0;
  bool decoderLoaded_ = false;
  // The encoder takes the pictures on a thread of its own, so that reading
  // and composing the next ones overlaps the encoding of these.
  std::unique_ptr<plat::HandoffQueue<Queued>> toEncoder_;
  plat::JobThread encodeThread_;
  std::atomic<int32_t> encodeFailure_{0};
  // Picture buffers neither the queue nor the encoder holds.
  plat::BufferPool pool_;
  std::shared_ptr<const std::vector<uint8_t>> picture_;  // the last composed
  size_t pictureBytes_ = 0;
};

bool Mp4Worker::StartEncoding() {
  pictureBytes_ = static_cast<size_t>(job_.width) * job_.height * 3;
  const size_t queued =
      std::clamp<size_t>(kQueuedPictureBytes / std::max<size_t>(pictureBytes_, 1), 1, kMaxQueuedPictures);
  toEncoder_ = std::make_unique<plat::HandoffQueue<Queued>>(queued);
  encodeFailure_ = 0;
  return encodeThread_.Start("zq2mp4enc", [this] {
    while (auto p = toEncoder_->Pop()) {
      const int32_t ret = x264_.encode(p->pixels->data(), p->timeMs, p->type, 0, 0);
      if (ret != 0) {
        DebugLog("h264_encodeFrame Error!! ret = %d", ret);
        encodeFailure_ = ret;
        toEncoder_->Cancel();
      }
    }
  });
}

void Mp4Worker::EndEncoding(bool drain) {
  if (!toEncoder_) return;
  if (drain)
    toEncoder_->Close();
  else
    toEncoder_->Cancel();
  encodeThread_.Join();
  toEncoder_.reset();
}

int32_t Mp4Worker::SetUp() {
  src_ = zq::StdFile(job_.source.c_str(), "rb");
  if (!src_) {
    DebugLog("FOPEN ERROR!");
    return kJobFailed;
  }
  fileSize_ = zq::FileSize(src_.get());
  index_ = LoadExportIndex(src_.get());
  if (!index_) return kJobFailed;
  const ZQ_Header& h = index_->header();
  const int W = job_.width, H = job_.height;

  // Buffers hold the largest picture of the recording and the output.
  int maxW = 0, maxH = 0;
  if (!CheckedMaxPicture(*index_, fileSize_, maxW, maxH)) return kJobFailed;
  if (maxW <= 0 || maxH <= 0) return kJobFailed;
  const size_t pictureBytes =
      std::max(static_cast<size_t>(maxW) * maxH, static_cast<size_t>(W) * H) * 3 + 16;
  bufs_ = std::make_unique<FrameBuffers>(maxW, maxH);
  comp_ = std::make_unique<Mp4Composer>(W, H, pictureBytes, job_.realCursor == 1);
  comp_->SetUpCamera(h, GetVideoArea());
  comp_->ChooseFitting(h.width, h.height);
  srcFormat_ = {h.version, 24, h.width, h.height};
  targetFormat_ = srcFormat_;
  LoadFrameDecoder();
  decoderLoaded_ = true;

  if (!comp_->LoadDefaultCursor(job_.icons)) {
    DebugLog("load default cursor error");
    return kJobFailed;
  }
  if (!sound_.Load()) return kJobFailed;
  const int channels = h.codec.channels, rate = h.codec.sampleRate;
  if (!sound_.Open(channels, rate, h.codec.audioKbps * 1000)) {
    DebugLog("Opus decoder refused %d channels at %d Hz", channels, rate);
    return kJobFailed;
  }
  aacKbps_ = h.codec.audioKbps == 32 ? 64 : 96;
  // The sound is encoded beside the pictures, not after them.
  soundPath_ = job_.out + "/media.m4a";
  if (!soundOut_.Start(FfmpegProgram(job_.program), soundPath_, channels, rate, aacKbps_)) {
    DebugLog("sound encoder not started");
    return kJobFailed;
  }

  if (!x264_.Load()) {
    zqcore::ShowComponentMessage(kX264MissingText);
    return kJobFailed;
  }
  videoPath_ = job_.out + "/media.x264";
  if (x264_.open(W, H, 1, 1, static_cast<double>(kFps)) != 0) return kJobFailed;
  x264_.opened = true;
  if (x264_.output(plat::AnsiToUtf16(videoPath_).c_str()) != 0) return kJobFailed;
  x264_.setup(0);
  const std::string options = OptionString(job_.profile, gCustomBitrate.load());
  if (options.empty())
    DebugLog("What is this parameter !?");
  else
    x264_.options(options.c_str());
  if (!StartEncoding()) return kJobFailed;

  last_ = static_cast<int>(std::ceil(h.durationMs * 0.02)) - 1;
  return 0;
}

int32_t Mp4Worker::Encode(int number, int type) {
  if (number == last_) type = x264dll::kTypeKey;
  // An encoder error shows at the next picture after it.
  if (const int32_t ret = encodeFailure_.load()) return ret;
  if (!picture_) picture_ = pool_.Take(pictureBytes_);  // black until something is composed
  if (!toEncoder_->Push({picture_, lastFrameTime_, type})) return encodeFailure_ ? encodeFailure_.load() : kJobFailed;
  // The movie and the estimated AAC sound must stay below the size limit.
  const int64_t estimate =
      FileLength(videoPath_) + static_cast<int64_t>(soundOut_.DataBytes() + 44) * aacKbps_ * 1024 / 8 / 64000;
  if (estimate > kSizeLimit) {
    DebugLog("h264_encodeFrame Error!! ret = %d", kMp4SizeLimit);
    return kMp4SizeLimit;
  }
  --keyCounter_;
  ++encoded_;
  return 0;
}

int32_t Mp4Worker::Schedule() {
  // Record times are outside input: pictures never run past the recording.
  const int due = static_cast<int>(std::min<int64_t>(std::max<int64_t>(T_, 0) / 50, last_));
  if (due > encoded_) {
    int type = comp_->changed ? x264dll::kTypeNew : x264dll::kTypeRepeat;
    if (comp_->changed) {
      std::shared_ptr<std::vector<uint8_t>> next = pool_.Take(pictureBytes_);
      comp_->ComposeInto(next->data());
      picture_ = std::move(next);
    }
    if (keyFlag_ || keyCounter_ <= 0) {
      type = x264dll::kTypeKey;
      keyCounter_ = kKeyInterval;
    }
    comp_->changed = false;
    keyFlag_ = false;
    if (int32_t r = Encode(encoded_ + 1, type)) return r;
    while (due > encoded_)
      if (int32_t r = Encode(encoded_ + 1, keyCounter_ > 0 ? x264dll::kTypeRepeat : x264dll::kTypeKey)) return r;
  }
  gStatus = static_cast<int32_t>(T_);
  return 0;
}

Mp4Worker::End Mp4Worker::ReadRecords() {
  ExportRecords records(src_.get(), fileSize_, index_->cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> payload;
  zq::RecordInfo info;
  while (records.Next(info)) {
    const uint8_t tag = info.tag;
    const int32_t t = info.timeMs;
    const size_t body = r.payloadSize();
    auto readBody = [&](size_t cap) {
      if (body > cap) return false;
      payload.resize(body);
      return r.ReadPayload(payload.data(), body);
    };

    switch (tag) {
      case VIDEO:
      case VIDEX:
        if (!comp_->HasCamera() || (comp_->WaitingForCameraKey() && tag == VIDEX)) continue;
        T_ = t;
        if (readBody(kMaxCameraRecord)) comp_->OnCamera(tag == VIDEO, payload.data(), payload.size());
        break;
      case AUDIO: {
        T_ = t;
        if (readBody(kMaxSoundPacket)) {
          const int n = sound_.Decode(payload.data(), payload.size());
          if (n < 0)
            DebugLog("Audio Error! dlen = 0");
          else if (!soundOut_.Append(sound_.pcm(), static_cast<size_t>(n))) {
            DebugLog("sound encoder stopped taking sound");
            return End::Fail;
          }
        }
        if (job_.endTime > 0 && T_ >= job_.endTime) return End::Finish;
        break;
      }
      case FRAME: {
        BlockPicture& blk = bufs_->block;
        if (!r.ReadPayload(&blk.block, sizeof blk.block)) return End::Damaged;
        const size_t n = body - zq::kScreenBlockSize;
        if (n == 0 || n > std::max(kMaxPayload, blk.capacity)) return End::Damaged;
        payload.resize(n);
        if (!r.ReadRecordBytes(zq::kFrameMinLength, payload.data(), n)) return End::Damaged;
        blk.timeMs = static_cast<uint32_t>(t);
        if (job_.endTime > 0 && t >= job_.endTime) return End::Finish;
        if (nextEntry_ < index_->count() &&
            zq::BlockMatchesIndexEntry(blk.block, static_cast<uint32_t>(t), index_->entries[nextEntry_])) {
          const zqIndex& e = index_->entries[nextEntry_];
          srcFormat_ = {srcFormat_.version, 24, e.width, e.height};
          targetFormat_ = srcFormat_;
          keyFlag_ = true;
          comp_->OnKeyPicture(e);
          ++nextEntry_;
        }
        T_ = std::max<int64_t>(T_, t);
        lastFrameTime_ = t;
        // A block that does not decode is not pasted.
        if (TheFrameDecoder().ApplyFrameBlock(srcFormat_, targetFormat_, bufs_->scratch, bufs_->current, blk,
                                              payload.data(), n, bufs_->yuv))
          comp_->FitPicture(bufs_->current);
        break;
      }
      case CURSOR: {
        CursorPos c;
        if (!r.ReadPayload(&c, sizeof c)) continue;
        if (c.x == 0x4000) continue;
        comp_->OnCursorPosition(c.x, c.y);
        T_ = std::max<int64_t>(T_, t);
        break;
      }
      case CURSOR_PIC:
        if (!readBody(kMaxCursorRecord)) continue;
        comp_->OnCursorPicture(payload.data(), payload.size(), t, {src_.get(), r.position(), records.limit()});
        T_ = std::max<int64_t>(T_, t);
        break;
      default:
        continue;
    }
    if (int32_t f = Schedule()) {
      failure_ = f;
      return End::Fail;
    }
    if (gJob.run.load() == 0) return End::Stop;
  }
  // A movie of part of a recording would pass for the whole of it.
  return records.Ended() == RecordsEnd::Whole ? End::Records : End::Damaged;
}

int32_t Mp4Worker::Finish(bool mux) {
  EndEncoding(mux);
  const int32_t closed = x264_.Close();
  src_.Close();
  sound_.Close();
  const bool soundOk = soundOut_.Finish();
  if (!mux) return kJobEnded;
  if (const int32_t failed = encodeFailure_.load()) {
    std::error_code ec;
    std::filesystem::remove(soundPath_, ec);
    std::filesystem::remove(videoPath_, ec);
    return failed;
  }
  if (closed != 0 || !soundOk) {
    DebugLog("intermediate files incomplete: encoder %d, sound %d", closed, soundOk);
    return kJobFailed;
  }
  const bool muxed = Mux(job_, videoPath_, VideoInput::Timed, soundPath_, 0);
  if (gJob.run.load() == 0 && !muxed) return kJobEnded;  // stopped while muxing
  std::error_code ec;
  std::filesystem::remove(soundPath_, ec);
  std::filesystem::remove(videoPath_, ec);
  if (!muxed) return kJobFailed;
  ResetVideoArea();
  return kJobEnded;
}

void Mp4Worker::Discard() {
  Finish(false);
  std::error_code ec;
  for (const std::string& part : {soundPath_, videoPath_})
    if (!part.empty()) std::filesystem::remove(part, ec);
}

void Mp4Worker::Release() {
  EndEncoding(false);
  x264_.Close();
  if (decoderLoaded_) FreeFrameDecoder();
  decoderLoaded_ = false;
}

int32_t Mp4Worker::Run() {
  DebugLog("!!! DoZq2mp4 !!!");
  int32_t status = SetUp();
  if (status == 0) {
    switch (ReadRecords()) {
      case End::Records:
        for (int n = encoded_ + 1; n <= last_; ++n)
          Encode(n, keyCounter_ > 0 ? x264dll::kTypeRepeat : x264dll::kTypeKey);
        DebugLog("File End!");
        status = Finish(true);
        break;
      case End::Finish:
        status = Finish(true);
        break;
      case End::Stop:
        status = Finish(false);
        break;
      case End::Damaged:
        Discard();
        status = kJobFailed;
        break;
      case End::Fail:
        Discard();
        status = failure_ ? failure_ : kJobFailed;
        break;
    }
  }
  Release();
  return status;
}

// The short path: the sound of an ".a" file muxed with the H.264 stream of
// its ".v" file.
int32_t RunMiddle(const Mp4Job& job, const std::string& a, const std::string& v) {
  DebugLog("!!! DoMiddle2mp4 !!!");
  zq::StdFile f(a.c_str(), "rb");
  uint16_t kbps = 0;
  if (!f || !zq::ReadExact(f.get(), &kbps, 2)) {
    DebugLog("FOPEN ERROR!");
    return kJobFailed;
  }
  const int aac = kbps == 32 ? 64 : 96;
  SoundDecoder sound;
  if (!sound.Load() || !sound.Open(1, 32000, 32000)) return kJobFailed;
  WavFile wav;
  const std::string wavPath = job.out + "/media.wav";
  if (!wav.Create(wavPath, 1, 32000)) {
    DebugLog("Wav File Error!");
    return kJobFailed;
  }
  const int64_t size = zq::FileSize(f.get());
  zq::RecordReader r(f.get(), 2, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
  std::vector<uint8_t> packet;
  zq::RecordInfo info;
  while (r.Next(info)) {
    if (info.tag != AUDIO) continue;
    const int32_t t = info.timeMs;
    if (r.payloadSize() <= kMaxSoundPacket) {
      packet.resize(r.payloadSize());
      if (r.ReadPayload(packet.data(), packet.size())) {
        const int n = sound.Decode(packet.data(), packet.size());
        if (n < 0)
          DebugLog("Audio Error! dlen = 0");
        else if (!wav.Append(sound.pcm(), static_cast<size_t>(n)))
          return kJobFailed;
      }
    }
    if (job.endTime > 0 && t >= job.endTime) break;
    gStatus = t;
    if (gJob.run.load() == 0) return kJobEnded;
  }
  DebugLog("File End!");
  f.Close();
  sound.Close();
  if (!wav.Finish()) return kJobFailed;
  if (!Mux(job, v, VideoInput::Raw, wavPath, aac)) return gJob.run.load() == 0 ? kJobEnded : kJobFailed;
  std::error_code ec;
  std::filesystem::remove(wavPath, ec);
  std::filesystem::remove(a, ec);
  std::filesystem::remove(v, ec);
  return kJobEnded;
}

int32_t WorkerMain(const Mp4Job& job) {
  const int32_t status = zqcore::NoThrow("zq2mp4", kJobFailed, [&] {
    const std::string stem = plat::StripExtension(job.source);
    const std::string a = stem + ".a", v = stem + ".v";
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(v, ec)) return RunMiddle(job, a, v);
    return Mp4Worker(job).Run();
  });
  if (status == kJobFailed) FreeFrameDecoder();
  return status;
}

std::string AbsolutePath(const char* path) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? std::string(path) : whole.lexically_normal().string();
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t zq2mp4(const char* source, const char* iconsFolder, const char* outFolder,
                          const char* programFolder, const int32_t* width, const int32_t* height,
                          const int32_t* profile, int32_t realCursor, int32_t endTimeMs) {
  return zqcore::NoThrow("zq2mp4", 0, [&] {
    // One export at a time shares the frame decoder: a running one stops.
    const bool started = gStatus.Start(
        [&]() -> plat::JobPosition::Body {
          if (!source || !iconsFolder || !outFolder || !width || !height || !profile || *width < 2 || *height < 2 ||
              *width > kMaxOutputSide || *height > kMaxOutputSide)
            return {};
          // The muxer runs in the program folder: paths relative to the
          // caller's current folder are made whole while that folder is
          // still the caller's.
          Mp4Job job{AbsolutePath(source),
                     AbsolutePath(iconsFolder),
                     AbsolutePath(outFolder),
                     programFolder && *programFolder ? AbsolutePath(programFolder) : "",
                     *width,
                     *height,
                     *profile,
                     realCursor,
                     endTimeMs};
          return [job = std::move(job)] { return WorkerMain(job); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

extern "C" int32_t getZq2mp4Status() { return gStatus.Read(); }

extern "C" int32_t stopZq2mp4() {
  gJob.Stop();
  return 1;
}

extern "C" int32_t SetCustomBitrate(int32_t kbps) {
  gCustomBitrate = kbps;
  return kbps;
}
