// A media file assembled from three pictures and a sound track: it keeps the
// format's rules, its screen decodes to the pictures where they were placed,
// and its sound is the track's re-timed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "advedit/assemble.h"
#include "advedit/block_codec.h"
#include "advedit/picture_file.h"
#include "advedit/wave_import.h"
#include "advedit/wmv_import.h"
#include "core/devices/xvid_decoder.h"
#include "core/devices/capture_formats.h"
#include "core/devices/xvid_encoder.h"
#include "core/format/media_exports.h"
#include "core/format/media_format.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "player_rig.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

constexpr int SW = 320, SH = 240;

bool Ffmpeg(const std::string& args) { return std::system(("ffmpeg -nostdin -y -v error " + args).c_str()) == 0; }

// A three-second sound track made through the WAV import.
std::string SoundTrack(const testsupport::TempDir& dir) {
  std::vector<int16_t> pcm(32000 * 3);
  for (size_t n = 0; n < pcm.size(); ++n)
    pcm[n] = static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * n / 32000.0));
  const std::string raw = dir.Write("s.wa2", std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
  const std::string track = dir.File("s.zqa");
  EXPECT_GT(EncodeWaveToTrack(raw, track, 1, 32, nullptr), 2900);
  return track;
}

int32_t Poll() {
  for (int i = 0; i < 6000; ++i) {
    const int32_t v = bvGetExportPercent();
    if (v == 100 || v < 0) return v;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

struct Decoded {
  std::vector<uint8_t> canvas = std::vector<uint8_t>(size_t(SW) * SH * 3, 0);  // bottom-up BGR
  std::vector<uint32_t> audioTimes, keyTimes;
};

void Decode(const std::string& b, Decoded& d) {
  ZQ_Header h;
  std::memcpy(&h, b.data(), sizeof h);
  BlockCodec codec;
  ASSERT_TRUE(codec.OpenBlockCodec(h));
  ASSERT_TRUE(codec.SetBlockCodecFrame(24, SW, SH));
  std::vector<uint8_t> px(d.canvas.size());
  size_t pos = zq::kHeaderSize;
  while (static_cast<uint8_t>(b[pos]) != EOF_DELIMITER) {
    RecordHead rh;
    std::memcpy(&rh, b.data() + pos, sizeof rh);
    if (rh.tag == FRAME) {
      ScreenBlock sb;
      std::memcpy(&sb, b.data() + pos + 9, sizeof sb);
      ScreenBlock out = sb;
      size_t len = 0;
      ASSERT_TRUE(codec.DecodeBlock(out, px.data(), px.size(), len,
                                    reinterpret_cast<const uint8_t*>(b.data()) + pos + zq::kFrameMinLength,
                                    rh.length - zq::kFrameMinLength, sb.compressionKind));
      PasteBlock(SW, SH, out, px.data(), d.canvas.data());
      if (sb.flags & zq::kBlockKeyFrame) d.keyTimes.push_back(+rh.timeMs);
    } else if (rh.tag == AUDIO) {
      d.audioTimes.push_back(+rh.timeMs);
    }
    pos += rh.length;
  }
}

// The canvas pixel at top-down (x, y) against RGB pixel (px, py) of a picture.
void ExpectPixel(const Decoded& d, int x, int y, const std::vector<uint8_t>& rgb, int pw, int px, int py) {
  const uint8_t* c = d.canvas.data() + (size_t(SH - 1 - y) * SW + x) * 3;
  const uint8_t* p = rgb.data() + (size_t(py) * pw + px) * 3;
  EXPECT_EQ(c[0], p[2]) << x << "," << y;
  EXPECT_EQ(c[1], p[1]) << x << "," << y;
  EXPECT_EQ(c[2], p[0]) << x << "," << y;
}

TEST(Assemble, ThreePicturesAndASoundTrack) {
  testsupport::TempDir dir;
  const std::string p0 = dir.File("p0.png"), p1 = dir.File("p1.png"), p2 = dir.File("p2.png");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240 -frames:v 1 '" + p0 + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i mandelbrot=size=160x120 -frames:v 1 '" + p1 + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc2=size=320x240 -frames:v 1 '" + p2 + "'"));
  const std::string track = SoundTrack(dir);
  const std::string pics = p0 + "?" + p1 + "?" + p2;
  const PictureItem items[] = {
      {0, 0, 0, SW, SH, 0, 1},
      {640, 100, 50, 160, 120, 1, 0},
      {1280, -100, 0, 320, 240, 2, 1},  // partly off the screen
      {1920, 400, 10, 160, 120, 1, 0},  // wholly off the screen: nothing painted
  };
  const AssembleSegment segs[] = {{0, 0, 1600, 0, 0}, {1600, 1600, 960, 0, 0}};
  const std::string out = dir.File("out.zqm");
  ASSERT_EQ(bvExportZQ(out.c_str(), pics.c_str(), 3, track.c_str(), 1, items, 4, segs, 2), 1);
  ASSERT_EQ(Poll(), 100);

  std::string b;
  ASSERT_TRUE(plat::ReadWholeFile(out, b));
  EXPECT_EQ(zqtest::FirstBrokenRule(b), "");
  EXPECT_EQ(verifyWholeZqFile(out.c_str()), 1);
  ZQ_Header h;
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.width, SW);
  EXPECT_EQ(h.height, SH);
  EXPECT_EQ(+h.durationMs, 2560u);
  EXPECT_TRUE(zq::IsUnlocked(h));
  // Key frames: each segment start and the keyed, partly visible item.
  ASSERT_EQ(h.indexCount, 3);
  EXPECT_EQ(+h.index[0].timeMs, 0u);
  EXPECT_EQ(+h.index[1].timeMs, 1280u);
  EXPECT_EQ(+h.index[2].timeMs, 1600u);

  Decoded d;
  ASSERT_NO_FATAL_FAILURE(Decode(b, d));
  // Sound: every 64 ms from 0 to 2496, once.
  ASSERT_EQ(d.audioTimes.size(), 40u);
  for (size_t i = 0; i < d.audioTimes.size(); ++i) EXPECT_EQ(d.audioTimes[i], 64 * i);

  std::vector<uint8_t> r0, r1, r2;
  ASSERT_TRUE(ReadPictureRgb(p0, 0, 0, 320, 240, r0));
  ASSERT_TRUE(ReadPictureRgb(p1, 0, 0, 160, 120, r1));
  ASSERT_TRUE(ReadPictureRgb(p2, 0, 0, 320, 240, r2));
  for (int y : {0, 77, 239})
    for (int x : {0, 111, 219}) ExpectPixel(d, x, y, r2, 320, x + 100, y);  // p2's visible part from column 0
  for (int y : {50, 100, 169})
    for (int x : {220, 259}) ExpectPixel(d, x, y, r1, 160, x - 100, y - 50);  // p1 beside p2
  for (int y : {0, 200, 239}) ExpectPixel(d, 300, y, r0, 320, 300, y);      // p0 elsewhere

  // The player engine plays it to its end, with sound, and shows the last
  // picture as decoded here.
  playertest::PlayerRig rig(SW, SH);
  rig.capture = true;
  rig.keepPcm = true;
  zqplayer::PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(out), zqplayer::kStateOpen);
  e.SetPos2(0);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.playState() == zqplayer::PS_END_OF_STREAM; }, 15000));
  const auto shots = rig.Shots();
  ASSERT_FALSE(shots.empty());
  EXPECT_TRUE(shots.back().surface == d.canvas);
  EXPECT_FALSE(rig.Pcm().empty());
  e.StopPlayback();
}

TEST(Assemble, UnreadablePictureFailsTheJob) {
  testsupport::TempDir dir;
  const std::string track = SoundTrack(dir);
  const std::string bad = dir.Write("bad.png", "not a picture");
  const PictureItem items[] = {{0, 0, 0, SW, SH, 0, 1}};
  const AssembleSegment segs[] = {{0, 0, 640, 0, 0}};
  const std::string out = dir.File("out.zqm");
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, track.c_str(), 1, items, 1, segs, 1), 1);
  EXPECT_EQ(Poll(), -1);
  std::string left;
  EXPECT_FALSE(plat::ReadWholeFile(out, left));
  // A source index past the list, and a missing track.
  const AssembleSegment badSeg[] = {{0, 0, 640, 3, 0}};
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, track.c_str(), 1, items, 1, badSeg, 1), 1);
  EXPECT_EQ(Poll(), -1);
  const std::string none = dir.File("none.zqa");
  ASSERT_EQ(bvExportZQ(out.c_str(), bad.c_str(), 1, none.c_str(), 1, items, 1, segs, 1), 1);
  EXPECT_EQ(Poll(), -1);
  EXPECT_EQ(bvExportZQ(nullptr, bad.c_str(), 1, track.c_str(), 1, items, 1, segs, 1), 0);
}

constexpr int CW = 160, CH = 120;

// Camera picture n: a gradient that moves with n and a bright square.
std::vector<uint8_t> CameraPicture(int n) {
  std::vector<uint8_t> p(size_t(CW) * CH * 3 / 2, 128);
  for (int y = 0; y < CH; ++y)
    for (int x = 0; x < CW; ++x) {
      const bool square = x >= (n * 7) % 136 && x < (n * 7) % 136 + 24 && y >= (n * 5) % 96 && y < (n * 5) % 96 + 24;
      p[size_t(y) * CW + x] = square ? 235 : static_cast<uint8_t>(16 + (x + y + 9 * n) % 200);
    }
  return p;
}

double LumaDiff(const uint8_t* a, const uint8_t* b) {
  double s = 0;
  for (int i = 0; i < CW * CH; ++i) s += std::abs(int{a[i]} - int{b[i]});
  return s / (CW * CH);
}

// The sound track with 10 camera pictures a second up to 2800 ms, key pictures
// at 0 and 2000 only, merged in time order as the Windows Media import does.
std::string CameraTrack(const testsupport::TempDir& dir) {
  const std::string sound = SoundTrack(dir), cam = dir.File("c.zqv"), track = dir.File("sc.zqa");
  CXvidEncoder enc(CW, CH, 10.0, 64000, 89999999, csp::kI420);
  EXPECT_EQ(enc.Initialize(), 1);
  AudioTrackHeader h{};
  h.version = zq::kAudioTrackVersion;
  h.pictureWidth = CW;
  h.pictureHeight = CH;
  std::string b(reinterpret_cast<const char*>(&h), sizeof h);
  std::vector<uint8_t> bits(1 << 20);
  for (int n = 0; n < 29; ++n) {
    bool key = false;
    const int len = enc.Encode(CameraPicture(n).data(), bits.data(), int32_t(bits.size()), n == 20, &key);
    EXPECT_GT(len, 0);
    EXPECT_EQ(key, n == 0 || n == 20);
    const RecordHead rh{key ? VIDEO : VIDEX, uint32_t(len) + zq::kRecordHeadSize, uint32_t(n * 100)};
    b.append(reinterpret_cast<const char*>(&rh), sizeof rh).append(reinterpret_cast<const char*>(bits.data()), len);
  }
  b.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
  h.durationMs = 2800;
  h.endOfData = uint32_t(b.size());
  std::memcpy(b.data(), &h, sizeof h);
  EXPECT_TRUE(zqtest::WriteFileBytes(cam, b));
  EXPECT_EQ(MergeCameraIntoTrack(sound, cam, track), 1);
  return track;
}

struct CameraRecord {
  uint32_t time;
  uint64_t offset;
  std::string bits;
};

std::vector<CameraRecord> CameraRecords(const std::string& b, size_t pos) {
  std::vector<CameraRecord> out;
  while (pos + zq::kRecordHeadSize <= b.size() && static_cast<uint8_t>(b[pos]) != EOF_DELIMITER) {
    RecordHead rh;
    std::memcpy(&rh, b.data() + pos, sizeof rh);
    if (rh.length < zq::kRecordHeadSize || pos + rh.length > b.size()) break;
    if (rh.tag == VIDEO || rh.tag == VIDEX) out.push_back({+rh.timeMs, pos, b.substr(pos + 9, rh.length - 9)});
    pos += rh.length;
  }
  return out;
}

// Decode calls until a picture comes out, as a player does per record.
bool DecodePicture(CXvidDecoder& dec, const std::string& bits, std::vector<uint8_t>& pic) {
  const auto* p = reinterpret_cast<const uint8_t*>(bits.data());
  int left = int(bits.size());
  while (left > 1) {
    XvidDecodeStats st;
    const int used = dec.Decode(p, left, pic.data(), pic.size(), &st);
    if (st.type > 0) return dec.width() == CW && dec.height() == CH;
    if (used <= 0) return false;
    p += used;
    left -= used;
  }
  return false;
}

TEST(Assemble, CameraStreamDecodesFromEveryKeyFrameWithoutLostPictures) {
  testsupport::TempDir dir;
  const std::string p0 = dir.File("p0.png"), p1 = dir.File("p1.png");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240 -frames:v 1 '" + p0 + "'"));
  ASSERT_TRUE(Ffmpeg("-f lavfi -i mandelbrot=size=160x120 -frames:v 1 '" + p1 + "'"));
  const std::string track = CameraTrack(dir), pics = p0 + "?" + p1;
  std::string src;
  ASSERT_TRUE(plat::ReadWholeFile(track, src));

  // The track's own pictures, decoded from its one key picture on.
  std::map<uint32_t, std::vector<uint8_t>> source;
  {
    CXvidDecoder dec;
    ASSERT_EQ(dec.Initialize(), 1);
    for (const CameraRecord& r : CameraRecords(src, zq::kAudioTrackHeaderSize)) {
      std::vector<uint8_t> pic(size_t(CW) * CH * 3 / 2);
      ASSERT_TRUE(DecodePicture(dec, r.bits, pic)) << r.time;
      EXPECT_LT(LumaDiff(pic.data(), CameraPicture(int(r.time / 100)).data()), 6.0) << r.time;
      source[r.time] = std::move(pic);
    }
  }
  ASSERT_EQ(source.size(), 29u);
  // Neighbouring pictures differ far more than the tolerance below.
  EXPECT_GT(LumaDiff(source[600].data(), source[700].data()), 20.0);

  // Key frames in the middle of the track's delta pictures: two keyed items,
  // and a second segment that starts at the track's camera picture of 1100
  // (its first record there is a delta picture, not an AUDIO record).
  const PictureItem items[] = {
      {0, 0, 0, SW, SH, 0, 1},
      {640, 10, 10, 160, 120, 1, 1},
      {1024, 100, 100, 160, 120, 1, 1},
  };
  const AssembleSegment segs[] = {{0, 0, 1600, 0, 0}, {1600, 1100, 1100, 0, 0}};
  const std::string out = dir.File("cam.zqm");
  ASSERT_EQ(bvExportZQ(out.c_str(), pics.c_str(), 2, track.c_str(), 1, items, 3, segs, 2), 1);
  ASSERT_EQ(Poll(), 100);
  std::string b;
  ASSERT_TRUE(plat::ReadWholeFile(out, b));
  EXPECT_EQ(zqtest::FirstBrokenRule(b), "");
  EXPECT_EQ(verifyWholeZqFile(out.c_str()), 1);
  ZQ_Header h;
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.codec.cameraWidth, CW);
  EXPECT_EQ(h.codec.cameraHeight, CH);
  EXPECT_EQ(h.attributes & zq::kCamera160, zq::kCamera160);
  ASSERT_EQ(h.indexCount, 4);
  const uint32_t keyTimes[] = {0, 640, 1024, 1600};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(+h.index[i].timeMs, keyTimes[i]);
    EXPECT_EQ(h.index[i].cameraFlags & zq::kIndexCameraMask, zq::kCamera160);
  }

  auto sourceTime = [&](uint32_t y) {
    for (int i = 1; i >= 0; --i)
      if (int64_t(y) >= segs[i].pos) return uint32_t(y - segs[i].pos + segs[i].srcPos);
    return y;
  };
  // From every index entry, as after a seek: a fresh decoder turns every
  // camera record into the track's picture of that moment.
  const std::vector<CameraRecord> all = CameraRecords(b, zq::kHeaderSize);
  std::map<uint32_t, int> written;
  for (const CameraRecord& r : all) ++written[r.time];
  for (int i = 0; i < h.indexCount; ++i) {
    const uint64_t from = h.index[i].offset, to = i + 1 < h.indexCount ? h.index[i + 1].offset : b.size();
    CXvidDecoder dec;
    ASSERT_EQ(dec.Initialize(), 1);
    std::vector<uint8_t> pic(size_t(CW) * CH * 3 / 2);
    int n = 0;
    for (const CameraRecord& r : all) {
      if (r.offset < from || r.offset >= to) continue;
      ASSERT_TRUE(DecodePicture(dec, r.bits, pic)) << "entry " << i << " record at " << r.time;
      // The picture shown is the track's latest at or before that moment.
      auto shown = std::prev(source.upper_bound(sourceTime(r.time)));
      EXPECT_LT(LumaDiff(pic.data(), shown->second.data()), 8.0) << "entry " << i << " at " << r.time;
      ++n;
    }
    EXPECT_GE(n, 3) << "entry " << i;
    // The camera picture is there at once: at the key frame's own AUDIO record.
    const auto first = std::find_if(all.begin(), all.end(), [&](const CameraRecord& r) { return r.offset >= from; });
    ASSERT_NE(first, all.end());
    EXPECT_LE(first->time, keyTimes[i] + 64) << "entry " << i;
  }
  // From the track's own key picture on (2000, written at 2500) its pictures
  // are copied as they are.
  auto bitsAt = [](const std::vector<CameraRecord>& rs, uint32_t t) {
    for (const CameraRecord& r : rs)
      if (r.time == t) return r.bits;
    return std::string();
  };
  const std::vector<CameraRecord> srcRecords = CameraRecords(src, zq::kAudioTrackHeaderSize);
  EXPECT_EQ(bitsAt(all, 2500), bitsAt(srcRecords, 2000));
  EXPECT_EQ(bitsAt(all, 2600), bitsAt(srcRecords, 2100));
  EXPECT_NE(bitsAt(all, 2400), bitsAt(srcRecords, 1900));  // re-coded before it
  // No picture of the track is lost: each one within a segment is written at
  // its re-timed moment.
  for (const AssembleSegment& g : segs) {
    for (const auto& [t, pic] : source) {
      if (int64_t(t) >= g.srcPos && int64_t(t) < int64_t(g.srcPos) + g.length) {
        EXPECT_GE(written[uint32_t(g.pos + t - g.srcPos)], 1) << "track picture " << t << " in segment at " << g.pos;
      }
    }
  }
}

TEST(Assemble, CameraSizeCodes) {
  struct Row {
    int w, h;
    uint8_t code;
  };
  for (const Row& r : {Row{0, 0, 0}, Row{160, 120, 1}, Row{240, 180, 2}, Row{320, 240, 4}})
    EXPECT_EQ(CameraCodeOfSize(r.w, r.h), r.code) << r.w << "x" << r.h;
}

}  // namespace
