#pragma once
// The encoder's output file: its H.264 pictures in an FLV wrapper, so that
// each carries its decode and display time.  A raw stream has neither, and
// the muxer then stores pictures that are shown before later-coded ones
// (B-frames) with equal decode and display times, out of order.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace x264dll {

class FlvStream {
 public:
  explicit FlvStream(FILE* out) : out_(out) {}
  // The FLV header and the decoder set-up from the sequence and picture
  // parameter sets (NAL units without their length prefix).
  bool WriteStart(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps);
  // One coded picture: its NAL units, each with a 4-byte big-endian length.
  // Times in milliseconds.  The first decode time is negative when pictures
  // are held back for reordering; FLV times are unsigned, so every time is
  // moved by it, and the muxer's edit list shows the first picture at 0.
  bool WritePicture(const uint8_t* data, size_t length, int64_t dtsMs, int64_t ptsMs, bool key);

 private:
  bool WriteTag(const std::vector<uint8_t>& body, uint32_t timeMs);
  FILE* out_;
  bool haveOrigin_ = false;
  int64_t origin_ = 0;
};

}  // namespace x264dll
