#pragma once
// A PulseAudio server of one test's own, for tests that end, freeze or do
// without the sound server: the shared test server must stay up for the
// others.  It has a null sink "speakers" and, when asked, a microphone
// "Private microphone" that hears silence fed in real time.  While it lives
// PULSE_SERVER names it; the old value comes back at the end.
#include <sys/types.h>

#include <string>

#include "temp_dir.h"

namespace testsupport {

class PrivatePulse {
 public:
  explicit PrivatePulse(bool microphone = true);
  ~PrivatePulse();
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  // The server answers (and its microphone delivers, when it has one).
  bool ok() const { return ok_; }
  // Why not, for the test's message.
  const std::string& error() const { return error_; }

  // Ends the server at once, as a crash does.
  void Kill();
  // Stops and resumes the server's process: it keeps its connections and
  // answers nothing meanwhile.
  void Freeze();
  void Thaw();

  static constexpr char kMicrophone[] = "Private microphone";

 private:
  bool Answers() const;
  bool MicrophoneDelivers() const;
  void Reap(pid_t& pid);

  TempDir dir_;
  pid_t server_ = -1;
  pid_t feed_ = -1;
  bool ok_ = false;
  std::string error_;
  std::string savedServer_, savedConfig_;
  bool hadServer_ = false, hadConfig_ = false;
};

}  // namespace testsupport
