// The codec search of the Windows Media profile over catalogues made by
// hand, and over the ffmpeg program's own.
#include "convert/wmv_profile.h"

#include <gtest/gtest.h>

namespace {

using namespace convert;
using namespace plat::wmedia;

VideoCodec Video(const char* encoder, std::vector<VideoFormat> formats) { return {encoder, std::move(formats)}; }
AudioFormat Wave(uint16_t tag, int rate, int channels, int bits) {
  return {FormatType::Wave, tag, rate, channels, bits};
}

TEST(WmvProfileTest, VideoTakesTheFirstFittingFormatOfTheHighestCodec) {
  CodecCatalogue c;
  c.video = {
      Video("first", {{FormatType::VideoInfo, "WMV2", 24}}),
      Video("second", {{FormatType::VideoInfo, "WMV2", 16},
                       {FormatType::VideoInfo, "WMV1", 24},
                       {FormatType::VideoInfo, "WMV2", 24},
                       {FormatType::VideoInfo, "WMV2", 32}}),
      Video("third", {{FormatType::VideoInfo, "WMV2", 16}}),
      Video("fourth", {{FormatType::Other, "WMV2", 24}}),
  };
  Profile p;
  VideoRequest r;
  r.width = 640;
  r.height = 480;
  int number = 0;
  std::string connection;
  ASSERT_EQ(AddVideoStream(c, p, r, &number, 100, 3, &connection), kProfileOk);
  ASSERT_EQ(p.streams.size(), 1u);
  const StreamConfig& s = p.streams[0];
  EXPECT_EQ(s.encoder, "second");
  EXPECT_EQ(s.video.bitCount, 24);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(connection, "UncompAVIToWMV1");
  EXPECT_EQ(s.connection, connection);
  EXPECT_EQ(s.name, "Video Stream");
  EXPECT_EQ(s.type, MajorType::Video);
  EXPECT_EQ(s.bitRate, 10000000);
  EXPECT_EQ(s.frameTime, 500000);
  EXPECT_EQ(s.quality, 100);
  EXPECT_EQ(s.maxKeySpacing, 30000000);
  EXPECT_FALSE(s.variableBitRate);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);

  // Nothing of the subtype with 24 bits: no stream is added.
  c.video.erase(c.video.begin(), c.video.begin() + 2);
  Profile none;
  EXPECT_EQ(AddVideoStream(c, none, r, nullptr, 100, 3, nullptr), kVideoCodecNotInstalled);
  EXPECT_TRUE(none.streams.empty());
}

TEST(WmvProfileTest, AudioSearch) {
  const AudioCodec voice{"voice", {Wave(kTagWmaVoice, 32000, 1, 16)}};
  const AudioCodec acelp{"acelp", {Wave(kTagAcelpNet, 32000, 1, 16)}};
  const AudioCodec wma{"wma", {Wave(kTagWma2, 32000, 2, 16), Wave(kTagWma2, 32000, 1, 8), Wave(kTagWma2, 32000, 1, 16),
                               Wave(kTagWma2, 32000, 1, 24)}};
  const AudioCodec other{"other", {{FormatType::Other, kTagWma2, 32000, 1, 16}}};
  const AudioCodec stereo{"stereo", {Wave(kTagWma2, 44100, 2, 16)}};
  struct Case {
    const char* what;
    std::vector<AudioCodec> codecs;
    int32_t result;
    const char* encoder;
    int bits;
  } cases[] = {
      {"voice and ACELP passed over", {voice, acelp, wma}, kProfileOk, "wma", 16},
      {"a format that is not wave ends the search", {stereo, other, wma}, kProfileFailed, "", 0},
      {"no format of the rate and channels", {voice, stereo}, kAudioCodecNotInstalled, "", 0},
      {"no codecs", {}, kAudioCodecNotInstalled, "", 0},
  };
  for (const Case& k : cases) {
    CodecCatalogue c;
    c.audio = k.codecs;
    Profile p;
    int number = 0;
    std::string connection;
    EXPECT_EQ(AddAudioStream(c, p, 32000, 1, 16, 35200, &number, &connection), k.result) << k.what;
    if (k.result != kProfileOk) {
      EXPECT_TRUE(p.streams.empty()) << k.what;
      continue;
    }
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.streams[0].encoder, k.encoder) << k.what;
    EXPECT_EQ(p.streams[0].audio.bitsPerSample, k.bits) << k.what;
    EXPECT_EQ(p.streams[0].audio.channels, 1) << k.what;
    EXPECT_EQ(p.streams[0].bitRate, 35200) << k.what;
    EXPECT_EQ(p.streams[0].name, "Audio Stream") << k.what;
    EXPECT_EQ(connection, "UncompAVIToWMV1") << k.what;
  }
}

TEST(WmvProfileTest, StreamNumbersStopAt127) {
  Profile p;
  p.streams.resize(126);
  StreamConfig s;
  EXPECT_EQ(ConfigureStream(s, p, "Audio Stream", "Audio", 20000, MajorType::Audio), kProfileOk);
  EXPECT_EQ(s.number, 127);
  p.streams.resize(127);
  EXPECT_EQ(ConfigureStream(s, p, "Audio Stream", "Audio", 20000, MajorType::Audio), kProfileBadStream);
}

// The export profile over the program's codecs; a missing codec is the
// profile's failure, never a movie without that stream.
TEST(WmvProfileTest, ExportProfile) {
  const CodecCatalogue real = ListAsfCodecs();
  Profile p;
  ASSERT_EQ(BuildExportProfile(real, 320, 240, ScreenAudioBitRate(64), p), kProfileOk);
  EXPECT_EQ(p.version, 0x00080000u);
  ASSERT_EQ(p.streams.size(), 2u);
  EXPECT_EQ(p.streams[0].encoder, "wmv2");
  EXPECT_EQ(p.streams[0].connection, "UncompAVIToWMV1");
  EXPECT_EQ(p.streams[1].encoder, "wmav2");
  EXPECT_EQ(p.streams[1].number, 2);
  EXPECT_EQ(p.streams[1].connection, "UncompAVIToWMV2");
  EXPECT_EQ(p.streams[1].bitRate, 70400);
  EXPECT_EQ(p.streams[1].audio.samplesPerSecond, 32000);
  EXPECT_EQ(p.streams[1].audio.channels, 1);

  CodecCatalogue noVideo = real, noAudio = real;
  noVideo.video.clear();
  noAudio.audio.clear();
  EXPECT_EQ(BuildExportProfile(noVideo, 320, 240, 35200, p), kVideoCodecNotInstalled);
  EXPECT_EQ(BuildExportProfile(noAudio, 320, 240, 35200, p), kAudioCodecNotInstalled);
  AsfWriter w;
  EXPECT_FALSE(w.Open("/nonexistent/never.wmv", p)) << "a profile without sound is not written";
}

}  // namespace
