#include "convert/wmv_profile.h"

#include "convert/media_index.h"

namespace convert {

using plat::wmedia::AudioCodec;
using plat::wmedia::CodecCatalogue;
using plat::wmedia::FormatType;
using plat::wmedia::MajorType;
using plat::wmedia::Profile;
using plat::wmedia::StreamConfig;
using plat::wmedia::VideoCodec;

namespace {

constexpr const char* kConnectionPrefix = "UncompAVIToWMV";

// Adds the configured stream under its number and names its connection.
int32_t AddStream(Profile& profile, StreamConfig& config, int* streamNumber, std::string* connectionName) {
  config.connection = kConnectionPrefix + std::to_string(config.number);
  profile.streams.push_back(config);
  if (streamNumber) *streamNumber = config.number;
  if (connectionName) *connectionName = config.connection;
  return kProfileOk;
}

}  // namespace

int32_t ConfigureStream(StreamConfig& config, const Profile& profile, const std::string& streamName,
                        const std::string& connectionName, int bitRate, MajorType type) {
  const int number = profile.NextStreamNumber();
  if (number < 1 || number > plat::wmedia::kMaxStreamNumber) return kProfileBadStream;
  if (bitRate <= 0) return kProfileBadStream;
  config.number = number;
  config.name = streamName;
  config.connection = connectionName;
  config.bitRate = bitRate;
  config.type = type;
  return kProfileOk;
}

int32_t AddVideoStream(const CodecCatalogue& codecs, Profile& profile, const VideoRequest& request,
                       int* streamNumber, int quality, int keySpacingSeconds, std::string* connectionName) {
  const VideoCodec* chosen = nullptr;
  const plat::wmedia::VideoFormat* format = nullptr;
  for (size_t i = codecs.video.size(); i-- > 0 && !format;)
    for (const auto& f : codecs.video[i].formats)
      if (f.type == FormatType::VideoInfo && f.subtype == request.subtype && f.bitCount >= request.bitCount) {
        chosen = &codecs.video[i];
        format = &f;
        break;
      }
  if (!format) return kVideoCodecNotInstalled;
  StreamConfig s;
  s.encoder = chosen->encoder;
  s.video = *format;
  s.width = request.width;
  s.height = request.height;
  s.frameTime = request.frameTime;
  s.quality = quality;
  s.maxKeySpacing = int64_t{keySpacingSeconds} * plat::wmedia::kUnitsPerSecond;
  s.variableBitRate = false;
  const int32_t r = ConfigureStream(s, profile, "Video Stream", "Video", request.bitRate, MajorType::Video);
  if (r != kProfileOk) return r;
  return AddStream(profile, s, streamNumber, connectionName);
}

int32_t AddAudioStream(const CodecCatalogue& codecs, Profile& profile, int samplesPerSecond, int channels,
                       int bitsPerSample, int bitRate, int* streamNumber, std::string* connectionName) {
  const AudioCodec* chosen = nullptr;
  const plat::wmedia::AudioFormat* format = nullptr;
  for (const AudioCodec& codec : codecs.audio) {
    for (const auto& f : codec.formats) {
      if (f.type != FormatType::Wave) return kProfileFailed;
      if (f.formatTag == plat::wmedia::kTagAcelpNet || f.formatTag == plat::wmedia::kTagWmaVoice) continue;
      if (f.samplesPerSecond == samplesPerSecond && f.channels == channels && f.bitsPerSample >= bitsPerSample) {
        chosen = &codec;
        format = &f;
        break;
      }
    }
    if (format) break;
  }
  if (!format) return kAudioCodecNotInstalled;
  StreamConfig s;
  s.encoder = chosen->encoder;
  s.audio = *format;
  const int32_t r = ConfigureStream(s, profile, "Audio Stream", "Audio", bitRate, MajorType::Audio);
  if (r != kProfileOk) return r;
  return AddStream(profile, s, streamNumber, connectionName);
}

int32_t BuildExportProfile(const CodecCatalogue& codecs, int width, int height, int audioBitRate, Profile& profile) {
  profile = Profile{};
  profile.version = kProfileVersion;
  VideoRequest video;
  video.width = width;
  video.height = height;
  int32_t r = AddVideoStream(codecs, profile, video, nullptr, kExportQuality, kExportKeySpacingSeconds, nullptr);
  if (r != kProfileOk) return r;
  return AddAudioStream(codecs, profile, kExportSoundRate, 1, 16, audioBitRate, nullptr, nullptr);
}

bool OpenExportWriter(plat::wmedia::AsfWriter& writer, const std::string& target, int width, int height,
                      int audioBitRate) {
  Profile profile;
  const int32_t r = BuildExportProfile(plat::wmedia::ListAsfCodecs(), width, height, audioBitRate, profile);
  if (r != kProfileOk) {
    DebugLog("Windows Media profile: %s (0x%08X)",
             r == kVideoCodecNotInstalled   ? "no video codec"
             : r == kAudioCodecNotInstalled ? "no audio codec"
                                            : "not built",
             static_cast<unsigned>(r));
    return false;
  }
  if (!writer.Open(target, profile)) {
    DebugLog("Windows Media writer: %s", writer.Error().c_str());
    return false;
  }
  return true;
}

}  // namespace convert
