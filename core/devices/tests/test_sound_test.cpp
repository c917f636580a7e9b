// A test recording of the sine microphone, played back into a sink of the
// test's own and heard again through that sink's monitor.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/devices/volume_exports.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "pulse_fixture.h"
#include "temp_dir.h"

namespace {

std::vector<int16_t> Samples(const std::string& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The largest normalised correlation of `part` against `signal` at any lag.
double BestCorrelation(const std::vector<int16_t>& signal, const std::vector<int16_t>& part, size_t& lag) {
  double best = -1;
  double pp = 0;
  for (int16_t v : part) pp += double(v) * v;
  for (size_t l = 0; l + part.size() <= signal.size(); ++l) {
    double sp = 0, ss = 0;
    for (size_t i = 0; i < part.size(); ++i) {
      sp += double(signal[l + i]) * part[i];
      ss += double(signal[l + i]) * signal[l + i];
    }
    const double c = (ss > 0 && pp > 0) ? sp / std::sqrt(ss * pp) : 0;
    if (c > best) {
      best = c;
      lag = l;
    }
  }
  return best;
}

TEST(TestSound, RecordedTwoSecondsPlayToTheirEnd) {
  REQUIRE_SINE(sine);
  EXPECT_EQ(GetPlayTestTime(), -1);
  testsupport::TempDir dir;
  EXPECT_EQ(PlayTestAudio(dir.File("missing.pcm").c_str()), -1);
  EXPECT_EQ(StartTestRecordAudio((dir.path() + "/no/such/folder.pcm").c_str()), 0);

  // The sink of our own warms up while the microphone records.
  devtest::OwnSink sink;
  ASSERT_TRUE(sink.module.ok());

  // Two seconds of the microphone.
  const std::string file = dir.File("test.pcm");
  {
    devtest::DeviceChoice choice(sine.description, "");
    ASSERT_EQ(OpenVolume(), 0);
    ASSERT_EQ(StartTestRecordAudio(file.c_str()), 1);
    const uint64_t t0 = plat::GetTickCount64();
    while (GetTestRecordTime() < 2000 && plat::GetTickCount64() - t0 < 5000) plat::Sleep(10);
    EXPECT_EQ(StopTestRecordAudio(), 1);
    CloseVolume();
  }
  const int32_t recorded = GetTestRecordTime();
  ASSERT_GE(recorded, 2000);
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes.size(), static_cast<size_t>(recorded) * 64);
  const std::vector<int16_t> recording = Samples(bytes);

  // Played into that sink, heard through its monitor.
  setenv("PULSE_SINK", sink.name.c_str(), 1);
  const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, 32000, 1};
  int err = 0;
  pa_simple* monitor = pa_simple_new(nullptr, "monitor", PA_STREAM_RECORD, (sink.name + ".monitor").c_str(),
                                     "monitor", &sampleFormat, nullptr, nullptr, &err);
  ASSERT_NE(monitor, nullptr) << pa_strerror(err);
  // Sound from before the playback up to well after it.
  std::vector<int16_t> heard(static_cast<size_t>(recorded + 700) * 32);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    pa_simple_read(monitor, heard.data(), heard.size() * 2, &err);
    done = true;
  });
  plat::Sleep(100);
  ASSERT_EQ(PlayTestAudio(file.c_str()), 0);
  int32_t played = 0, last = 0;
  const uint64_t t0 = plat::GetTickCount64();
  for (;;) {
    const int32_t ms = GetPlayTestTime();
    if (ms < 0 && plat::GetTickCount64() - t0 > 200) break;
    if (plat::GetTickCount64() - t0 > 6000) break;
    if (ms >= 0 && last >= 0) {
      EXPECT_GE(ms, last) << "the played time goes back";
    }
    played = std::max(played, ms);
    last = ms;
    plat::Sleep(5);
  }
  const uint64_t playMs = plat::GetTickCount64() - t0;
  reader.join();
  pa_simple_free(monitor);
  unsetenv("PULSE_SINK");
  StopTestAudio();

  EXPECT_GE(played, 2000);
  EXPECT_LE(played, recorded + 100);
  EXPECT_GE(playMs, static_cast<uint64_t>(recorded) - 100) << "playback ended early";
  EXPECT_EQ(GetPlayTestTime(), -1);

  // The monitor carries the recording: all of it, from its first to its
  // last sample (a cut-off end would shorten the loud span).
  size_t first = heard.size(), lastLoud = 0;
  for (size_t i = 0; i < heard.size(); ++i)
    if (std::abs(heard[i]) > 2000) {
      first = std::min(first, i);
      lastLoud = i;
    }
  ASSERT_LT(first, heard.size()) << "nothing was heard";
  const double heardMs = double(lastLoud - first) / 32.0;
  EXPECT_NEAR(heardMs, recorded, 40.0);
  // The same signal: a stretch from the middle and one from the end match.
  for (size_t at : {recording.size() / 2, recording.size() - 4000}) {
    const std::vector<int16_t> part(recording.begin() + at, recording.begin() + at + 2000);
    const size_t from = first + at > 3000 ? first + at - 3000 : 0;
    const std::vector<int16_t> window(heard.begin() + from,
                                      heard.begin() + std::min(heard.size(), from + 8000));
    size_t lag = 0;
    EXPECT_GT(BestCorrelation(window, part, lag), 0.9) << at;
  }
}

TEST(TestSound, StopEndsPlaybackAtOnce) {
  testsupport::TempDir dir;
  // Ten seconds of a tone.
  std::string bytes(640000, '\0');
  for (size_t i = 0; i < bytes.size() / 2; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(i) / 32000));
    std::memcpy(&bytes[i * 2], &v, 2);
  }
  const std::string file = dir.Write("long.pcm", bytes);
  devtest::OwnSink sink;
  if (!sink.module.ok()) GTEST_SKIP() << "no PulseAudio server";
  setenv("PULSE_SINK", sink.name.c_str(), 1);
  ASSERT_EQ(PlayTestAudio(file.c_str()), 0);
  plat::Sleep(300);
  EXPECT_GE(GetPlayTestTime(), 0);
  const uint64_t t0 = plat::GetTickCount64();
  StopTestAudio();
  EXPECT_LT(plat::GetTickCount64() - t0, 1000u);
  EXPECT_EQ(GetPlayTestTime(), -1);
  unsetenv("PULSE_SINK");
}

}  // namespace
