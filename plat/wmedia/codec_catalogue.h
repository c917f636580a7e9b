#pragma once
// The codecs a Windows Media file can be written with, as the runtime's
// profile manager lists them: video and audio codecs by index, each with
// its formats in order.  ListAsfCodecs gives the Windows Media encoders of
// the ffmpeg program; tests build a catalogue by hand.
#include "plat/base/export.h"
#include <cstdint>
#include <string>
#include <vector>

namespace plat::wmedia {

enum class FormatType { VideoInfo, Wave, Other };

// Wave format tags of the Windows Media sound formats.
inline constexpr uint16_t kTagWmaVoice = 0x000A;
inline constexpr uint16_t kTagAcelpNet = 0x0130;
inline constexpr uint16_t kTagWma1 = 0x0160;
inline constexpr uint16_t kTagWma2 = 0x0161;

struct VideoFormat {
  FormatType type = FormatType::VideoInfo;
  std::string subtype;  // four-character code: "WMV1", "WMV2", "WMV3"
  int bitCount = 24;
};

struct AudioFormat {
  FormatType type = FormatType::Wave;
  uint16_t formatTag = 0;
  int samplesPerSecond = 0;
  int channels = 0;
  int bitsPerSample = 16;
};

// encoder: the name the ffmpeg program knows the codec by.
struct VideoCodec {
  std::string encoder;
  std::vector<VideoFormat> formats;
};

struct AudioCodec {
  std::string encoder;
  std::vector<AudioFormat> formats;
};

struct CodecCatalogue {
  std::vector<VideoCodec> video;
  std::vector<AudioCodec> audio;
};

// The Windows Media encoders that the ffmpeg program (a path or a name
// looked up in PATH) has, video oldest first and sound newest first, as the
// runtime numbers them; empty lists when the program cannot be run.
BRV_EXPORT CodecCatalogue ListAsfCodecs(const std::string& ffmpeg = "ffmpeg");

}  // namespace plat::wmedia
