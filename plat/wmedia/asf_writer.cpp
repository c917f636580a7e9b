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
  // The parts live beside the target, so that the final rename stays on one file system.
  videoPath_ = target + ".video.part";
  soundAsfPath_ = target + ".sound-asf.part";
  partPath_ = target + ".part";
  open_ = true;  // from here on a failure removes the parts
  if (!StartSoundEncoder()) return Fail("ffmpeg not started");
  leadSent_ = false;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail("no pipe");
  const std::string size = std::to_string(video_.width) + "x" + std::to_string(video_.height);
  const std::vector<std::string> argv = {
      ffmpeg_, "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size,
      "-framerate", std::to_string(fps), "-i", "pipe:0", "-c:v", video_.encoder, "-b:v",
      std::to_string(video_.bitRate), "-g", std::to_string(keyEvery), "-pix_fmt", "yuv420p", "-f", "asf",
      videoPath_};
  // Room for most of a picture: the encoder reads while we compose the next.
  ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);
  encoder_ = SpawnProgram(argv, fds[0]);
  ::close(fds[0]);
  pipe_ = fds[1];
  if (encoder_ < 0) return Fail("ffmpeg not started");
  pool_.clear();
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
  return true;
}

// The sound is encoded as it arrives, beside the pictures, into a stream of
// its own that starts at 0 as the pictures do; the two are put together
// unchanged at the end.
bool AsfWriter::StartSoundEncoder() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const std::vector<std::string> argv = {ffmpeg_,
                                         "-nostdin",
                                         "-loglevel",
                                         "error",
                                         "-y",
                                         "-f",
                                         "s16le",
                                         "-ar",
                                         std::to_string(kSoundRate),
                                         "-ac",
                                         "1",
                                         "-i",
                                         "pipe:0",
                                         "-c:a",
                                         audio_.encoder,
                                         "-ar",
                                         std::to_string(audio_.audio.samplesPerSecond),
                                         "-ac",
                                         std::to_string(audio_.audio.channels),
                                         "-b:a",
                                         std::to_string(audio_.bitRate),
                                         "-f",
                                         "asf",
                                         soundAsfPath_};
  ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);  // the pictures' thread never waits on the sound
  soundEncoder_ = SpawnProgram(argv, fds[0]);
  ::close(fds[0]);
  soundPipe_ = fds[1];
  return soundEncoder_ >= 0;
}

std::shared_ptr<std::vector<uint8_t>> AsfWriter::FreePicture() {
  // A buffer only the pool holds is neither queued nor being written.
  for (auto& p : pool_)
    if (p.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);  // the writer's last read of it is done
      return p;
    }
  const size_t luma = static_cast<size_t>(video_.width) * video_.height;
  pool_.push_back(std::make_shared<std::vector<uint8_t>>(luma + luma / 2));
  return pool_.back();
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
    if (!queue_->Push(last_)) return false;
    ++frames_;
  }
  return true;
}

bool AsfWriter::WritePicture(int64_t timeMs, const uint8_t* pixels) {
  if (!open_) return false;
  if (!EmitUpTo(timeMs)) return Fail("video encoder stopped taking pictures");
  // Converted once however often it is repeated; the encoder takes I420 as is.
  const int w = video_.width, h = video_.height;
  std::shared_ptr<std::vector<uint8_t>> picture = FreePicture();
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

bool AsfWriter::Pad(int64_t timeMs) {
  if (!SendLead()) return false;
  const uint64_t want = timeMs > 0 ? static_cast<uint64_t>(timeMs) * kSoundRate / 1000 : 0;
  static const int16_t zeros[1024] = {};
  while (samples_ < want) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want - samples_, 1024));
    if (!WriteToProgram(soundPipe_, zeros, n * 2)) return false;
    samples_ += n;
  }
  return true;
}

bool AsfWriter::WriteSound(int64_t timeMs, const int16_t* pcm, size_t samples) {
  if (!open_) return false;
  if (!Pad(timeMs) || !WriteToProgram(soundPipe_, pcm, samples * 2)) return Fail("sound encoder stopped taking sound");
  samples_ += samples;
  return true;
}

bool AsfWriter::WriteSilence(int64_t timeMs, size_t samples) {
  if (!open_) return false;
  if (!Pad(timeMs + static_cast<int64_t>(samples) * 1000 / kSoundRate))
    return Fail("sound encoder stopped taking sound");
  return true;
}

bool AsfWriter::Close(int64_t endMs) {
  if (!open_) return false;
  if (!havePicture_) return Fail("no picture written");
  if (!EmitUpTo(std::max<int64_t>(endMs, frameMs_)) || !EndPictures())
    return Fail("video encoder stopped taking pictures");
  if (!SendLead()) return Fail("sound encoder stopped taking sound");
  ::close(pipe_);
  pipe_ = -1;
  ::close(soundPipe_);
  soundPipe_ = -1;
  const int vcode = WaitForProgram(encoder_);
  encoder_ = -1;
  const int scode = WaitForProgram(soundEncoder_);
  soundEncoder_ = -1;
  if (vcode != 0) return Fail("video encoder failed");
  if (scode != 0) return Fail("sound encoder failed");
  const std::vector<std::string> argv = {ffmpeg_, "-nostdin", "-loglevel", "error", "-y", "-i", videoPath_, "-i",
                                         soundAsfPath_, "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-f", "asf",
                                         partPath_};
  const pid_t mux = SpawnProgram(argv, -1);
  if (mux < 0) return Fail("ffmpeg not started");
  if (WaitForProgram(mux) != 0) return Fail("muxing failed");
  // The movie reaches the disk before it takes the target's name.
  const int part = ::open(partPath_.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = part >= 0 && ::fsync(part) == 0;
  if (part >= 0) ::close(part);
  if (!synced) return Fail("target not writable");
  std::error_code ec;
  std::filesystem::rename(partPath_, target_, ec);
  if (ec) return Fail("target not writable");
  Cleanup();
  open_ = false;
  return true;
}

void AsfWriter::Cleanup() {
  std::error_code ec;
  std::filesystem::remove(videoPath_, ec);
  std::filesystem::remove(soundAsfPath_, ec);
  std::filesystem::remove(partPath_, ec);
}

void AsfWriter::Abort() {
  // The picture thread may wait on the encoder: the encoder goes first.
  if (queue_) queue_->Cancel();
  for (pid_t* p : {&encoder_, &soundEncoder_})
    if (*p > 0) ::kill(*p, SIGTERM);
  writer_.Join();
  queue_.reset();
  for (int* fd : {&pipe_, &soundPipe_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  for (pid_t* p : {&encoder_, &soundEncoder_}) {
    if (*p > 0) WaitForProgram(*p);
    *p = -1;
  }
  pool_.clear();
  last_.reset();
  if (open_) Cleanup();
  open_ = false;
}

}  // namespace plat::wmedia
