#pragma once
// The MP4 export's sound encoded while its pictures are: the decoded PCM
// goes through a pipe into an ffmpeg process that writes AAC in an MP4
// file, so that the final mux only copies both streams.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace convert {

class AacSoundPipe {
 public:
  AacSoundPipe() = default;
  ~AacSoundPipe();  // an encoder still running is ended
  AacSoundPipe(const AacSoundPipe&) = delete;
  AacSoundPipe& operator=(const AacSoundPipe&) = delete;

  // 16-bit PCM of channels x rate in; mono AAC at 32000 Hz and kbps out.
  bool Start(const std::string& ffmpeg, const std::string& path, int channels, int rate, int kbps);
  // False once the encoder has gone away.
  bool Append(const void* pcm, size_t n);
  uint64_t DataBytes() const { return data_; }
  // Ends the input and waits for the encoder; true when its file is complete.
  bool Finish();

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  uint64_t data_ = 0;
};

}  // namespace convert
