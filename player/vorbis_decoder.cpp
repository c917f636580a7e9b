#include "player/vorbis_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/bv_vorbis_modes.h"

namespace zqplayer {

int VorbisDecoder::Setup(const uint8_t* resource, size_t size) {
  Destroy();
  if (!resource || size > static_cast<size_t>(kBvMaxResource)) return -1;
  vorbis_info_init(&info_);
  vorbis_comment_init(&comment_);
  infoMade_ = true;
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (size - at < static_cast<size_t>(kBvPacketHead)) return -1;
    int32_t bos, eos, length;
    int64_t granule, number;
    std::memcpy(&bos, resource + at, 4);
    std::memcpy(&eos, resource + at + 4, 4);
    std::memcpy(&granule, resource + at + 8, 8);
    std::memcpy(&number, resource + at + 16, 8);
    std::memcpy(&length, resource + at + 24, 4);
    at += kBvPacketHead;
    if (length < 0 || static_cast<size_t>(length) > size - at) return -1;
    ogg_packet op{};
    op.packet = const_cast<unsigned char*>(resource + at);
    op.bytes = length;
    op.b_o_s = bos;
    op.e_o_s = eos;
    op.granulepos = granule;
    op.packetno = i;
    at += static_cast<size_t>(length);
    const int r = vorbis_synthesis_headerin(&info_, &comment_, &op);
    if (r != 0) return r;
  }
  if (vorbis_synthesis_init(&dsp_, &info_) != 0) return -1;
  vorbis_block_init(&dsp_, &block_);
  ready_ = true;
  packetNo_ = 3;
  return 0;
}

bool VorbisDecoder::DecodePacket(const uint8_t* p, size_t n, std::vector<int16_t>& pcm) {
  if (!ready_ || n == 0) return false;
  ogg_packet op{};
  op.packet = const_cast<unsigned char*>(p);
  op.bytes = static_cast<long>(n);
  op.granulepos = -1;
  op.packetno = packetNo_++;
  if (vorbis_synthesis(&block_, &op) != 0 || vorbis_synthesis_blockin(&dsp_, &block_) != 0) return false;
  const int ch = info_.channels;
  float** out = nullptr;
  int got;
  while ((got = vorbis_synthesis_pcmout(&dsp_, &out)) > 0) {
    const int take = std::min(got, 2048 / ch);
    for (int s = 0; s < take; ++s)
      for (int c = 0; c < ch; ++c) {
        const double v = std::floor(static_cast<double>(out[c][s]) * 32767.0 + 0.5);
        pcm.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
      }
    vorbis_synthesis_read(&dsp_, take);
  }
  return true;
}

void VorbisDecoder::Destroy() {
  if (ready_) {
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
  }
  if (infoMade_) {
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  ready_ = infoMade_ = false;
}

}  // namespace zqplayer
