#include "private_pulse.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace testsupport {

namespace {

// The same layout as the shared test server of scripts/services.sh: the
// microphone is a remapped monitor of a low-latency null sink, since the
// server's own sine and null sources render seconds at a time.
std::string Script(const std::string& socket, bool microphone) {
  std::string s = "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket + "\n" +
                  "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers\n" +
                  "set-default-sink speakers\n";
  if (microphone)
    s += "load-module module-null-sink sink_name=mic_feed rate=32000 channels=1\n"
         "load-module module-remap-source master=mic_feed.monitor source_name=microphone "
         "source_properties='device.description=\"" + std::string(PrivatePulse::kMicrophone) + "\"'\n"
         "set-default-source microphone\n";
  return s;
}

void Keep(const char* name, std::string& value, bool& had) {
  const char* v = std::getenv(name);
  had = v != nullptr;
  if (v) value = v;
}

void Restore(const char* name, const std::string& value, bool had) {
  if (had)
    ::setenv(name, value.c_str(), 1);
  else
    ::unsetenv(name);
}

bool Quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

PrivatePulse::PrivatePulse(bool microphone) {
  Keep("PULSE_SERVER", savedServer_, hadServer_);
  Keep("PULSE_CLIENTCONFIG", savedConfig_, hadConfig_);
  const std::string socket = dir_.File("native");
  dir_.Write("client.conf", "autospawn = no\n");
  dir_.Write("default.pa", Script(socket, microphone));
  dir_.Write("runtime/.keep", "");
  dir_.Write("state/.keep", "");
  ::setenv("PULSE_CLIENTCONFIG", dir_.File("client.conf").c_str(), 1);
  ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

  const std::string log = "--log-target=file:" + dir_.File("pulse.log");
  const std::string script = dir_.File("default.pa");
  // The server's environment is made before the fork: the child of a
  // threaded process may only exec.
  std::vector<std::string> env = {"PULSE_RUNTIME_PATH=" + dir_.File("runtime"),
                                  "PULSE_STATE_PATH=" + dir_.File("state"), "HOME=" + dir_.path()};
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (kv.rfind("PULSE_RUNTIME_PATH=", 0) && kv.rfind("PULSE_STATE_PATH=", 0) && kv.rfind("HOME=", 0))
      env.push_back(kv);
  }
  std::vector<char*> envp;
  for (std::string& kv : env) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::vector<const char*> argv = {"pulseaudio",    "--daemonize=no",       "--exit-idle-time=-1",
                                   "--system=false", "--disallow-exit",      "--use-pid-file=false",
                                   log.c_str(),      "-n",                   "-F",
                                   script.c_str(),   nullptr};
  server_ = ::fork();
  if (server_ == 0) {
    ::execvpe("pulseaudio", const_cast<char* const*>(argv.data()), envp.data());
    ::_exit(127);
  }
  if (server_ < 0) {
    error_ = "fork failed";
    return;
  }
  for (int i = 0; i < 100 && !Answers(); ++i) ::usleep(100000);
  if (!Answers()) {
    error_ = "the private sound server did not start (see " + dir_.File("pulse.log") + ")";
    return;
  }
  if (microphone) {
    feed_ = ::fork();
    if (feed_ == 0) {
      const int zero = ::open("/dev/zero", O_RDONLY);
      ::dup2(zero, 0);
      ::execlp("pacat", "pacat", "--playback", "--latency-msec=10", "-d", "mic_feed", "--rate=32000",
               "--channels=1", "--format=s16le", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // A new null sink hands out its monitor in bursts at first.
    bool delivers = false;
    for (int i = 0; i < 20 && !delivers; ++i) delivers = MicrophoneDelivers();
    if (!delivers) {
      error_ = "the private microphone delivers nothing";
      return;
    }
  }
  ok_ = true;
}

PrivatePulse::~PrivatePulse() {
  Reap(feed_);
  Reap(server_);
  Restore("PULSE_SERVER", savedServer_, hadServer_);
  Restore("PULSE_CLIENTCONFIG", savedConfig_, hadConfig_);
}

bool PrivatePulse::Answers() const { return Quiet("timeout 2 pactl info"); }

bool PrivatePulse::MicrophoneDelivers() const {
  FILE* p = ::popen("timeout 0.5 parec -d microphone --latency-msec=10 --rate=32000 --channels=1 "
                    "--format=s16le 2>/dev/null | wc -c", "r");
  if (!p) return false;
  long bytes = 0;
  if (std::fscanf(p, "%ld", &bytes) != 1) bytes = 0;
  ::pclose(p);
  return bytes >= 16000;  // half a second in half a second
}

// SIGKILL also ends a frozen process, so the wait is bounded.
void PrivatePulse::Reap(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

void PrivatePulse::Kill() { Reap(server_); }

void PrivatePulse::Freeze() {
  if (server_ > 0) ::kill(server_, SIGSTOP);
}

void PrivatePulse::Thaw() {
  if (server_ > 0) ::kill(server_, SIGCONT);
}

}  // namespace testsupport
