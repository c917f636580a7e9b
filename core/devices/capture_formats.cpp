#include "core/devices/capture_formats.h"

#include <cstdlib>

#include "plat/camera/camera.h"

namespace {

using plat::camera::FourCC;

struct CspEntry {
  uint32_t subtype;
  int32_t code;
};

// The platform names 4:2:0 with U first both I420 and IYUV (V4L2: YU12), and
// packed YUY2 also YUYV.
constexpr CspEntry kColourSpaces[] = {
    {FourCC('I', '4', '2', '0'), csp::kI420}, {FourCC('I', 'Y', 'U', 'V'), csp::kI420},
    {plat::camera::kI420, csp::kI420},        {plat::camera::kYv12, csp::kYv12},
    {FourCC('Y', 'U', 'Y', '2'), csp::kYuy2}, {plat::camera::kYuyv, csp::kYuy2},
    {plat::camera::kUyvy, csp::kUyvy},        {plat::camera::kYvyu, csp::kYvyu},
    {plat::camera::kRgb24, csp::kBgr},        {plat::camera::kMjpg, csp::kJpeg},
};

}  // namespace

int32_t ColourSpaceOf(uint32_t subtype) {
  for (const CspEntry& e : kColourSpaces)
    if (e.subtype == subtype) return e.code;
  return csp::kUnknown;
}

MediaType VideoMediaType(uint32_t subtype, int32_t width, int32_t height, int64_t interval) {
  MediaType t;
  t.major = MajorType::Video;
  t.subtype = subtype;
  t.formatType = FormatType::VideoInfo;
  VideoInfoHeader v;
  v.AvgTimePerFrame = interval;
  v.bmiHeader.biWidth = width;
  v.bmiHeader.biHeight = height;
  v.bmiHeader.biCompression = subtype == plat::camera::kRgb24 ? 0 : subtype;
  v.bmiHeader.biBitCount = static_cast<uint16_t>(
      ColourSpaceOf(subtype) == csp::kI420 || ColourSpaceOf(subtype) == csp::kYv12 ? 12
      : ColourSpaceOf(subtype) == csp::kBgr || ColourSpaceOf(subtype) == csp::kJpeg ? 24
                                                                                   : 16);
  v.bmiHeader.biSizeImage = plat::camera::PictureBytes(subtype, width, height);
  t.SetFormat(v);
  return t;
}

namespace {
bool Header(const MediaType& t, VideoInfoHeader& v) {
  return t.formatType == FormatType::VideoInfo && t.FormatAs(v);
}
}  // namespace

int32_t VideoWidth(const MediaType& t) {
  VideoInfoHeader v;
  return Header(t, v) ? v.bmiHeader.biWidth : 0;
}
int32_t VideoHeight(const MediaType& t) {
  VideoInfoHeader v;
  return Header(t, v) ? v.bmiHeader.biHeight : 0;
}
int64_t VideoInterval(const MediaType& t) {
  VideoInfoHeader v;
  return Header(t, v) ? v.AvgTimePerFrame : 0;
}

int BestAudioFormat(const std::vector<AudioCapability>& caps, uint16_t channels, uint16_t bits,
                    uint32_t rate, MediaType* chosen) {
  for (size_t i = 0; i < caps.size(); ++i) {
    const AudioCapability& c = caps[i];
    WaveFormatEx w;
    if (c.type.major != MajorType::Audio || c.type.subtype != kSubtypePcm ||
        c.type.formatType != FormatType::WaveFormatEx || !c.type.FormatAs(w))
      continue;
    if (channels < c.minChannels || channels > c.maxChannels || bits < c.minBits || bits > c.maxBits ||
        rate < c.minRate || rate > c.maxRate)
      continue;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.nAvgBytesPerSec = uint32_t{channels} * rate * (bits / 8);
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.wBitsPerSample = bits;
    if (chosen) {
      *chosen = c.type;
      chosen->SetFormat(w);
    }
    return static_cast<int>(i);
  }
  return -1;
}

int32_t AudioBufferBytes(uint16_t channels, uint16_t bits, uint32_t rate) {
  return static_cast<int32_t>(double(channels) * rate * (bits / 8) * 0.064);
}

int BestVideoFormat(const std::vector<VideoCapability>& caps, int32_t width, int32_t height,
                    double frameRate, MediaType* chosen) {
  int best = -1;
  int64_t bestError = 0;
  int32_t bestW = 0, bestH = 0, bestCsp = 0;
  for (size_t i = 0; i < caps.size(); ++i) {
    const VideoCapability& c = caps[i];
    if (c.type.major != MajorType::Video || c.type.formatType != FormatType::VideoInfo) continue;
    const int32_t space = ColourSpaceOf(c.type.subtype);
    if (space == csp::kUnknown) continue;
    const int32_t w = VideoWidth(c.type), h = VideoHeight(c.type);
    if (w < width || h < height || c.minFrameInterval <= 0 || 10000000.0 / double(c.minFrameInterval) < frameRate)
      continue;
    const int64_t error = std::llabs(int64_t{height} * w - int64_t{width} * h);
    const bool take = best < 0 || (error <= bestError &&
                                   ((w < bestW && h < bestH) ||
                                    (w == bestW && h == bestH && space == csp::kBgr && bestCsp != csp::kBgr)));
    if (take) {
      best = static_cast<int>(i);
      bestError = error;
      bestW = w;
      bestH = h;
      bestCsp = space;
    }
  }
  if (best >= 0 && chosen) {
    const VideoCapability& c = caps[static_cast<size_t>(best)];
    int64_t interval = frameRate > 0 ? static_cast<int64_t>(10000000.0 / frameRate) : c.maxFrameInterval;
    if (c.maxFrameInterval > 0 && interval > c.maxFrameInterval) interval = c.maxFrameInterval;
    *chosen = c.type;
    VideoInfoHeader v;
    c.type.FormatAs(v);
    v.AvgTimePerFrame = interval;
    chosen->SetFormat(v);
  }
  return best;
}
