#pragma once
// The second build's sound decoder: Vorbis packets without their headers,
// which come from a HEADER resource, to 16-bit PCM.  One thread at a time.
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zqplayer {

class VorbisDecoder {
 public:
  VorbisDecoder() = default;
  ~VorbisDecoder() { Destroy(); }
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  // Feeds the resource's three header packets to the parser; 0 on success,
  // else the parser's error (or -1 for a resource that is not three whole
  // packets of at most 4096 bytes together).
  int Setup(const uint8_t* resource, size_t size);
  bool ready() const { return ready_; }
  int channels() const { return ready_ ? info_.channels : 0; }

  // Decodes one packet and appends its PCM, channels interleaved.  False
  // for a packet the decoder rejects (nothing is appended).
  bool DecodePacket(const uint8_t* p, size_t n, std::vector<int16_t>& pcm);
  void Destroy();

 private:
  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  bool infoMade_ = false, ready_ = false;
  int64_t packetNo_ = 0;
};

// Walks the length-prefixed packets of an AUDIO payload (after its time):
// each a signed 16-bit length and that many bytes.  Stops at a length that
// is not positive or runs past the end.
template <typename F>
void ForEachPacket(const uint8_t* p, size_t n, F&& f) {
  size_t at = 0;
  while (at + 2 <= n) {
    const int16_t len = static_cast<int16_t>(p[at] | (p[at + 1] << 8));
    if (len <= 0 || static_cast<size_t>(len) > n - at - 2) return;
    f(p + at + 2, static_cast<size_t>(len), at);
    at += 2 + static_cast<size_t>(len);
  }
}

}  // namespace zqplayer
