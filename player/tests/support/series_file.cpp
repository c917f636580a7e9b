#include "series_file.h"

#include <vorbis/vorbisenc.h>

#include <cstring>
#include <memory>

#include "core/devices/xvid_encoder.h"
#include "core/format/media_format.h"

namespace playertest {
namespace {

constexpr int32_t kRate = 32000;
constexpr int32_t kKbps = 32;
constexpr int32_t kSamplesPerRecord = 2048;

template <typename T>
void Append(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

struct Encoder {
  vorbis_info vi{};
  vorbis_comment vc{};
  vorbis_dsp_state vd{};
  vorbis_block vb{};
  bool ok = false;
  ogg_packet headers[3]{};

  Encoder() {
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    if (vorbis_encode_init(&vi, 1, kRate, -1, kKbps * 1000, -1) != 0) return;
    vorbis_comment_add_tag(&vc, "BRIVANTA", "CVorbisEncoder");
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ok = vorbis_analysis_headerout(&vd, &vc, &headers[0], &headers[1], &headers[2]) == 0;
  }
  ~Encoder() {
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
};

}  // namespace

bool SeriesHeaderPackets(std::vector<std::string>& packets) {
  Encoder e;
  if (!e.ok) return false;
  packets.clear();
  for (const ogg_packet& p : e.headers) packets.emplace_back(reinterpret_cast<const char*>(p.packet), p.bytes);
  return true;
}

bool BuildSeriesFile(const SeriesShape& shape, std::string& bytes) {
  Encoder e;
  if (!e.ok) return false;
  std::string records;
  const int32_t count = shape.durationMs / 64;
  const int32_t cw = shape.cameraWidth, ch = shape.cameraHeight;
  std::unique_ptr<CXvidEncoder> camera;
  std::vector<uint8_t> picture;
  if (cw > 0 && ch > 0) {
    camera = std::make_unique<CXvidEncoder>(cw, ch, 15, 2000000, 30, 512);  // packed B, G, R input
    if (!camera->Initialize()) return false;
    picture.resize(static_cast<size_t>(cw) * ch * 3);
    for (size_t i = 0; i < picture.size(); i += 3) std::memcpy(picture.data() + i, shape.cameraColour, 3);
  }
  for (int32_t k = 0; k < count; ++k) {
    if (camera && k % 2 == 0) {
      std::string coded(picture.size() + 4096, '\0');
      bool isKey = false;
      const int n = camera->Encode(picture.data(), reinterpret_cast<uint8_t*>(coded.data()),
                                   static_cast<int32_t>(coded.size()), k % 8 == 0, &isKey);
      if (n <= 0) return false;
      Append<uint8_t>(records, isKey ? VIDEO : VIDEX);
      Append<uint32_t>(records, static_cast<uint32_t>(n + 9));
      Append<uint32_t>(records, static_cast<uint32_t>(k * 64));
      records.append(coded.data(), static_cast<size_t>(n));
    }
    float** buf = vorbis_analysis_buffer(&e.vd, kSamplesPerRecord);
    for (int32_t i = 0; i < kSamplesPerRecord; ++i)
      buf[0][i] = shape.signal ? static_cast<float>(shape.signal(int64_t{k} * kSamplesPerRecord + i)) : 0.0f;
    vorbis_analysis_wrote(&e.vd, kSamplesPerRecord);
    std::string payload;
    Append<uint32_t>(payload, static_cast<uint32_t>(k * 64));
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
      vorbis_analysis(&e.vb, nullptr);
      vorbis_bitrate_addblock(&e.vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&e.vd, &op) == 1) {
        if (op.bytes <= 0 || op.bytes > 32767) return false;
        Append<int16_t>(payload, static_cast<int16_t>(op.bytes));
        payload.append(reinterpret_cast<const char*>(op.packet), static_cast<size_t>(op.bytes));
      }
    }
    Append<uint8_t>(records, AUDIO);
    Append<uint32_t>(records, static_cast<uint32_t>(payload.size() + 5));
    records += payload;
  }
  records.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  AudioTrackHeader h{};
  h.version = zq::kAudioTrackVersion;
  h.durationMs = static_cast<uint32_t>(count * 64);
  h.pictureWidth = static_cast<uint16_t>(cw);
  h.pictureHeight = static_cast<uint16_t>(ch);
  h.endOfData = static_cast<uint32_t>(zq::kAudioTrackHeaderSize + records.size());
  bytes.assign(reinterpret_cast<const char*>(&h), sizeof h);
  bytes += records;
  return true;
}

}  // namespace playertest
