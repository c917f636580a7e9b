#pragma once
// Our packet framing over libopus's custom mode at 32000 Hz mono: the frames
// of one 2048-sample block with their lengths in one packet.
//
//   byte 0   high nibble framing version (1), low nibble log2(frame / 128)
//   byte 1   frame count N (N x frame = 2048)
//   lengths  N entries: one byte below 255, else 255 and a u16 (LE)
//   data     the N custom-mode frames, in order
#include <opus/opus_custom.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zqaudio {

inline constexpr int kFramingVersion = 1;
inline constexpr int kMaxFrameBytes = 1275;

struct PacketLayout {
  int frameSamples = 0;
  int frameCount = 0;
  std::vector<std::span<const uint8_t>> frames;
};

// Checks a packet's framing; false for anything that is not a whole packet of
// one 2048-sample block.
bool ParsePacket(std::span<const uint8_t> packet, PacketLayout& out);

// Appends the framing of the given frames to out.
void WritePacket(int frameSamples, const std::vector<std::vector<uint8_t>>& frames,
                 std::vector<uint8_t>& out);

struct ModeDeleter {
  void operator()(OpusCustomMode* m) const { opus_custom_mode_destroy(m); }
};
using ModePtr = std::unique_ptr<OpusCustomMode, ModeDeleter>;

class BlockEncoder {
 public:
  struct Options {
    int frameSamples = 512;  // 256 or 512
    int32_t bitrate = 32000;  // bit/s
    int complexity = 10;
    bool vbr = false;
  };
  // Error code in *error on failure.
  bool Init(const Options& options, int32_t* error);
  // 2048 samples in; the packet out (its size), or a negative error code.
  int32_t Encode(const int16_t* pcm, uint8_t* out, int32_t outCapacity);
  ~BlockEncoder();

 private:
  ModePtr mode_;
  OpusCustomEncoder* enc_ = nullptr;
  int frameSamples_ = 0;
  int frameBytes_ = 0;
  std::vector<std::vector<uint8_t>> frames_;
  std::vector<uint8_t> packet_;
};

class BlockDecoder {
 public:
  // 2048 samples out, or a negative error code.  A decoder for each frame
  // size is made on first use, so packets of any encoder setting decode.
  int32_t Decode(std::span<const uint8_t> packet, int16_t* pcm);
  ~BlockDecoder();

 private:
  struct Codec {
    int frameSamples = 0;
    ModePtr mode;
    OpusCustomDecoder* dec = nullptr;
  };
  Codec* CodecFor(int frameSamples);
  std::vector<Codec> codecs_;
};

}  // namespace zqaudio
