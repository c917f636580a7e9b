#include "advedit/wmv_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "advedit/adv_trace.h"
#include "advedit/gen_video.h"
#include "advedit/resampler.h"
#include "core/devices/xvid_encoder.h"
#include "core/format/media_format.h"
#include "core/format/record_reader.h"
#include "core/writer/file_handle.h"

namespace advedit {
namespace {

using plat::wmedia::StreamType;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A fresh file in the temporary folder; empty on failure.
std::string TempFile(const char* prefix) {
  const char* dir = std::getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return {};
  close(fd);
  return tmpl;
}

void Report(const ProgressFn& fn, int64_t value) {
  if (fn) fn(static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100)));
}

// Copies a file over dest through a temporary beside it.
bool CopyOver(const std::string& from, const std::string& dest) {
  File in(std::fopen(from.c_str(), "rb"));
  if (!in) return false;
  const std::string temp = dest + ".part";
  File out(std::fopen(temp.c_str(), "wb"));
  if (!out) return false;
  std::vector<char> buf(1 << 16);
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) ok = std::fwrite(buf.data(), 1, n, out.get()) == n;
  ok = ok && !std::ferror(in.get()) && std::fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0;
  ok = std::fclose(out.release()) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), dest.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// The records of a track file, each checked against the file.
struct TrackReader {
  File f;
  AudioTrackHeader header{};
  std::optional<zq::RecordReader> records;

  bool Open(const std::string& path) {
    f.reset(std::fopen(path.c_str(), "rb"));
    if (!f || fseeko(f.get(), 0, SEEK_END) != 0) return false;
    const off_t size = ftello(f.get());
    if (size < 0 || fseeko(f.get(), 0, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, f.get()) != 1)
      return false;
    records.emplace(f.get(), sizeof header, static_cast<uint64_t>(size));
    records->PassUnknownTags();
    return true;
  }
  // The next record whole; false at the delimiter, the end or a bad length.
  bool Next(std::vector<uint8_t>& rec, RecordHead* head) {
    zq::RecordInfo info;
    if (!records || !records->Next(info)) return false;
    *head = RecordHead{info.tag, info.length, static_cast<uint32_t>(info.timeMs)};
    rec.resize(info.length);
    return records->ReadRecord(rec.data());
  }
};

}  // namespace

bool WmvParser::Open(const std::string& path, bool* hasVideo) {
  audio_ = video_ = 0;
  duration_ = 0;
  if (!reader_.Open(path)) {
    LogMessage("---WmvParser::Open error");
    return false;
  }
  path_ = path;
  for (const auto& s : reader_.Streams()) {
    if (s.type == StreamType::Audio) {
      audio_ = s.number;
      LogMessage("AudioNum:%d", audio_);
      LogMessage("GetStreamNumbers AudioNum:%d Bitrate=%d", audio_, s.bitrate);
    } else if (s.type == StreamType::Video) {
      video_ = s.number;
      LogMessage("VideoNum:%d", video_);
    }
  }
  // The reader gives the play duration with the preroll already removed.
  duration_ = static_cast<int32_t>(std::min<int64_t>(reader_.DurationHns() / 10000, INT32_MAX));
  if (hasVideo) *hasVideo = video_ != 0;
  return true;
}

int64_t WmvParser::GetAvgTimePerFrame() {
  plat::wmedia::VideoFormat f;
  if (video_ == 0) return -1;
  if (!reader_.GetVideoFormat(video_, &f)) return 0;
  return f.avgTimePerFrame;
}

int32_t WmvParser::ExportAudioTrack(const std::string& trackPath, int32_t kbps, const ProgressFn& decodeProgress,
                                    const ProgressFn& encodeProgress) {
  plat::wmedia::AudioFormat fmt;
  if (audio_ == 0 || !reader_.GetAudioFormat(audio_, &fmt)) return -1;
  LogMessage("chan=%d rate=%d bit=%d", fmt.channels, static_cast<int>(fmt.sampleRate), fmt.bitsPerSample);
  std::unique_ptr<CResampler> rs;
  if (fmt.sampleRate != 32000) {
    ResampleParams p;
    p.sourceRate = static_cast<int32_t>(fmt.sampleRate);
    p.inputBits = fmt.bitsPerSample;
    p.channels = fmt.channels;
    rs = p.CreateResampler();
    if (!rs) {
      LogMessage("resample error");
      return -2;
    }
  }
  const std::string pcmPath = TempFile("wav");
  const std::string tempTrack = TempFile("zqa");
  if (pcmPath.empty() || tempTrack.empty()) {
    if (!pcmPath.empty()) std::remove(pcmPath.c_str());
    return -1;
  }
  auto cleanup = [&] {
    std::remove(pcmPath.c_str());
    std::remove(tempTrack.c_str());
  };
  File pcm(std::fopen(pcmPath.c_str(), "wb"));
  if (!pcm || !reader_.SelectStream(audio_)) {
    pcm.reset();
    cleanup();
    return -1;
  }
  bool ok = true;
  auto write = [&](const uint8_t* p, size_t n) { ok = ok && (n == 0 || std::fwrite(p, 1, n, pcm.get()) == n); };
  std::vector<uint8_t> sample;
  int64_t t = 0;
  while (ok && reader_.GetNextSample(sample, &t)) {
    if (rs) {
      rs->input.Append(sample.data(), static_cast<uint32_t>(sample.size()));
      rs->Run(0);
      write(rs->output.bytes(), rs->output.length);
      rs->output.Consume(rs->output.length);
    } else {
      write(sample.data(), sample.size());
    }
    if (duration_ > 0) Report(decodeProgress, t / 10000 * 99 / duration_);
  }
  if (rs) {
    rs->Run(1);
    write(rs->output.bytes(), rs->output.length);
    rs->output.Consume(rs->output.length);
  }
  ok = std::fclose(pcm.release()) == 0 && ok;
  if (!ok) {
    cleanup();
    return -1;
  }
  Report(decodeProgress, 100);
  const int32_t ms = EncodeWaveToTrack(pcmPath, tempTrack, fmt.channels, kbps, encodeProgress);
  const bool copied = ms > 0 && CopyOver(tempTrack, trackPath);
  cleanup();
  return copied ? ms : -1;
}

void ResizeBilinear24(uint8_t* out, int32_t w, int32_t h, const uint8_t* src, int32_t sw, int32_t sh) {
  const double fy = static_cast<double>(sh) / h, fx = static_cast<double>(sw) / w;
  for (int32_t i = 0; i < h; ++i) {
    const double y = fy * i;
    const int32_t y0 = std::min(static_cast<int32_t>(y), sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const double dy = y - y0;
    for (int32_t j = 0; j < w; ++j) {
      const double x = fx * j;
      const int32_t x0 = std::min(static_cast<int32_t>(x), sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const double dx = x - x0;
      for (int c = 0; c < 3; ++c) {
        auto px = [&](int32_t xx, int32_t yy) { return src[(static_cast<size_t>(yy) * sw + xx) * 3 + c]; };
        const double v = (px(x0, y0) * (1 - dx) + px(x1, y0) * dx) * (1 - dy) + (px(x0, y1) * (1 - dx) + px(x1, y1) * dx) * dy;
        out[(static_cast<size_t>(i) * w + j) * 3 + c] = static_cast<uint8_t>(std::min(v + 0.5, 255.0));
      }
    }
  }
}

int32_t WmvParser::ExportCameraTrack(int32_t* sizeCode, const std::string& path, int32_t width, int32_t height,
                                     const ProgressFn& progress) {
  *sizeCode = 0;
  if (video_ == 0) return -1;
  plat::wmedia::VideoFormat fmt;
  if (!reader_.GetVideoFormat(video_, &fmt)) return -1;
  if (fmt.avgTimePerFrame <= 0) return -2;
  *sizeCode = width == 160 && height == 120 ? 1 : 2;
  const int32_t rate = std::max<int32_t>(10, static_cast<int32_t>(10000000 / fmt.avgTimePerFrame));
  const int32_t sw = static_cast<int32_t>(fmt.width), sh = static_cast<int32_t>(fmt.height);
  LogMessage("nBitRate=%d", sw * sh * 5);
  LogMessage("wmvTimePerFrame=%d w=%d h=%d vRate=%d", static_cast<int>(fmt.avgTimePerFrame), sw, sh, rate);
  CXvidEncoder encoder(width, height, rate, static_cast<int32_t>(int64_t{width} * height * 64000 / 19200), 89999999,
                       512);
  if (!encoder.Initialize()) {
    video_ = 0;
    return -1;
  }
  FileHandle out = FileHandle::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (!out.IsOpen()) return -1;
  AudioTrackHeader header{};
  header.version = zq::kAudioTrackVersion;
  header.pictureWidth = static_cast<uint16_t>(width);
  header.pictureHeight = static_cast<uint16_t>(height);
  if (!out.WriteAt(&header, sizeof header, 0) || !reader_.SelectStream(video_)) return -1;
  uint64_t pos = sizeof header, lastKey = sizeof header;
  std::vector<uint8_t> sample, scaled(static_cast<size_t>(width) * height * 3);
  std::vector<uint8_t> rec(zq::kRecordHeadSize + scaled.size() + 65536);
  int64_t t = 0;
  uint32_t timeMs = 0;
  bool first = true;
  while (reader_.GetNextSample(sample, &t)) {
    timeMs = first ? 0 : static_cast<uint32_t>(std::max<int64_t>(t / 10000, 0));
    first = false;
    ResizeBilinear24(scaled.data(), width, height, sample.data(), sw, sh);
    // The reader's rows come top row first, as the camera's do when recorded.
    RecordHead head{};
    const int32_t n = genVideo(encoder, rec.data() + zq::kRecordHeadSize, rec.size() - zq::kRecordHeadSize,
                               scaled.data(), pos - lastKey > 0x200000, &head);
    if (n > 0) {
      head.timeMs = timeMs;
      std::memcpy(rec.data(), &head, sizeof head);
      if (!out.WriteAt(rec.data(), head.length, pos)) return -1;
      pos += head.length;
      if (head.tag == VIDEO) lastKey = pos;
    }
    if (duration_ > 0) Report(progress, int64_t{timeMs} * 99 / duration_);
  }
  if (!out.WriteAt(zq::kEofDelimiter, zq::kEofDelimiterSize, pos)) return -1;
  header.durationMs = timeMs;
  header.endOfData = static_cast<uint32_t>(pos + zq::kEofDelimiterSize);
  if (!out.WriteAt(&header, sizeof header, 0) || !out.Close()) return -1;
  Report(progress, 100);
  return 0;
}

int32_t MergeCameraIntoTrack(const std::string& a, const std::string& c, const std::string& d) {
  TrackReader ra, rc;
  if (!ra.Open(a) || !rc.Open(c)) return 0;
  const std::string temp = d + ".part";
  FileHandle out = FileHandle::Open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (!out.IsOpen()) return 0;
  auto fail = [&] {
    out.Close();
    std::remove(temp.c_str());
    return 0;
  };
  AudioTrackHeader header{};
  header.version = zq::kAudioTrackVersion;
  header.durationMs = ra.header.durationMs;
  header.pictureWidth = rc.header.pictureWidth;
  header.pictureHeight = rc.header.pictureHeight;
  uint64_t pos = sizeof header;
  if (!out.WriteAt(&header, sizeof header, 0)) return fail();
  std::vector<uint8_t> rec, cam;
  RecordHead h{}, ch{};
  bool camPending = false, camDone = false;
  while (ra.Next(rec, &h)) {
    for (;;) {
      if (!camPending) {
        if (camDone) break;
        if (!rc.Next(cam, &ch)) {
          camDone = true;
          break;
        }
        camPending = true;  // held until an audio record is as late
      }
      if (ch.timeMs > h.timeMs) break;
      if (!out.WriteAt(cam.data(), cam.size(), pos)) return fail();
      pos += cam.size();
      camPending = false;
    }
    if (!out.WriteAt(rec.data(), rec.size(), pos)) return fail();
    pos += rec.size();
  }
  if (!out.WriteAt(zq::kEofDelimiter, zq::kEofDelimiterSize, pos)) return fail();
  header.endOfData = static_cast<uint32_t>(pos + zq::kEofDelimiterSize);
  if (!out.WriteAt(&header, sizeof header, 0) || !out.Sync() || !out.Close()) return fail();
  if (std::rename(temp.c_str(), d.c_str()) != 0) {
    std::remove(temp.c_str());
    return 0;
  }
  return 1;
}

int32_t IsWmvConstFrmRate(const std::string& path) {
  if (path.empty() || path.size() > 260) return -3;
  WmvParser parser;
  bool hasVideo = false;
  if (!parser.Open(path, &hasVideo) || parser.duration() <= 0) return -2;
  if (!hasVideo) return -1;
  return parser.GetAvgTimePerFrame() != 0 ? 1 : 0;
}

int32_t ImportWmvFile(const std::string& source, const std::string& trackPath, bool audioOnly, int32_t kbps,
                      const WmvImportProgress& progress) {
  if (source.empty() || source.size() > 260) return -1;
  WmvParser parser;
  bool hasVideo = false;
  if (!parser.Open(source, &hasVideo) || parser.duration() <= 0) {
    LogMessage("DoZqImportWmv: wmv parse error, duration=%d", parser.duration());
    return -1;
  }
  LogMessage("---duration=%d", parser.duration());
  const bool camera = hasVideo && !audioOnly;
  const std::string audioTemp = TempFile("zqa");
  const std::string cameraTemp = camera ? TempFile("zqv") : std::string();
  auto cleanup = [&] {
    if (!audioTemp.empty()) std::remove(audioTemp.c_str());
    if (!cameraTemp.empty()) std::remove(cameraTemp.c_str());
  };
  if (audioTemp.empty() || (camera && cameraTemp.empty())) {
    cleanup();
    return -1;
  }
  if (camera) {
    int32_t code = 0;
    const int32_t r = parser.ExportCameraTrack(&code, cameraTemp, 160, 120, progress.phase[2]);
    if (r < 0) {
      cleanup();
      return r == -2 ? -2 : -1;
    }
  }
  if (parser.ExportAudioTrack(audioTemp, kbps, progress.phase[0], progress.phase[1]) <= 0) {
    cleanup();
    return -1;
  }
  const bool ok = camera ? MergeCameraIntoTrack(audioTemp, cameraTemp, trackPath) == 1 : CopyOver(audioTemp, trackPath);
  cleanup();
  if (!ok) return -1;
  Report(progress.phase[3], 100);
  return 0;
}

}  // namespace advedit
