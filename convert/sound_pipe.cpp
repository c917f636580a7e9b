#include "convert/sound_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "plat/wmedia/program_run.h"

namespace convert {

AacSoundPipe::~AacSoundPipe() { Finish(); }

bool AacSoundPipe::Start(const std::string& ffmpeg, const std::string& path, int channels, int rate, int kbps) {
  Finish();
  data_ = 0;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const std::vector<std::string> argv = {ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar",
                                         std::to_string(rate), "-ac", std::to_string(channels), "-i", "pipe:0",
                                         "-c:a", "aac", "-ac", "1", "-b:a", std::to_string(kbps) + "k", "-ar",
                                         "32000", "-f", "mp4", path};
  // Room for half a minute of sound: the pictures' thread never waits on the encoder.
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  pid_ = plat::wmedia::SpawnProgram(argv, fds[0]);
  ::close(fds[0]);
  if (pid_ < 0) {
    ::close(fds[1]);
    return false;
  }
  pipe_ = fds[1];
  return true;
}

bool AacSoundPipe::Append(const void* pcm, size_t n) {
  if (pipe_ < 0 || !plat::wmedia::WriteToProgram(pipe_, pcm, n)) return false;
  data_ += n;
  return true;
}

bool AacSoundPipe::Finish() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (pid_ < 0) return false;
  const int code = plat::wmedia::WaitForProgram(pid_);
  pid_ = -1;
  return code == 0;
}

}  // namespace convert
