#include "ext/x264_dll/flv_stream.h"

namespace x264dll {
namespace {

constexpr uint8_t kVideoTag = 9;
constexpr uint8_t kAvcCodec = 7;
constexpr uint8_t kKeyFrame = 1, kInterFrame = 2;
constexpr uint8_t kSequenceHeader = 0, kNalUnits = 1;

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}
void Put24(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 16));
  Put16(v, x);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x);
}

}  // namespace

bool FlvStream::WriteTag(const std::vector<uint8_t>& body, uint32_t timeMs) {
  std::vector<uint8_t> head;
  head.push_back(kVideoTag);
  Put24(head, static_cast<uint32_t>(body.size()));
  Put24(head, timeMs & 0xFFFFFF);
  head.push_back(static_cast<uint8_t>(timeMs >> 24));
  Put24(head, 0);  // stream id
  std::vector<uint8_t> tail;
  Put32(tail, static_cast<uint32_t>(head.size() + body.size()));  // size of the tag just written
  return std::fwrite(head.data(), 1, head.size(), out_) == head.size() &&
         std::fwrite(body.data(), 1, body.size(), out_) == body.size() &&
         std::fwrite(tail.data(), 1, tail.size(), out_) == tail.size();
}

bool FlvStream::WriteStart(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps) {
  if (sps.size() < 4 || sps.size() > 0xFFFF || pps.empty() || pps.size() > 0xFFFF) return false;
  // "FLV", version 1, video only, header size, then a zero previous-tag size.
  static const uint8_t kHeader[13] = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
  if (std::fwrite(kHeader, 1, sizeof kHeader, out_) != sizeof kHeader) return false;
  std::vector<uint8_t> body = {static_cast<uint8_t>(kKeyFrame << 4 | kAvcCodec), kSequenceHeader, 0, 0, 0};
  // AVC decoder configuration: profile, compatibility and level from the
  // sequence parameter set, 4-byte lengths, one set of each.
  body.insert(body.end(), {1, sps[1], sps[2], sps[3], 0xFF, 0xE1});
  Put16(body, static_cast<uint32_t>(sps.size()));
  body.insert(body.end(), sps.begin(), sps.end());
  body.push_back(1);
  Put16(body, static_cast<uint32_t>(pps.size()));
  body.insert(body.end(), pps.begin(), pps.end());
  return WriteTag(body, 0);
}

bool FlvStream::WritePicture(const uint8_t* data, size_t length, int64_t dtsMs, int64_t ptsMs, bool key) {
  if (!haveOrigin_) {
    origin_ = dtsMs < 0 ? dtsMs : 0;
    haveOrigin_ = true;
  }
  const int64_t dts = dtsMs - origin_, offset = ptsMs - dtsMs;
  if (dts < 0 || dts > 0xFFFFFFFFll || offset < -0x800000 || offset > 0x7FFFFF) return false;
  std::vector<uint8_t> body = {static_cast<uint8_t>((key ? kKeyFrame : kInterFrame) << 4 | kAvcCodec), kNalUnits};
  Put24(body, static_cast<uint32_t>(offset) & 0xFFFFFF);
  body.insert(body.end(), data, data + length);
  return WriteTag(body, static_cast<uint32_t>(dts));
}

}  // namespace x264dll
