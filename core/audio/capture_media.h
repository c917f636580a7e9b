#pragma once
// What the capture sources hand to the library's sink and resample filters:
// media types with their format blocks, samples with their times, and the
// result codes of the type checks.
#include <cstdint>
#include <cstring>
#include <vector>

enum class CaptureResult : int32_t {
  Ok = 0,             // S_OK
  False = 1,          // S_FALSE: nothing delivered
  NoMoreItems = 2,    // VFW_S_NO_MORE_ITEMS
  Pointer = -1,       // E_POINTER
  InvalidArg = -2,    // E_INVALIDARG
  Fail = -3,          // E_FAIL
  Unexpected = -4,    // E_UNEXPECTED
  TypeNotAccepted = -5,  // VFW_E_TYPE_NOT_ACCEPTED
  OutOfMemory = -6,   // E_OUTOFMEMORY
};

enum class MajorType : uint8_t { None, Audio, Video, Interleaved };
enum class FormatType : uint8_t { None, WaveFormatEx, VideoInfo };
inline constexpr uint32_t kSubtypePcm = 1;

#pragma pack(push, 1)
struct WaveFormatEx {  // 18 bytes
  uint16_t wFormatTag = 1;  // PCM
  uint16_t nChannels = 1;
  uint32_t nSamplesPerSec = 32000;
  uint32_t nAvgBytesPerSec = 64000;
  uint16_t nBlockAlign = 2;
  uint16_t wBitsPerSample = 16;
  uint16_t cbSize = 0;
};
struct BitmapInfoHeader {  // 40 bytes
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
struct VideoInfoHeader {  // 88 bytes
  int32_t rcSource[4] = {};
  int32_t rcTarget[4] = {};
  uint32_t dwBitRate = 0;
  uint32_t dwBitErrorRate = 0;
  int64_t AvgTimePerFrame = 0;
  BitmapInfoHeader bmiHeader;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);
static_assert(sizeof(VideoInfoHeader) == 88);

inline constexpr uint16_t kWaveFormatPcm = 1;

struct MediaType {
  MajorType major = MajorType::None;
  uint32_t subtype = 0;  // kSubtypePcm, or a video fourcc
  FormatType formatType = FormatType::None;
  std::vector<uint8_t> format;  // the format block

  // The format block read as T; false when it is shorter.
  template <class T>
  bool FormatAs(T& out) const {
    if (format.size() < sizeof(T)) return false;
    std::memcpy(&out, format.data(), sizeof(T));
    return true;
  }
  template <class T>
  void SetFormat(const T& f) {
    format.resize(sizeof(T));
    std::memcpy(format.data(), &f, sizeof(T));
  }
};

MediaType PcmMediaType(uint16_t channels, uint16_t bits, uint32_t rate);

// A buffer of captured data and its properties.  Times are in 100-ns units.
struct MediaSample {
  const uint8_t* data = nullptr;
  int32_t length = 0;
  bool hasTime = false;
  int64_t start = 0, stop = 0;
  bool hasMediaTime = false;
  int64_t mediaStart = 0, mediaStop = 0;
  bool syncPoint = false, preroll = false, discontinuity = false;
  // A format change that travels with the sample; null when none.
  const MediaType* mediaType = nullptr;
};

// Where a filter delivers its output sample.
struct OutputSample {
  std::vector<uint8_t> data;
  bool hasTime = false;
  int64_t start = 0, stop = 0;
  bool hasMediaTime = false;
  int64_t mediaStart = 0, mediaStop = 0;
  bool syncPoint = false, preroll = false, discontinuity = false;
};

// Sound and picture callbacks of the capture graph: (data, length, user).
using PcmCallback = int (*)(const uint8_t* pcm, int32_t length, void* user);
using FrameCallback = int (*)(const uint8_t* frame, int32_t length, void* user);

// The tick clock the filters keep time by (milliseconds).
using TickClock = uint32_t (*)();
