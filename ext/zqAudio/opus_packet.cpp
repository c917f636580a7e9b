#include "opus_packet.h"

#include <opus/opus.h>

#include <algorithm>
#include <cstring>

#include "zqAudio.h"

namespace zqaudio {

namespace {

int SizeCode(int frameSamples) {
  for (int code = 0; code < 16; ++code)
    if ((128 << code) == frameSamples) return code;
  return -1;
}

bool SupportedFrame(int frameSamples) { return frameSamples == 256 || frameSamples == 512; }

}  // namespace

bool ParsePacket(std::span<const uint8_t> packet, PacketLayout& out) {
  out = {};
  if (packet.size() < 2) return false;
  if ((packet[0] >> 4) != kFramingVersion) return false;
  const int code = packet[0] & 0x0F;
  if (code > 4) return false;
  const int frameSamples = 128 << code;
  if (!SupportedFrame(frameSamples)) return false;
  const int count = packet[1];
  if (count * frameSamples != kBlockSamples) return false;
  size_t pos = 2;
  std::vector<size_t> lengths;
  lengths.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (pos >= packet.size()) return false;
    size_t len = packet[pos++];
    if (len == 255) {
      if (pos + 2 > packet.size()) return false;
      len = packet[pos] | (size_t{packet[pos + 1]} << 8);
      pos += 2;
    }
    if (len > static_cast<size_t>(kMaxFrameBytes)) return false;
    lengths.push_back(len);
  }
  size_t total = 0;
  for (size_t len : lengths) total += len;
  if (packet.size() - pos != total) return false;
  out.frameSamples = frameSamples;
  out.frameCount = count;
  for (size_t len : lengths) {
    out.frames.push_back(packet.subspan(pos, len));
    pos += len;
  }
  return true;
}

void WritePacket(int frameSamples, const std::vector<std::vector<uint8_t>>& frames,
                 std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>((kFramingVersion << 4) | SizeCode(frameSamples)));
  out.push_back(static_cast<uint8_t>(frames.size()));
  for (const auto& f : frames) {
    if (f.size() < 255) {
      out.push_back(static_cast<uint8_t>(f.size()));
    } else {
      out.push_back(255);
      out.push_back(static_cast<uint8_t>(f.size() & 0xFF));
      out.push_back(static_cast<uint8_t>(f.size() >> 8));
    }
  }
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
}

BlockEncoder::~BlockEncoder() {
  if (enc_) opus_custom_encoder_destroy(enc_);
}

bool BlockEncoder::Init(const Options& o, int32_t* error) {
  auto fail = [&](int32_t code) {
    if (error) *error = code;
    return false;
  };
  if (!SupportedFrame(o.frameSamples) || o.bitrate < 6000 || o.bitrate > 256000 ||
      o.complexity < 0 || o.complexity > 10)
    return fail(kBadArgument);
  int err = OPUS_OK;
  ModePtr mode(opus_custom_mode_create(kSampleRate, o.frameSamples, &err));
  if (!mode) return fail(kCodecFailure);
  OpusCustomEncoder* enc = opus_custom_encoder_create(mode.get(), 1, &err);
  if (!enc) return fail(kCodecFailure);
  if (opus_custom_encoder_ctl(enc, OPUS_SET_BITRATE(o.bitrate)) != OPUS_OK ||
      opus_custom_encoder_ctl(enc, OPUS_SET_COMPLEXITY(o.complexity)) != OPUS_OK ||
      opus_custom_encoder_ctl(enc, OPUS_SET_VBR(o.vbr ? 1 : 0)) != OPUS_OK) {
    opus_custom_encoder_destroy(enc);
    return fail(kCodecFailure);
  }
  if (enc_) opus_custom_encoder_destroy(enc_);
  enc_ = enc;
  mode_ = std::move(mode);
  frameSamples_ = o.frameSamples;
  // Room for a VBR peak; CBR frames come out at the bitrate's size.
  const int cbrBytes = static_cast<int>(int64_t{o.bitrate} * o.frameSamples / (8 * kSampleRate));
  frameBytes_ = std::min(kMaxFrameBytes, o.vbr ? cbrBytes * 3 : cbrBytes);
  frames_.assign(kBlockSamples / frameSamples_, {});
  if (error) *error = kOk;
  return true;
}

int32_t BlockEncoder::Encode(const int16_t* pcm, uint8_t* out, int32_t outCapacity) {
  if (!enc_) return kNotInitialised;
  if (!pcm || !out) return kBadArgument;
  for (size_t i = 0; i < frames_.size(); ++i) {
    frames_[i].resize(frameBytes_);
    const int n = opus_custom_encode(enc_, pcm + i * frameSamples_, frameSamples_,
                                     frames_[i].data(), frameBytes_);
    if (n < 1) return kCodecFailure;
    frames_[i].resize(n);
  }
  packet_.clear();
  WritePacket(frameSamples_, frames_, packet_);
  if (packet_.size() > static_cast<size_t>(outCapacity)) return kBadArgument;
  std::memcpy(out, packet_.data(), packet_.size());
  return static_cast<int32_t>(packet_.size());
}

BlockDecoder::~BlockDecoder() {
  for (auto& c : codecs_)
    if (c.dec) opus_custom_decoder_destroy(c.dec);
}

BlockDecoder::Codec* BlockDecoder::CodecFor(int frameSamples) {
  for (auto& c : codecs_)
    if (c.frameSamples == frameSamples) return &c;
  int err = OPUS_OK;
  ModePtr mode(opus_custom_mode_create(kSampleRate, frameSamples, &err));
  if (!mode) return nullptr;
  OpusCustomDecoder* dec = opus_custom_decoder_create(mode.get(), 1, &err);
  if (!dec) return nullptr;
  codecs_.push_back(Codec{frameSamples, std::move(mode), dec});
  return &codecs_.back();
}

int32_t BlockDecoder::Decode(std::span<const uint8_t> packet, int16_t* pcm) {
  if (!pcm) return kBadArgument;
  PacketLayout layout;
  if (!ParsePacket(packet, layout)) return kBadPacket;
  Codec* codec = CodecFor(layout.frameSamples);
  if (!codec) return kCodecFailure;
  for (int i = 0; i < layout.frameCount; ++i) {
    const auto& f = layout.frames[i];
    // An empty frame is a gap the encoder left: the decoder conceals it.
    const int n = opus_custom_decode(codec->dec, f.empty() ? nullptr : f.data(),
                                     static_cast<int>(f.size()), pcm + i * layout.frameSamples,
                                     layout.frameSamples);
    if (n != layout.frameSamples) return kCodecFailure;
  }
  return kBlockBytes;
}

}  // namespace zqaudio
