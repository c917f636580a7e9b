#pragma once
// The first phase of the audio-edited save: the sound segments become one
// temporary track of AUDIO records, one every 64 ms of the new timeline.
// Silence and volume segments are encoded anew; copy segments move the
// source's records with new times.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "plat/base/export.h"

#include "advedit/adv_types.h"
#include "advedit/audio_decoder.h"
#include "core/audio/vorbis_coder.h"
#include "core/writer/stream_buffer.h"

namespace plat {
class JobProgress;
}  // namespace plat

namespace advedit {

// Per 16-bit sample: scaled by volPercent / 100 toward zero, clipped to
// +-32767 at the threshold 3276700 / volPercent.
BRV_EXPORT void ScaleVolume(const int16_t* in, int16_t* out, size_t bytes, int32_t volPercent);

class CAdvEditorAudioEnc {
 public:
  // progress phase 0 follows the encoding when given.
  explicit CAdvEditorAudioEnc(plat::JobProgress* progress = nullptr) : progress_(progress) {}

  // Writes the track to trackPath from the sources (0: a media file, the
  // others audio-track files).  True when every segment was written.
  bool Encode(const std::string& trackPath, const std::vector<std::string>& sources,
              const std::vector<AudioSegRecord>& segments);

 private:
  bool Restart(int32_t pos);
  // Encodes the ring's block into one record and writes it to out.
  bool EncodeOne(FILE* out);
  void SetProgress(int64_t t);

  plat::JobProgress* progress_;
  std::unique_ptr<VorbisCOder> encoder_;
  std::unique_ptr<CSyncBuffer> m_pWavBuf;
  int32_t start_ = 0;
  uint32_t time_ = 0;
  int32_t bitrate_ = 0;
  int64_t total_ = 0;
};

}  // namespace advedit
