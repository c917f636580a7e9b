#pragma once
// What the device tests need of the test sound server: its sine
// microphone, and sources and sinks of a test's own that it loads and
// unloads (so that no test changes what another one hears).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine/recorder_context.h"
#include "plat/audio/audio.h"

namespace devtest {

inline std::string Pactl(const std::string& args) {
  std::string out;
  FILE* p = popen(("pactl " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

inline bool SineMicrophone(plat::audio::SourceInfo& out) {
  std::vector<plat::audio::SourceInfo> all;
  if (!plat::audio::ListSources(all)) return false;
  for (auto& s : all)
    if (s.description.rfind("Sine", 0) == 0) {
      out = s;
      return true;
    }
  return false;
}

// A module of the test's own, unloaded at the end.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& args) : index_(Pactl("load-module " + args)) {}
  ~LoadedModule() {
    if (ok()) Pactl("unload-module " + index_);
  }
  bool ok() const { return !index_.empty() && index_.find_first_not_of("0123456789") == std::string::npos; }

 private:
  std::string index_;
};

// A silent source named "Brivanta test source <pid>".
struct OwnSource {
  std::string name = "brv_source_" + std::to_string(getpid());
  std::string description = "Brivanta test source " + std::to_string(getpid());
  LoadedModule module{"module-null-source source_name=" + name + " rate=32000 channels=1 'description=\"" +
                      description + "\"'"};
};

// A sink of the test's own at 32 kHz mono; its monitor hears what plays.
// Silence is played into it at low latency, as the test server does for its
// speakers: an idle null sink renders seconds at a time.
struct OwnSink {
  std::string name = "brv_sink_" + std::to_string(getpid());
  LoadedModule module{"module-null-sink sink_name=" + name + " rate=32000 channels=1"};
  pid_t feed = -1;
  OwnSink() {
    if (!module.ok()) return;
    feed = fork();
    if (feed == 0) {
      const int zero = open("/dev/zero", O_RDONLY);
      dup2(zero, 0);
      execlp("pacat", "pacat", "--playback", "--latency-msec=10", "-d", name.c_str(), "--rate=32000",
             "--channels=1", "--format=s16le", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Until the feed plays, a stream would wait for the sink to start.
    for (int i = 0; i < 100 && !FeedPlays(); ++i) usleep(20000);
  }
  bool FeedPlays() const {
    const std::string sinks = Pactl("list short sinks");
    const size_t at = sinks.find(name);
    return at != std::string::npos && sinks.find("RUNNING", at) != std::string::npos &&
           sinks.find('\n', at) > sinks.find("RUNNING", at);
  }
  ~OwnSink() {
    if (feed > 0) {
      kill(feed, SIGTERM);
      waitpid(feed, nullptr, 0);
    }
  }
};

// The process-wide device choice, restored afterwards.
struct DeviceChoice {
  DeviceChoice(std::string audio, std::string video) {
    RecorderGlobals& g = TheRecorderGlobals();
    g.audioDeviceName = std::move(audio);
    g.videoDeviceName = std::move(video);
    g.webcamChosen = g.videoDeviceName.empty() ? 0 : 1;
  }
  ~DeviceChoice() {
    RecorderGlobals& g = TheRecorderGlobals();
    g.audioDeviceName.clear();
    g.videoDeviceName.clear();
    g.webcamChosen = 0;
  }
};

struct TestDevices {
  TestDevices() { setenv("BRIVANTA_TEST_DEVICES", "1", 1); }
  ~TestDevices() { unsetenv("BRIVANTA_TEST_DEVICES"); }
};

}  // namespace devtest

#define REQUIRE_SINE(info)        \
  plat::audio::SourceInfo info;   \
  if (!devtest::SineMicrophone(info)) GTEST_SKIP() << "no PulseAudio server with a sine source"
