#include "plat/wmedia/asf_reader.h"

#include "plat/wmedia/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace plat::wmedia {
namespace {

std::mutex g_programsLock;
std::string g_ffprobe = "ffprobe";
std::string g_ffmpeg = "ffmpeg";

// Starts argv with its standard output on a pipe (input and errors on
// /dev/null); the read end, or -1.
int SpawnReader(const std::vector<std::string>& args, pid_t* pid) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  *pid = SpawnProgram(args, -1, fds[1]);
  close(fds[1]);
  if (*pid < 0) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

// Reads exactly n bytes unless the pipe ends first; the count read.
size_t ReadFull(int fd, uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The whole output of a program (at most limit bytes) and whether it ended
// with exit code 0.
// A crafted file can keep ffprobe busy for as long as it likes: the probes
// end by a deadline long enough for a big real file's packet list.
constexpr int kProbeDeadlineMs = 120000;

bool RunCapture(const std::vector<std::string>& args, std::string* out, size_t limit = 64u << 20) {
  return ReadProgramOutput(args, *out, limit, kProbeDeadlineMs);
}

// "file:" keeps a path that looks like an option or a protocol a path.
std::string Input(const std::string& path) { return "file:" + path; }

// Largest picture side read, and most pixels one byte of the file may stand
// for (as the suite's own media files).
constexpr int32_t kMaxSide = 8192;
constexpr int64_t kMaxPixelsPerByte = 4096;

int32_t ToInt(const std::string& v) {
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  if (end == v.c_str() || n < 0 || n > INT32_MAX) return 0;
  return static_cast<int32_t>(n);
}

}  // namespace

void SyncReader::SetPrograms(const std::string& ffprobe, const std::string& ffmpeg) {
  std::lock_guard lock(g_programsLock);
  g_ffprobe = ffprobe;
  g_ffmpeg = ffmpeg;
}

bool SyncReader::Open(const std::string& path) {
  Close();
  std::string probe;
  {
    std::lock_guard lock(g_programsLock);
    probe = g_ffprobe;
  }
  std::string text;
  if (!RunCapture({probe, "-v", "error", "-show_entries",
                   "stream=index,codec_type,sample_rate,channels,width,height,bit_rate:format=duration,format_name",
                   "-of", "default=noprint_wrappers=1", Input(path)},
                  &text, 1u << 20))
    return false;
  std::istringstream lines(text);
  std::string line;
  double duration = 0;
  std::string formatName;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "index") {
      probed_.emplace_back();
      probed_.back().index = ToInt(value);
    } else if (key == "duration") {
      duration = std::strtod(value.c_str(), nullptr);
    } else if (key == "format_name") {
      formatName = value;
    } else if (!probed_.empty()) {
      Probed& p = probed_.back();
      if (key == "codec_type") p.codecType = value;
      else if (key == "sample_rate") p.sampleRate = ToInt(value);
      else if (key == "channels") p.channels = ToInt(value);
      else if (key == "width") p.width = ToInt(value);
      else if (key == "height") p.height = ToInt(value);
      else if (key == "bit_rate") p.bitrate = ToInt(value);
    }
  }
  if (formatName != "asf" || probed_.empty() || probed_.size() > 127 || !std::isfinite(duration) ||
      duration < 0 || duration > 1e6) {
    probed_.clear();
    return false;
  }
  for (size_t i = 0; i < probed_.size(); ++i) {
    StreamInfo s;
    s.number = static_cast<uint16_t>(i + 1);
    s.index = probed_[i].index;
    s.type = probed_[i].codecType == "audio"   ? StreamType::Audio
             : probed_[i].codecType == "video" ? StreamType::Video
                                               : StreamType::Other;
    s.bitrate = probed_[i].bitrate;
    streams_.push_back(s);
  }
  durationHns_ = static_cast<int64_t>(std::llround(duration * 1e7));
  path_ = path;
  open_ = true;
  return true;
}

void SyncReader::Close() {
  StopPipe();
  open_ = false;
  streams_.clear();
  probed_.clear();
  frameTimes_.clear();
  loadedTimesFor_ = -1;
  durationHns_ = 0;
}

const SyncReader::Probed* SyncReader::Find(uint16_t stream) const {
  if (!open_ || stream == 0 || stream > probed_.size()) return nullptr;
  return &probed_[stream - 1];
}

bool SyncReader::GetAudioFormat(uint16_t stream, AudioFormat* out) const {
  const Probed* p = Find(stream);
  if (!p || p->codecType != "audio" || p->sampleRate <= 0 || p->sampleRate > 768000 || p->channels <= 0)
    return false;
  out->channels = static_cast<uint16_t>(std::min(p->channels, 2));
  out->sampleRate = static_cast<uint32_t>(p->sampleRate);
  out->bitsPerSample = 16;
  return true;
}

bool SyncReader::LoadFrameTimes(const Probed& p) {
  if (loadedTimesFor_ == p.index) return true;
  std::string probe;
  {
    std::lock_guard lock(g_programsLock);
    probe = g_ffprobe;
  }
  std::string text;
  if (!RunCapture({probe, "-v", "error", "-select_streams", std::to_string(p.index), "-show_entries",
                   "packet=pts_time", "-of", "csv=p=0", Input(path_)},
                  &text))
    return false;
  frameTimes_.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line == "N/A") continue;
    const double t = std::strtod(line.c_str(), nullptr);
    if (std::isfinite(t) && t >= -1e6 && t <= 1e6) frameTimes_.push_back(std::llround(t * 1e7));
  }
  std::sort(frameTimes_.begin(), frameTimes_.end());
  loadedTimesFor_ = p.index;
  return true;
}

bool SyncReader::GetVideoFormat(uint16_t stream, VideoFormat* out) {
  const Probed* p = Find(stream);
  if (!p || p->codecType != "video" || p->width <= 0 || p->height <= 0 || p->width > kMaxSide ||
      p->height > kMaxSide)
    return false;
  // A picture size is the file's word only as far as its bytes could hold it.
  struct stat st{};
  if (::stat(path_.c_str(), &st) != 0 ||
      int64_t{p->width} * p->height > static_cast<int64_t>(st.st_size) * kMaxPixelsPerByte)
    return false;
  if (!LoadFrameTimes(*p)) return false;
  out->width = static_cast<uint32_t>(p->width);
  out->height = static_cast<uint32_t>(p->height);
  out->avgTimePerFrame = 0;
  if (frameTimes_.size() >= 2) {
    // ASF stamps are whole milliseconds: evenly spaced pictures differ from
    // the mean spacing by less than one.
    const double mean = static_cast<double>(frameTimes_.back() - frameTimes_.front()) / (frameTimes_.size() - 1);
    bool even = mean > 0;
    for (size_t i = 1; i < frameTimes_.size() && even; ++i)
      even = std::fabs(static_cast<double>(frameTimes_[i] - frameTimes_[i - 1]) - mean) <= 10000.0;
    if (even) out->avgTimePerFrame = std::llround(mean);
  }
  return true;
}

void SyncReader::StopPipe() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  selected_ = 0;
}

bool SyncReader::SelectStream(uint16_t stream) {
  StopPipe();
  const Probed* p = Find(stream);
  if (!p) return false;
  std::string ffmpeg;
  {
    std::lock_guard lock(g_programsLock);
    ffmpeg = g_ffmpeg;
  }
  std::vector<std::string> args = {ffmpeg, "-nostdin", "-v", "error", "-i", Input(path_), "-map",
                                   "0:" + std::to_string(p->index)};
  if (p->codecType == "audio") {
    AudioFormat f;
    if (!GetAudioFormat(stream, &f)) return false;
    args.insert(args.end(), {"-ac", std::to_string(f.channels), "-c:a", "pcm_s16le", "-f", "s16le", "pipe:1"});
    bytesPerSecond_ = f.sampleRate * f.channels * 2;
    sampleBytes_ = 4096u * f.channels * 2;
  } else if (p->codecType == "video") {
    VideoFormat f;
    if (!GetVideoFormat(stream, &f)) return false;
    args.insert(args.end(), {"-fps_mode", "passthrough", "-pix_fmt", "bgr24", "-f", "rawvideo", "pipe:1"});
    sampleBytes_ = static_cast<size_t>(f.width) * f.height * 3;
  } else {
    return false;
  }
  fd_ = SpawnReader(args, &child_);
  if (fd_ < 0) {
    child_ = -1;
    return false;
  }
  selected_ = stream;
  delivered_ = 0;
  return true;
}

bool SyncReader::GetNextSample(std::vector<uint8_t>& data, int64_t* timeHns) {
  if (fd_ < 0 || selected_ == 0) return false;
  data.resize(sampleBytes_);
  const size_t got = ReadFull(fd_, data.data(), sampleBytes_);
  const Probed* p = Find(selected_);
  if (p->codecType == "audio") {
    const size_t frameBytes = bytesPerSecond_ / (p->sampleRate > 0 ? static_cast<uint32_t>(p->sampleRate) : 1);
    data.resize(got - got % frameBytes);
    if (data.empty()) {
      StopPipe();
      return false;
    }
    *timeHns = static_cast<int64_t>(delivered_ * 10000000ull / (bytesPerSecond_ / frameBytes));
    delivered_ += data.size() / frameBytes;
    return true;
  }
  if (got < sampleBytes_) {
    StopPipe();
    return false;
  }
  if (delivered_ < frameTimes_.size()) {
    *timeHns = frameTimes_[delivered_];
  } else {
    *timeHns = frameTimes_.empty() ? 0 : frameTimes_.back();
  }
  ++delivered_;
  return true;
}

}  // namespace plat::wmedia
