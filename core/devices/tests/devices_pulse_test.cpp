// Device lists, binding, device modes, level, mixer and the audio-track
// device against the test sound server and the test cameras.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/audio/audio_track.h"
#include "core/devices/av_device.h"
#include "core/devices/device_list.h"
#include "core/devices/volume_exports.h"
#include "plat/base/ticks.h"
#include "pulse_fixture.h"
#include "temp_dir.h"

namespace {

using devtest::DeviceChoice;
using devtest::OwnSource;
using devtest::TestDevices;

TEST(DeviceList, NamesEverySourceOfTheServerInItsOrder) {
  REQUIRE_SINE(sine);
  OwnSource own;
  ASSERT_TRUE(own.module.ok());
  char buffer[1024];
  // Other tests add and remove sources of their own on the shared server:
  // compare with a list that stood still around the query.
  auto Listed = [] {
    std::vector<plat::audio::SourceInfo> sources;
    std::string text;
    if (!plat::audio::ListSources(sources)) return std::string("(no list)");
    for (const auto& s : sources) text += (text.empty() ? "" : "_&&_") + s.description + "##AUDIO";
    return text;
  };
  std::string before, expected;
  for (int attempt = 0; attempt < 20; ++attempt) {
    before = Listed();
    ASSERT_EQ(zqQueryAudioDevice(buffer, sizeof buffer), 1);
    expected = Listed();
    if (before == expected) break;
  }
  ASSERT_EQ(before, expected) << "the server's sources never stood still";
  EXPECT_EQ(std::string(buffer), expected);
  const auto entries = SplitDeviceList(buffer);
  int found = 0;
  for (const auto& [name, tag] : entries) {
    EXPECT_EQ(tag, "AUDIO");
    found += name == sine.description || name == own.description;
    EXPECT_EQ(name.find(".monitor"), std::string::npos) << "a sink's monitor is not a microphone";
  }
  EXPECT_EQ(found, 2);
}

TEST(DeviceList, CamerasWithTheDvCameraInFront) {
  TestDevices env;
  char buffer[1024];
  ASSERT_EQ(zqQueryVideoDevice(buffer, sizeof buffer), 1);
  const auto entries = SplitDeviceList(buffer);
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"Test DV camera", "DV"}));
  EXPECT_EQ(entries[entries.size() - 3].first, "Test pattern camera");
  EXPECT_EQ(entries[entries.size() - 2], (std::pair<std::string, std::string>{"Test UYVY camera", "WEBCAM"}));
  EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"Test camera (unplugs)", "WEBCAM"}));
}

TEST(Binding, OnlyTheWholeNameInItsCaseBinds) {
  REQUIRE_SINE(sine);
  OwnSource own;
  ASSERT_TRUE(own.module.ok());
  TestDevices env;
  std::string upper = own.description;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string name;
    int audio;
  } cases[] = {{own.description, 1},
               {sine.description, 1},
               {"Brivanta test source", 0},  // the beginning of a name
               {own.description + " ", 0},
               {upper, 0},
               {"", 0}};
  for (const auto& c : cases) {
    CAVDevice d;
    EXPECT_EQ(d.BindAudioDevice(c.name), c.audio) << c.name;
    EXPECT_EQ(d.audioBound(), c.audio == 1) << c.name;
  }
  CAVDevice d;
  EXPECT_EQ(d.BindVideoDevice("Test pattern camera"), 1);
  EXPECT_EQ(d.BindVideoDevice("Test pattern"), 0);
  EXPECT_FALSE(d.videoBound()) << "a refused name releases the device bound before";
  // A name longer than 80 characters binds as a whole.
  const std::string longName(100, 'n');
  DeviceChoice choice(longName, "");
  EXPECT_EQ(BindAVDevice(d), 0);
}

int IgnorePcm(const uint8_t*, int32_t, void*) { return 0; }
int IgnoreFrame(const uint8_t*, int32_t, void*) { return 0; }

TEST(CaptureDevice, ModeOfEachCombination) {
  REQUIRE_SINE(sine);
  TestDevices env;
  const struct Case {
    std::string audio, video;
    bool pictures;
    int mode;
  } cases[] = {
      {sine.description, "", false, 1},
      {"", "", false, 0},                     // no sound device: nothing is built
      {sine.description, "", true, 0},        // pictures asked for without a camera
      {sine.description, "Test pattern camera", true, 3},
      {sine.description, "Test pattern camera", false, 1},
      {"", "Test pattern camera", true, 0},   // a webcam needs a sound device
      {sine.description, "Test UYVY camera", true, 0},
      {sine.description, "Test DV camera", true, 2},
      {"", "Test DV camera", true, 2},
      {"", "Test DV camera", false, 2},
  };
  for (const Case& c : cases) {
    CAVDevice d;
    if (!c.audio.empty()) {
      ASSERT_EQ(d.BindAudioDevice(c.audio), 1);
    }
    if (!c.video.empty()) {
      ASSERT_EQ(d.BindVideoDevice(c.video), 1);
    }
    d.SetVideoParameter(160, 120, 15.0);
    EXPECT_EQ(d.InitInstance(nullptr, 0, &IgnorePcm, c.pictures ? &IgnoreFrame : nullptr), c.mode)
        << "'" << c.audio << "' '" << c.video << "' pictures " << c.pictures;
  }
}

TEST(CaptureDevice, NegotiatedPictureFormat) {
  REQUIRE_SINE(sine);
  TestDevices env;
  const struct {
    int32_t w, h;
    int32_t gotW, gotH, csp;
  } cases[] = {
      {160, 120, 160, 120, 512},  // RGB24 wins among the 160 x 120 formats
      {320, 240, 320, 240, 512},
      {400, 300, 640, 480, 8},    // YUY2 comes before MJPG at 640 x 480
      {800, 600, 640, 480, 8},    // nothing fits: the camera keeps its format
  };
  for (const auto& c : cases) {
    CAVDevice d;
    ASSERT_EQ(d.BindAudioDevice(sine.description), 1);
    ASSERT_EQ(d.BindVideoDevice("Test pattern camera"), 1);
    EXPECT_EQ(d.SetVideoParameter(c.w, c.h, 15.0), 1);
    ASSERT_EQ(d.InitInstance(nullptr, 0, &IgnorePcm, &IgnoreFrame), 3);
    int32_t w = 0, h = 0, space = 0;
    double fps = 0;
    d.GetVideoParameter(w, h, space, fps);
    EXPECT_EQ(w, c.gotW) << c.w;
    EXPECT_EQ(h, c.gotH) << c.w;
    EXPECT_EQ(space, c.csp) << c.w;
    EXPECT_EQ(fps, 15.0);
  }
  CAVDevice d;
  EXPECT_EQ(d.SetVideoParameter(0, 240, 30), 0);
  EXPECT_EQ(d.videoWidth, 160);
  EXPECT_EQ(d.SetVideoParameter(320, 240, 0), 0);
  EXPECT_EQ(d.videoWidth, 320);
  EXPECT_EQ(d.videoHeight, 240);
  EXPECT_EQ(d.m_dFrameRate, 10.0);
}

struct Counted {
  std::atomic<int64_t> bytes{0};
  std::atomic<int32_t> peak{0};
};

int CountPcm(const uint8_t* pcm, int32_t n, void* user) {
  auto* c = static_cast<Counted*>(user);
  c->bytes += n;
  for (int32_t i = 0; i + 1 < n; i += 2) {
    int16_t s;
    std::memcpy(&s, pcm + i, 2);
    if (std::abs(s) > c->peak) c->peak = std::abs(s);
  }
  return 0;
}

TEST(CaptureDevice, DvSoundIsResampledToTheRequestedFormat) {
  TestDevices env;
  CAVDevice d;
  ASSERT_EQ(d.BindVideoDevice("Test DV camera"), 1);
  Counted counted;
  ASSERT_EQ(d.InitInstance(&counted, 0, &CountPcm, nullptr), 2);
  EXPECT_EQ(d.m_nSampleRate, 32000u);
  EXPECT_EQ(d.m_nChannels, 1);
  ASSERT_EQ(d.Start(), 1);
  plat::Sleep(1500);
  d.Close();
  // 48 kHz stereo in, one second of 32 kHz mono out per second collected.
  EXPECT_EQ(counted.bytes.load() % 64000, 0);
  EXPECT_GE(counted.bytes.load(), 64000);
  EXPECT_GT(counted.peak.load(), 4000);
}

TEST(CheckAVDevice, ModeMatrixOfTheChosenDevices) {
  REQUIRE_SINE(sine);
  TestDevices env;
  const struct Case {
    std::string audio, video;
    int mode;
    const char* names;
  } cases[] = {
      {sine.description, "", 1, "Mute"},
      {sine.description, "Test pattern camera", 3, "Mute"},
      {sine.description, "Test UYVY camera", -1, ""},
      {"", "", -1, ""},
      {"", "Test pattern camera", -1, ""},
      {"No such microphone", "", -1, ""},
      {"", "Test DV camera", 2, ""},  // the DV camera's sound has no mixer of its own
  };
  for (const Case& c : cases) {
    DeviceChoice choice(c.audio, c.video);
    char names[kSourceNamesBytes];
    std::memset(names, 'x', sizeof names);
    EXPECT_EQ(CheckAVDevice(0, 160, 120, names), c.mode) << "'" << c.audio << "' '" << c.video << "'";
    EXPECT_STREQ(names, c.names) << c.audio;
    CloseAVDevice();
  }
}

TEST(Level, TheSineMicrophoneShowsItsLevel) {
  REQUIRE_SINE(sine);
  DeviceChoice choice(sine.description, "");
  ASSERT_EQ(OpenVolume(), 0);
  int32_t level = 0;
  for (int i = 0; i < 100 && level == 0; ++i) {
    plat::Sleep(20);
    level = GetAudioVolume();
  }
  CloseVolume();
  // The test microphone is a sine at half of full scale.
  EXPECT_GE(level, 40);
  EXPECT_LE(level, 52);
  EXPECT_EQ(GetAudioVolume(), 0);
  DeviceChoice none("", "");
  EXPECT_EQ(OpenVolume(), -1);
}

TEST(Mixer, ReadsBackWhatItSetOnTheServer) {
  REQUIRE_SINE(sine);
  OwnSource own;
  ASSERT_TRUE(own.module.ok());
  DeviceChoice choice(own.description, "");
  char names[kSourceNamesBytes];
  ASSERT_EQ(CheckAVDevice(0, 0, 0, names), 1);
  EXPECT_STREQ(names, "Mute");
  for (int32_t level = 10; level >= 0; --level) {
    ASSERT_EQ(SetVolumeScale(level), 1);
    EXPECT_EQ(GetVolumeScale(), level);
    uint32_t raw = 0;
    ASSERT_TRUE(plat::audio::GetSourceVolume(own.name, raw));
    EXPECT_EQ(raw, static_cast<uint32_t>(level) * plat::audio::kVolumeNorm / 10) << level;
  }
  EXPECT_EQ(MixerSet(-1, -1), 1);  // cut to 10: full volume
  EXPECT_EQ(MixerGet(-1), 10);

  EXPECT_EQ(MixerSet(0, 1), 1);
  EXPECT_EQ(MixerGet(0), 1);
  bool muted = false;
  ASSERT_TRUE(plat::audio::GetSourceMute(own.name, muted));
  EXPECT_TRUE(muted);
  EXPECT_EQ(MixerSet(0, 0), 1);
  EXPECT_EQ(MixerGet(0), 0);
  EXPECT_EQ(MixerSet(0, 7), 1);  // above the switch's maximum: on
  EXPECT_EQ(MixerGet(0), 1);
  MixerSet(0, 0);

  for (int32_t control : {-2, 1, 7}) {
    EXPECT_EQ(MixerGet(control), -1) << control;
    EXPECT_EQ(MixerSet(control, 1), 0) << control;
  }
  DeleteAudioMixer();
  EXPECT_EQ(GetVolumeScale(), -1);
  EXPECT_EQ(MixerGet(-1), 0);
  EXPECT_EQ(SetVolumeScale(5), 0);
  CloseAVDevice();

  // A chosen device that is no mixer's: no names, no usable mixer.
  DeviceChoice other("No such microphone", "");
  std::memset(names, 'x', sizeof names);
  EXPECT_EQ(CreateAudioMixer(names), 0);
  EXPECT_STREQ(names, "");
  EXPECT_EQ(GetVolumeScale(), -1);
  EXPECT_EQ(SetVolumeScale(5), 0);
  EXPECT_EQ(MixerGet(0), -1);
  DeleteAudioMixer();
}

TEST(AudioTrackDevice, RecordsTheTrackAndCountsIt) {
  REQUIRE_SINE(sine);
  testsupport::TempDir dir;
  DeviceChoice choice(sine.description, "");
  char names[kSourceNamesBytes];
  // The track's file must be created, or nothing is opened.
  EXPECT_EQ(CheckAudioDevice(names, (dir.path() + "/missing/track.zqa").c_str(), 32), -1);
  EXPECT_STREQ(names, "");
  const std::string path = dir.File("track.zqa");
  ASSERT_EQ(CheckAudioDevice(names, path.c_str(), 32), 1);
  EXPECT_STREQ(names, "Mute");
  StartRecordAudio();
  plat::Sleep(1000);
  StopRecordAudio();
  const int32_t length = CloseAudioDevice();
  // 64000 bytes a second, counted in units of 32 bytes.
  EXPECT_GE(length, 1600);
  EXPECT_LE(length, 2400);
  EXPECT_GT(std::filesystem::file_size(path), 18u + 10u * 9u);
}

}  // namespace
