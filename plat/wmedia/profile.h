#pragma once
// A Windows Media profile: the streams a writer puts into its file, each
// configured with its number, names, bit rate and chosen codec format.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/wmedia/codec_catalogue.h"

namespace plat::wmedia {

enum class MajorType { Video, Audio };

inline constexpr int kMaxStreamNumber = 127;
// Times in the profile count 100 ns.
inline constexpr int64_t kUnitsPerSecond = 10000000;

struct StreamConfig {
  MajorType type = MajorType::Video;
  int number = 0;
  std::string name, connection;
  int bitRate = 0;  // bit/s
  std::string encoder;
  // Video streams.
  VideoFormat video;
  int width = 0, height = 0;
  int64_t frameTime = 0;  // units per picture
  int quality = 0;
  int64_t maxKeySpacing = 0;  // units between key pictures
  bool variableBitRate = false;
  // Audio streams.
  AudioFormat audio;
};

struct Profile {
  uint32_t version = 0;
  std::vector<StreamConfig> streams;

  // The number a new stream would get.
  int NextStreamNumber() const { return static_cast<int>(streams.size()) + 1; }
  // The first stream of the type, or null.
  const StreamConfig* Find(MajorType type) const {
    for (const auto& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};

}  // namespace plat::wmedia
