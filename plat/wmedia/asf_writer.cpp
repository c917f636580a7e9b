#include "plat/wmedia/asf_writer.h"

#include "plat/wmedia/program_run.h"

#include "plat/base/bgr_to_i420.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace plat::wmedia {
namespace {

constexpr int kMaxSide = 8192;
// The sound encoder gives out its input one frame (2048 samples) early, so
// that much silence goes first to keep the sound in step with the pictures.
constexpr size_t kEncoderLead = 2048;
// The largest pipe an unprivileged process may ask for by default.
constexpr int kPipeBytes = 1 << 20;
// Pictures composed ahead of the encoder.
constexpr size_t kQueuedPictures = 4;
// Packets ffmpeg reads ahead of each input.
constexpr int kEncoderQueue = 8;
// What the inputs keep back from those reaches: the sound encoder's lead
// and frames, and the picture in the writer's and ffmpeg's hands.
constexpr int64_t kMarginPictures = 6;
constexpr int64_t kMarginSoundMs = 1000;
// Sound sent at a time, so that the pictures keep up within a long gap.
constexpr size_t kSoundChunk = 4096;

// The samples the sound encoder labels its first frame early by (its
// frame, as ffmpeg's Windows Media Audio encoders size it).
int64_t EncoderDelay(const std::string& encoder, int rate) {
  if (rate <= 16000) return 512;
  if (rate <= 22050 || (rate <= 32000 && encoder == "wmav1")) return 1024;
  return 2048;
}

int PipeBytes(int fd) {
  ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only narrows the reaches
  const int n = ::fcntl(fd, F_GETPIPE_SZ);
  return n > 0 ? n : 4096;
}

}  // namespace

int ScreenAudioBitRate(int opusKbps) { return static_cast<int>(opusKbps * 1000 * 1.1); }

AsfWriter::~AsfWriter() { Abort(); }

bool AsfWriter::Fail(const std::string& why) {
  error_ = why;
  Abort();
  return false;
}

bool AsfWriter::Open(const std::string& target, const Profile& profile, const std::string& ffmpeg) {
  Abort();
  error_.clear();
  const StreamConfig* video = profile.Find(MajorType::Video);
  const StreamConfig* audio = profile.Find(MajorType::Audio);
  if (!video || !audio) return Fail("profile without a video and a sound stream");
  if (video->width < 2 || video->height < 2 || video->width > kMaxSide || video->height > kMaxSide ||
      video->width % 2 || video->height % 2 || video->bitRate <= 0 || video->encoder.empty())
    return Fail("unusable video stream");
  // Whole milliseconds a picture, so that the time line has no drift.
  if (video->frameTime <= 0 || video->frameTime % 10000 != 0 || 1000 % (video->frameTime / 10000) != 0)
    return Fail("unusable frame time");
  if (audio->bitRate <= 0 || audio->encoder.empty() || audio->audio.samplesPerSecond <= 0 ||
      audio->audio.channels < 1 || audio->audio.channels > 2)
    return Fail("unusable sound stream");
  video_ = *video;
  audio_ = *audio;
  frameMs_ = video->frameTime / 10000;
  const int64_t fps = 1000 / frameMs_;
  const int64_t keyEvery = std::max<int64_t>(1, video->maxKeySpacing / video->frameTime);
  target_ = target;
  ffmpeg_ = ffmpeg;
  // Beside the target, so that the final rename stays on one file system.
  partPath_ = target + ".part";
  open_ = true;  // from here on a failure removes the part
  leadSent_ = false;

  // Pictures on stdin, sound on fd 3, both into the one movie.
  int pictures[2], sound[2];
  if (::pipe2(pictures, O_CLOEXEC) != 0) return Fail("no pipe");
  if (::pipe2(sound, O_CLOEXEC) != 0) {
    ::close(pictures[0]);
    ::close(pictures[1]);
    return Fail("no pipe");
  }
  pipe_ = pictures[1];
  soundPipe_ = sound[1];
  const size_t luma = static_cast<size_t>(video_.width) * video_.height;
  picturesAhead_ = std::max<int64_t>(1, static_cast<int64_t>(kQueuedPictures) + kEncoderQueue +
                                            PipeBytes(pipe_) / static_cast<int64_t>(luma + luma / 2) - kMarginPictures);
  soundAheadMs_ = std::max<int64_t>(frameMs_, int64_t{PipeBytes(soundPipe_)} / 2 * 1000 / kSoundRate - kMarginSoundMs);
  const std::string size = std::to_string(video_.width) + "x" + std::to_string(video_.height);
  const std::string queue = std::to_string(kEncoderQueue);
  // Both inputs are fully described: nothing to probe, so neither waits
  // for the other before the encoding starts.  The sound is labelled as
  // much later as the encoder labels it early, so that its first frame
  // starts at 0 and the pictures keep their times (instead of the whole
  // movie moving on), as when each stream is written on its own.
  char lead[32];
  std::snprintf(
      lead, sizeof lead, "%.6f",
      static_cast<double>(EncoderDelay(audio_.encoder, audio_.audio.samplesPerSecond)) / audio_.audio.samplesPerSecond);
  const std::vector<std::vector<std::string>> parts = {
      {ffmpeg_, "-nostdin", "-loglevel", "error", "-y"},
      {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-framerate", std::to_string(fps)},
      {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", queue, "-i", "pipe:0"},
      {"-f", "s16le", "-ar", std::to_string(kSoundRate), "-ac", "1"},
      {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", queue, "-itsoffset", lead, "-i", "pipe:3"},
      {"-map", "0:v:0", "-map", "1:a:0"},
      {"-c:v", video_.encoder, "-b:v", std::to_string(video_.bitRate), "-g", std::to_string(keyEvery), "-pix_fmt",
       "yuv420p"},
      {"-c:a", audio_.encoder, "-ar", std::to_string(audio_.audio.samplesPerSecond), "-ac",
       std::to_string(audio_.audio.channels), "-b:a", std::to_string(audio_.bitRate)},
      {"-f", "asf", partPath_}};
  std::vector<std::string> argv;
  for (const auto& part : parts) argv.insert(argv.end(), part.begin(), part.end());
  encoder_ = SpawnProgram(argv, pictures[0], -1, sound[0]);
  ::close(pictures[0]);
  ::close(sound[0]);
  if (encoder_ < 0) return Fail("ffmpeg not started");
  pool_.Clear();
  last_.reset();
  havePicture_ = false;
  frames_ = 0;
  samples_ = 0;
  writeFailed_ = false;
  queue_ = std::make_unique<plat::HandoffQueue<Picture>>(kQueuedPictures);
  if (!writer_.Start("asf_pictures", [this] {
        while (auto picture = queue_->Pop())
          if (!WriteToProgram(pipe_, (*picture)->data(), (*picture)->size())) {
            writeFailed_ = true;
            queue_->Cancel();
          }
      }))
    return Fail("no picture thread");
  // ffmpeg opens its sound input only once bytes arrive there, and takes no
  // picture until it has: the lead goes at once, or a recording silent at
  // its start would fill the picture pipe first and stall both.
  // An encoder that has already died shows at the next write, as it would
  // have without this one.
  if (!SendLead()) leadSent_ = false;
  return true;
}

bool AsfWriter::EndPictures() {
  if (queue_) queue_->Close();
  writer_.Join();
  queue_.reset();
  return !writeFailed_;
}

// Frame k shows at k x 50 ms: the pending picture covers every frame before timeMs.
bool AsfWriter::EmitUpTo(int64_t timeMs) {
  if (!havePicture_) return true;
  while (frames_ * frameMs_ < timeMs) {
    // The encoder takes no picture far ahead of its sound: silence fills
    // in for sound that has not come.
    if (!holding_ && frames_ > picturesAhead_ && !Pad((frames_ - picturesAhead_) * frameMs_)) return false;
    if (!queue_->Push(last_)) return false;
    ++frames_;
  }
  return true;
}

bool AsfWriter::HoldPicture(int64_t timeMs) {
  if (!open_) return false;
  if (!EmitUpTo(timeMs)) return Fail("video encoder stopped taking pictures");
  return true;
}

bool AsfWriter::WritePicture(int64_t timeMs, const uint8_t* pixels) {
  if (!open_) return false;
  if (!EmitUpTo(timeMs)) return Fail("video encoder stopped taking pictures");
  // Converted once however often it is repeated; the encoder takes I420 as is.
  const int w = video_.width, h = video_.height;
  const size_t luma = static_cast<size_t>(w) * h;
  std::shared_ptr<std::vector<uint8_t>> picture = pool_.Take(luma + luma / 2);
  uint8_t* y = picture->data();
  uint8_t* u = y + static_cast<size_t>(w) * h;
  plat::BgrBottomUpToI420(pixels, w, h, w * 3, y, w, u, u + static_cast<size_t>(w / 2) * (h / 2), w / 2);
  last_ = std::move(picture);
  // The first picture starts the time line at 0.
  havePicture_ = true;
  return true;
}

bool AsfWriter::SendLead() {
  if (leadSent_) return true;
  leadSent_ = true;
  static const int16_t lead[kEncoderLead] = {};
  return WriteToProgram(soundPipe_, lead, sizeof lead);
}

bool AsfWriter::SendSound(const int16_t* pcm, size_t n) {
  if (soundPipe_ < 0) return true;  // the sound has ended; the pictures go on
  if (!SendLead()) return false;
  while (n > 0) {
    const size_t part = std::min(n, kSoundChunk);
    // The encoder takes no sound far ahead of its pictures: the last one holds on.
    const int64_t soundMs = static_cast<int64_t>((samples_ + part) * 1000 / kSoundRate);
    if (frames_ * frameMs_ < soundMs - soundAheadMs_) {
      if (!havePicture_) {
        error_ = "sound far ahead of the first picture";
        return false;
      }
      holding_ = true;  // the pictures are behind: no silence to lay meanwhile
      const bool held = EmitUpTo(soundMs - soundAheadMs_);
      holding_ = false;
      if (!held) return false;
    }
    if (!WriteToProgram(soundPipe_, pcm, part * 2)) return false;
    samples_ += part;
    pcm += part;
    n -= part;
  }
  return true;
}

bool AsfWriter::Pad(int64_t timeMs) {
  const uint64_t want = timeMs > 0 ? static_cast<uint64_t>(timeMs) * kSoundRate / 1000 : 0;
  static const int16_t zeros[kSoundChunk] = {};
  while (samples_ < want && soundPipe_ >= 0)
    if (!SendSound(zeros, static_cast<size_t>(std::min<uint64_t>(want - samples_, kSoundChunk)))) return false;
  return true;
}

bool AsfWriter::EndSound() {
  if (soundPipe_ < 0) return true;
  const bool ok = SendLead();
  ::close(soundPipe_);
  soundPipe_ = -1;
  return ok;
}

bool AsfWriter::WriteSound(int64_t timeMs, const int16_t* pcm, size_t samples) {
  if (!open_) return false;
  if (!Pad(timeMs) || !SendSound(pcm, samples))
    return Fail(error_.empty() ? "sound encoder stopped taking sound" : error_);
  return true;
}

bool AsfWriter::WriteSilence(int64_t timeMs, size_t samples) {
  if (!open_) return false;
  if (!Pad(timeMs + static_cast<int64_t>(samples) * 1000 / kSoundRate))
    return Fail(error_.empty() ? "sound encoder stopped taking sound" : error_);
  return true;
}

bool AsfWriter::Close(int64_t endMs) {
  if (!open_) return false;
  if (!havePicture_) return Fail("no picture written");
  // The sound ends where it was written; the last pictures need none.
  if (!EndSound()) return Fail("sound encoder stopped taking sound");
  if (!EmitUpTo(std::max<int64_t>(endMs, frameMs_)) || !EndPictures())
    return Fail("video encoder stopped taking pictures");
  ::close(pipe_);
  pipe_ = -1;
  const int code = WaitForProgram(encoder_);
  encoder_ = -1;
  if (code != 0) return Fail("encoder failed");
  // The movie reaches the disk before it takes the target's name.
  const int part = ::open(partPath_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = part >= 0 && ::fsync(part) == 0;
  if (part >= 0) ::close(part);
  if (!synced) return Fail("target not writable");
  std::error_code ec;
  std::filesystem::rename(partPath_, target_, ec);
  if (ec) return Fail("target not writable");
  open_ = false;
  return true;
}

void AsfWriter::Cleanup() {
  std::error_code ec;
  std::filesystem::remove(partPath_, ec);
}

void AsfWriter::Abort() {
  // The picture thread may wait on the encoder: the encoder goes first.
  if (queue_) queue_->Cancel();
  if (encoder_ > 0) ::kill(encoder_, SIGTERM);
  writer_.Join();
  queue_.reset();
  for (int* fd : {&pipe_, &soundPipe_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (encoder_ > 0) WaitForProgram(encoder_);
  encoder_ = -1;
  pool_.Clear();
  last_.reset();
  if (open_) Cleanup();
  open_ = false;
}

}  // namespace plat::wmedia
