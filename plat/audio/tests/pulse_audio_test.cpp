// Runs against the PulseAudio server of the test services: a sine source as
// the microphone and a null sink whose monitor is the system sound.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "child_process.h"
#include "private_pulse.h"
#include "plat/audio/audio.h"
#include "plat/base/ticks.h"
#include "temp_dir.h"

namespace {

using namespace plat::audio;

bool FindSine(SourceInfo& out) {
  std::vector<SourceInfo> all;
  if (!ListSources(all)) return false;
  for (auto& s : all)
    if (s.description.rfind("Sine", 0) == 0) {
      out = s;
      return true;
    }
  return false;
}

#define REQUIRE_SINE(info)                                                   \
  SourceInfo info;                                                           \
  if (!FindSine(info)) GTEST_SKIP() << "no PulseAudio server with a sine source"

TEST(PulseSources, ListedByDescriptionAndFoundExactly) {
  REQUIRE_SINE(sine);
  EXPECT_FALSE(sine.monitor);
  std::vector<SourceInfo> plain, all;
  ASSERT_TRUE(ListSources(plain));
  ASSERT_TRUE(ListSources(all, true));
  for (auto& s : plain) EXPECT_FALSE(s.monitor) << s.name;
  std::string monitor;
  ASSERT_TRUE(DefaultSinkMonitor(monitor));
  bool listed = false;
  for (auto& s : all) listed |= (s.name == monitor && s.monitor);
  EXPECT_TRUE(listed) << monitor;

  SourceInfo found;
  ASSERT_TRUE(FindSourceByDescription(sine.description, found));
  EXPECT_EQ(found.name, sine.name);
  std::string upper = sine.description;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(FindSourceByDescription(upper, found));
  EXPECT_FALSE(FindSourceByDescription(sine.description.substr(1), found));
}

TEST(PulseCapture, DeliversTimedBlocksFromItsOwnThread) {
  REQUIRE_SINE(sine);
  std::mutex m;
  std::vector<CapturedBlock> blocks;
  std::vector<int16_t> peaks;
  std::atomic<bool> otherThread{true};
  const auto caller = std::this_thread::get_id();
  auto stream = CaptureStream::Open(sine.name, Format{}, 4096, [&](const CapturedBlock& b) {
    std::lock_guard lock(m);
    if (std::this_thread::get_id() == caller) otherThread = false;
    blocks.push_back(b);
    const auto* s = reinterpret_cast<const int16_t*>(b.data);
    int16_t peak = 0;
    for (uint32_t i = 0; i < b.bytes / 2; ++i) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s[i])));
    peaks.push_back(peak);
  });
  ASSERT_NE(stream, nullptr);
  const uint64_t t0 = plat::GetTickCount64();
  ASSERT_TRUE(stream->Start());
  plat::Sleep(1000);
  stream->Stop();
  const uint64_t ran = plat::GetTickCount64() - t0;
  const size_t count = blocks.size();
  plat::Sleep(200);
  std::lock_guard lock(m);
  EXPECT_EQ(blocks.size(), count) << "a callback after Stop";
  EXPECT_TRUE(otherThread.load());
  // 64 ms blocks for about a second; the server may hold back a block or two.
  EXPECT_GE(count, 12u);
  EXPECT_LE(count, ran / 64 + 2);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].bytes, 4096u);
    EXPECT_EQ(blocks[i].stopTime - blocks[i].startTime, 640000);
    EXPECT_EQ(blocks[i].startTime, static_cast<int64_t>(i) * 640000);
    EXPECT_GT(peaks[i], 1000) << "the sine is silent in block " << i;
  }
}

TEST(PulseCapture, RefusesUnknownSourcesAndFormats) {
  REQUIRE_SINE(sine);
  std::string error;
  EXPECT_EQ(CaptureStream::Open("no-such-source", Format{}, 4096, nullptr, &error), nullptr);
  EXPECT_NE(error.find("no-such-source"), std::string::npos);
  EXPECT_EQ(CaptureStream::Open(sine.name, Format{1, 24, 32000}, 4096, nullptr), nullptr);
  EXPECT_EQ(CaptureStream::Open(sine.name, Format{2, 16, 32000}, 4098, nullptr), nullptr);
}

// A sink of the test's own, loaded and unloaded with pactl.
class ScratchSink {
 public:
  ScratchSink() {
    name_ = "brv_mixer_test_" + std::to_string(getpid());
    const std::string cmd = "pactl load-module module-null-sink sink_name=" + name_;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, p)) module_ = std::atoi(buf);
      pclose(p);
    }
  }
  ~ScratchSink() {
    if (module_ >= 0) std::system(("pactl unload-module " + std::to_string(module_)).c_str());
  }
  bool ok() const { return module_ >= 0; }
  std::string monitor() const { return name_ + ".monitor"; }

 private:
  std::string name_;
  int module_ = -1;
};

// On a source of its own, so that the levels the other tests measure at the
// same time stay as they are.
TEST(PulseMixer, VolumeAndMuteOfASource) {
  REQUIRE_SINE(sine);
  ScratchSink sink;
  ASSERT_TRUE(sink.ok());
  const std::string monitor = sink.monitor();
  uint32_t before = 0;
  bool mutedBefore = false;
  ASSERT_TRUE(GetSourceVolume(monitor, before));
  ASSERT_TRUE(GetSourceMute(monitor, mutedBefore));
  ASSERT_TRUE(SetSourceVolume(monitor, kVolumeNorm / 2));
  uint32_t v = 0;
  ASSERT_TRUE(GetSourceVolume(monitor, v));
  EXPECT_NEAR(v, kVolumeNorm / 2, 2);
  ASSERT_TRUE(SetSourceMute(monitor, !mutedBefore));
  bool muted = mutedBefore;
  ASSERT_TRUE(GetSourceMute(monitor, muted));
  EXPECT_EQ(muted, !mutedBefore);
  EXPECT_TRUE(SetSourceVolume(monitor, before));
  EXPECT_TRUE(SetSourceMute(monitor, mutedBefore));
  EXPECT_FALSE(GetSourceVolume("no-such-source", v));
  EXPECT_FALSE(SetSourceMute("no-such-source", true));
}

// A server that takes the connection and never answers.
TEST_CHILD(silent_server) {
  testsupport::TempDir dir;
  const std::string path = dir.File("native");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) return 2;
  setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
  std::vector<SourceInfo> list;
  const bool listed = ListSources(list);
  std::printf("listed=%d\n", listed ? 1 : 0);
  close(fd);
  return 0;
}

TEST(PulseSources, SilentServerTimesOut) {
  std::string out;
  ASSERT_EQ(testsupport::RunChild("silent_server", {}, &out), 0);
  EXPECT_EQ(out, "listed=0\n");
}

// A stream whose server or source goes away says it is lost, delivers
// nothing more and still stops at once.
struct Ending {
  const char* name;
  void (*end)(testsupport::PrivatePulse&);
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class PulseCaptureEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(PulseCaptureEnds, TheStreamIsLost) {
  testsupport::PrivatePulse pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  SourceInfo mic;
  ASSERT_TRUE(FindSourceByDescription(testsupport::PrivatePulse::kMicrophone, mic));
  std::atomic<int> blocks{0};
  auto stream = CaptureStream::Open(mic.name, Format{}, 4096, [&](const CapturedBlock&) { ++blocks; });
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Start());
  const uint64_t t0 = plat::GetTickCount64();
  while (blocks.load() < 5 && plat::GetTickCount64() - t0 < 3000) plat::Sleep(10);
  ASSERT_GE(blocks.load(), 5);
  EXPECT_FALSE(stream->Lost());
  GetParam().end(pulse);
  const uint64_t t1 = plat::GetTickCount64();
  while (!stream->Lost() && plat::GetTickCount64() - t1 < 3000) plat::Sleep(10);
  EXPECT_TRUE(stream->Lost());
  const int atLoss = blocks.load();
  plat::Sleep(300);
  EXPECT_EQ(blocks.load(), atLoss);
  const uint64_t t2 = plat::GetTickCount64();
  stream->Stop();
  stream.reset();
  EXPECT_LT(plat::GetTickCount64() - t2, 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulseCaptureEnds,
    ::testing::Values(Ending{"ServerKilled", [](testsupport::PrivatePulse& p) { p.Kill(); }},
                      // The microphone goes, the connection stays: the stream is
                      // not moved to another source.
                      Ending{"SourceRemoved",
                             [](testsupport::PrivatePulse&) {
                               ASSERT_EQ(std::system("pactl unload-module module-remap-source"), 0);
                             }}),
    [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

}  // namespace

