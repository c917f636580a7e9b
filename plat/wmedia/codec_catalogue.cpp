#include "plat/wmedia/codec_catalogue.h"

#include <sstream>

#include "plat/wmedia/program_run.h"

namespace plat::wmedia {
namespace {

struct KnownVideo {
  const char* encoder;
  const char* subtype;
};
struct KnownAudio {
  const char* encoder;
  uint16_t tag;
};

// In the runtime's order: video codecs oldest first, sound codecs newest
// first (its searches run from the newest codec on).
constexpr KnownVideo kVideo[] = {{"wmv1", "WMV1"}, {"wmv2", "WMV2"}};
constexpr KnownAudio kAudio[] = {{"wmav2", kTagWma2}, {"wmav1", kTagWma1}};
// The rates the Windows Media sound encoders take, mono and stereo.
constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Encoder names from "ffmpeg -encoders": a flags column, then the name.
std::vector<std::string> EncoderNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream in(listing);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string flags, name;
    if (!(fields >> flags)) continue;
    // The legend ends with a line of dashes; the table follows.
    if (flags == "------") {
      table = true;
      continue;
    }
    if (table && flags.size() == 6 && fields >> name) names.push_back(name);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

CodecCatalogue ListAsfCodecs(const std::string& ffmpeg) {
  CodecCatalogue c;
  std::string listing;
  if (!ReadProgramOutput({ffmpeg, "-hide_banner", "-nostdin", "-encoders"}, listing)) return c;
  const std::vector<std::string> names = EncoderNames(listing);
  for (const KnownVideo& v : kVideo)
    if (Has(names, v.encoder)) c.video.push_back({v.encoder, {{FormatType::VideoInfo, v.subtype, 24}}});
  for (const KnownAudio& a : kAudio) {
    if (!Has(names, a.encoder)) continue;
    AudioCodec codec{a.encoder, {}};
    for (int rate : kRates)
      for (int channels = 1; channels <= 2; ++channels)
        codec.formats.push_back({FormatType::Wave, a.tag, rate, channels, 16});
    c.audio.push_back(std::move(codec));
  }
  return c;
}

}  // namespace plat::wmedia
