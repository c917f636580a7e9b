#pragma once
// The profile of both Windows Media exports: one video stream and one
// sound stream, each taking the first fitting format of the catalogue's
// codecs, and the writer opened over it.
#include <cstdint>
#include <string>

#include "plat/wmedia/asf_writer.h"
#include "plat/wmedia/codec_catalogue.h"
#include "plat/wmedia/profile.h"

namespace convert {

// Results of the profile calls, as the runtime's codes.
inline constexpr int32_t kProfileOk = 0;
inline constexpr int32_t kProfileFailed = static_cast<int32_t>(0x80004005);         // E_FAIL
inline constexpr int32_t kProfileBadStream = static_cast<int32_t>(0x80070057);      // E_INVALIDARG
inline constexpr int32_t kAudioCodecNotInstalled = static_cast<int32_t>(0xC00D0BB8);
inline constexpr int32_t kVideoCodecNotInstalled = static_cast<int32_t>(0xC00D0BBA);

inline constexpr uint32_t kProfileVersion = 0x00080000;
// The video format the exports look for: the newest one the ffmpeg program
// writes (it has no encoder for WMV3).
inline constexpr const char* kExportVideoSubtype = "WMV2";
inline constexpr int kExportVideoBitRate = 10000000;
inline constexpr int64_t kExportFrameTime = 500000;  // 20 pictures a second
inline constexpr int kExportQuality = 100;
inline constexpr int kExportKeySpacingSeconds = 3;
inline constexpr int kExportSoundRate = 32000;

// The requested picture format of the video stream.
struct VideoRequest {
  std::string subtype = kExportVideoSubtype;
  int bitCount = 24;
  int width = 0, height = 0;
  int bitRate = kExportVideoBitRate;
  int64_t frameTime = kExportFrameTime;
};

// Sets the stream's number (the one a new stream gets in the profile),
// names, bit rate and type; kProfileBadStream for a number above 127.
int32_t ConfigureStream(plat::wmedia::StreamConfig& config, const plat::wmedia::Profile& profile,
                        const std::string& streamName, const std::string& connectionName, int bitRate,
                        plat::wmedia::MajorType type);

// Video codecs from the last index down, their formats from the first: the
// first video-info format of the requested subtype with at least its bit
// count.  The stream is added with its number and its connection name
// "UncompAVIToWMV<n>".
int32_t AddVideoStream(const plat::wmedia::CodecCatalogue& codecs, plat::wmedia::Profile& profile,
                       const VideoRequest& request, int* streamNumber, int quality, int keySpacingSeconds,
                       std::string* connectionName);

// Audio codecs from the first index up: a format that is not a wave format
// ends the search (kProfileFailed); the voice and ACELP formats are passed
// over; the first format with the rate and channels and at least the bits
// is taken.
int32_t AddAudioStream(const plat::wmedia::CodecCatalogue& codecs, plat::wmedia::Profile& profile,
                       int samplesPerSecond, int channels, int bitsPerSample, int bitRate, int* streamNumber,
                       std::string* connectionName);

// The export profile: the video stream, then the sound stream at 32000 Hz
// mono.  The first failure is returned; a profile without both streams
// must not be written.
int32_t BuildExportProfile(const plat::wmedia::CodecCatalogue& codecs, int width, int height, int audioBitRate,
                           plat::wmedia::Profile& profile);

// Builds the export profile over the ffmpeg program's codecs and opens the
// writer with it; false (and a trace line) when a codec is missing or the
// writer cannot start.
bool OpenExportWriter(plat::wmedia::AsfWriter& writer, const std::string& target, int width, int height,
                      int audioBitRate);

}  // namespace convert
