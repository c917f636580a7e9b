#pragma once
// Synchronous reader of Windows Media (ASF: WMA/WMV) files over the ffprobe
// and ffmpeg programs: the streams, their output formats and the duration
// from ffprobe, then the decoded samples of one stream at a time through a
// pipe (16-bit PCM for sound, BGR24 pictures for video).
#include "plat/base/export.h"
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::wmedia {

enum class StreamType { Audio, Video, Other };

struct StreamInfo {
  uint16_t number = 0;  // 1-based, as the file's profile numbers its streams
  int index = 0;        // the demuxer's stream index
  StreamType type = StreamType::Other;
  int32_t bitrate = 0;
};

// What the reader delivers for a sound stream: always 16-bit PCM, the
// source's rate, one or two channels (more are mixed down to two).
struct AudioFormat {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 16;
};

// Pictures are width x height BGR24, top row first.  avgTimePerFrame is in
// 100-ns units, 0 when the frame times are not evenly spaced.
struct VideoFormat {
  uint32_t width = 0, height = 0;
  int64_t avgTimePerFrame = 0;
};

class BRV_EXPORT SyncReader {
 public:
  SyncReader() = default;
  ~SyncReader() { Close(); }
  SyncReader(const SyncReader&) = delete;
  SyncReader& operator=(const SyncReader&) = delete;

  // False when the programs are missing or the file is not a media file.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return open_; }

  const std::vector<StreamInfo>& Streams() const { return streams_; }
  // The play duration in 100-ns units.
  int64_t DurationHns() const { return durationHns_; }
  bool GetAudioFormat(uint16_t stream, AudioFormat* out) const;
  bool GetVideoFormat(uint16_t stream, VideoFormat* out);

  // Starts the samples of one stream from its beginning.
  bool SelectStream(uint16_t stream);
  // The next sample of the selected stream (sound: up to 4096 frames;
  // video: one picture) and its time in 100-ns units; false at the end or
  // on a failure.
  bool GetNextSample(std::vector<uint8_t>& data, int64_t* timeHns);

  // Programs used; tests may point them elsewhere.
  static void SetPrograms(const std::string& ffprobe, const std::string& ffmpeg);

 private:
  struct Probed {
    std::string codecType;
    int index = -1;
    int32_t sampleRate = 0, channels = 0, width = 0, height = 0, bitrate = 0;
  };
  const Probed* Find(uint16_t stream) const;
  bool LoadFrameTimes(const Probed& p);
  void StopPipe();

  bool open_ = false;
  std::string path_;
  std::vector<StreamInfo> streams_;
  std::vector<Probed> probed_;
  int64_t durationHns_ = 0;

  // The selected stream's decoding pipe.
  pid_t child_ = -1;
  int fd_ = -1;
  uint16_t selected_ = 0;
  size_t sampleBytes_ = 0;
  uint64_t delivered_ = 0;        // samples (sound frames or pictures) so far
  uint32_t bytesPerSecond_ = 0;   // sound
  std::vector<int64_t> frameTimes_;  // video, sorted, 100-ns
  int loadedTimesFor_ = -1;
};

}  // namespace plat::wmedia
