// WMV and WMA files made with ffmpeg, imported into audio tracks; the camera
// stream taken out of a track must decode with ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "advedit/adv_exports.h"
#include "advedit/import_exports.h"
#include "advedit/wmv_import.h"
#include "core/format/media_format.h"
#include "plat/base/file_io.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

bool Ffmpeg(const std::string& args) { return std::system(("ffmpeg -nostdin -y -v error " + args).c_str()) == 0; }

struct Parsed {
  AudioTrackHeader header{};
  std::vector<RecordHead> records;
  std::string cameraStream;  // the camera records' payloads back to back
};

void Parse(const std::string& path, Parsed& p) {
  std::string b;
  ASSERT_TRUE(plat::ReadWholeFile(path, b));
  ASSERT_GE(b.size(), sizeof p.header + zq::kEofDelimiterSize);
  std::memcpy(&p.header, b.data(), sizeof p.header);
  EXPECT_EQ(+p.header.endOfData, b.size());
  size_t pos = sizeof p.header;
  while (std::memcmp(b.data() + pos, zq::kEofDelimiter, zq::kEofDelimiterSize) != 0) {
    RecordHead h;
    ASSERT_LE(pos + sizeof h, b.size());
    std::memcpy(&h, b.data() + pos, sizeof h);
    ASSERT_GE(+h.length, zq::kRecordHeadSize);
    ASSERT_LE(pos + h.length, b.size());
    if (h.tag == VIDEO || h.tag == VIDEX) p.cameraStream.append(b, pos + 9, h.length - 9);
    p.records.push_back(h);
    pos += h.length;
  }
}

WmvImportProgress Track(int32_t* last) {
  WmvImportProgress p;
  for (int i = 0; i < 4; ++i) p.phase[i] = [last, i](int32_t v) { last[i] = v; };
  return p;
}

TEST(WmvImport, VideoWithSoundGivesCameraRecordsAndSound) {
  testsupport::TempDir dir;
  const std::string wmv = dir.File("lecture.wmv"), track = dir.File("out.zqa");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=320x240:rate=15 -f lavfi -i sine=frequency=800:sample_rate=44100 "
                     "-t 3 -c:v wmv2 -c:a wmav2 '" + wmv + "'"));
  EXPECT_EQ(IsWmvConstFrmRate(wmv), 1);
  int32_t last[4] = {-1, -1, -1, -1};
  ASSERT_EQ(ImportWmvFile(wmv, track, false, 32, Track(last)), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(last[i], 100) << i;
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(Parse(track, p));
  EXPECT_EQ(p.header.pictureWidth, 160);
  EXPECT_EQ(p.header.pictureHeight, 120);
  EXPECT_NEAR(+p.header.durationMs, 3000, 128);
  size_t audio = 0, camera = 0;
  uint32_t lastTime = 0;
  for (const RecordHead& h : p.records) {
    EXPECT_GE(+h.timeMs, lastTime);  // merged in time order
    lastTime = h.timeMs;
    audio += h.tag == AUDIO;
    camera += h.tag == VIDEO || h.tag == VIDEX;
  }
  EXPECT_NEAR(static_cast<double>(audio), 3000 / 64.0, 2);
  EXPECT_GE(camera, 40u);
  ASSERT_EQ(p.records.size(), audio + camera);
  EXPECT_TRUE(p.records.front().tag == VIDEO || p.records.front().tag == AUDIO);

  // The camera records are one MPEG-4 stream of 160 x 120 pictures.
  const std::string m4v = dir.Write("camera.m4v", p.cameraStream);
  const std::string probe = dir.File("probe.txt");
  ASSERT_EQ(std::system(("ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames -of "
                         "default=noprint_wrappers=1 -f m4v '" + m4v + "' > '" + probe + "'")
                            .c_str()),
            0);
  std::string out;
  ASSERT_TRUE(plat::ReadWholeFile(probe, out));
  EXPECT_NE(out.find("width=160"), std::string::npos) << out;
  EXPECT_NE(out.find("height=120"), std::string::npos) << out;
  EXPECT_NE(out.find("nb_read_frames=" + std::to_string(camera)), std::string::npos) << out;

  // Sound only: no camera size and no camera records.
  ASSERT_EQ(ImportWmvFile(wmv, track, true, 32, {}), 0);
  Parsed q;
  ASSERT_NO_FATAL_FAILURE(Parse(track, q));
  EXPECT_EQ(q.header.pictureWidth, 0);
  for (const RecordHead& h : q.records) EXPECT_EQ(h.tag, AUDIO);
  EXPECT_EQ(q.records.size(), audio);
}

// The camera picture stays the right way up: a red top half and a blue
// bottom half come out of the camera records the same.
TEST(WmvImport, CameraPictureKeepsItsTopAtTheTop) {
  testsupport::TempDir dir;
  const std::string wmv = dir.File("halves.wmv"), track = dir.File("out.zqa");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=red:size=320x120:rate=15 -f lavfi -i color=c=blue:size=320x120:rate=15 "
                     "-f lavfi -i sine=frequency=800:sample_rate=44100 -filter_complex '[0][1]vstack[v]' -map '[v]' "
                     "-map 2 -t 2 -c:v wmv2 -b:v 2M -c:a wmav2 '" + wmv + "'"));
  ASSERT_EQ(ImportWmvFile(wmv, track, false, 32, {}), 0);
  Parsed p;
  ASSERT_NO_FATAL_FAILURE(Parse(track, p));
  ASSERT_FALSE(p.cameraStream.empty());
  const std::string m4v = dir.Write("camera.m4v", p.cameraStream), rgb = dir.File("first.rgb");
  ASSERT_TRUE(Ffmpeg("-f m4v -i '" + m4v + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + rgb + "'"));
  std::string px;
  ASSERT_TRUE(plat::ReadWholeFile(rgb, px));
  const int w = p.header.pictureWidth, h = p.header.pictureHeight;
  ASSERT_EQ(px.size(), static_cast<size_t>(w) * h * 3);
  auto at = [&](int x, int y, int c) { return static_cast<uint8_t>(px[(static_cast<size_t>(y) * w + x) * 3 + c]); };
  EXPECT_GT(at(w / 2, h / 8, 0), 180);  // red near the top
  EXPECT_LT(at(w / 2, h / 8, 2), 80);
  EXPECT_GT(at(w / 2, h * 7 / 8, 2), 180);  // blue near the bottom
  EXPECT_LT(at(w / 2, h * 7 / 8, 0), 80);
}

TEST(WmvImport, SoundOnlyFileAndShortFile) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    double seconds;
    int rate;
  };
  // 0.3 s is shorter than the 320 ms a reader's preroll would take away.
  for (const Case& c : {Case{"speech.wma", 2.0, 22050}, Case{"short.wma", 0.3, 48000}}) {
    const std::string wma = dir.File(c.name), track = dir.File("out.zqa");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=600:sample_rate=" + std::to_string(c.rate) + " -t " +
                       std::to_string(c.seconds) + " -ac 2 -c:a wmav2 '" + wma + "'"));
    EXPECT_EQ(IsWmvConstFrmRate(wma), -1) << c.name;
    int32_t last[4] = {-1, -1, -1, -1};
    ASSERT_EQ(ImportWmvFile(wma, track, false, 32, Track(last)), 0) << c.name;
    EXPECT_EQ(last[2], -1) << c.name;  // no camera phase
    EXPECT_EQ(last[3], 100) << c.name;
    Parsed p;
    ASSERT_NO_FATAL_FAILURE(Parse(track, p));
    EXPECT_EQ(p.header.pictureWidth, 0);
    EXPECT_NEAR(+p.header.durationMs, c.seconds * 1000, 128) << c.name;
    EXPECT_EQ(p.records.size() * 64, +p.header.durationMs);
  }
}

TEST(WmvImport, VariableFrameRateAndBadFiles) {
  testsupport::TempDir dir;
  const std::string vfr = dir.File("vfr.wmv"), track = dir.File("out.zqa");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=15 -f lavfi -i sine=sample_rate=32000 -t 2 "
                     "-vf \"settb=1/1000,setpts='(N+0.4*mod(N\\,3))/15/TB'\" -fps_mode vfr -c:v wmv2 -c:a wmav2 '" +
                     vfr + "'"));
  EXPECT_EQ(IsWmvConstFrmRate(vfr), 0);
  EXPECT_EQ(IsWmvConstFrmRate(vfr.c_str()), 0);
  EXPECT_EQ(ImportWmvFile(vfr, track, false, 32, {}), -2);
  // Through the export: the poll reads -2.
  ASSERT_EQ(zqImportWmv(vfr.c_str(), track.c_str(), 0), 1);
  int32_t v = 0;
  for (int i = 0; i < 3000 && v >= 0 && v != 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    v = GetImportProgress();
  }
  EXPECT_EQ(v, -2);
  std::string left;
  EXPECT_FALSE(plat::ReadWholeFile(track, left));
  // Sound only needs no frame rate.
  ASSERT_EQ(zqImportWmv(vfr.c_str(), track.c_str(), 1), 1);
  for (int i = 0; i < 3000 && (v < 0 || v != 100); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    v = GetImportProgress();
    if (v == -1) break;
  }
  EXPECT_EQ(v, 100);
  EXPECT_TRUE(plat::ReadWholeFile(track, left));

  const std::string junk = dir.Write("junk.wmv", std::string(3000, 'j'));
  // The end shows only once the job has left: the next import starts at once.
  EXPECT_EQ(zqImportWmv(junk.c_str(), dir.File("j.zqa").c_str(), 0), 1);
  for (int i = 0; i < 3000 && GetImportProgress() >= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(GetImportProgress(), -1);
  EXPECT_EQ(IsWmvConstFrmRate(junk), -2);
  EXPECT_EQ(ImportWmvFile(junk, dir.File("j.zqa"), false, 32, {}), -1);
  EXPECT_EQ(IsWmvConstFrmRate(std::string(300, 'a')), -3);
}

TEST(WmvImport, ResizeBilinearKeepsFlatAndEdges) {
  // A 4 x 2 picture: left half 0, right half 200 in every byte.
  std::vector<uint8_t> src(4 * 2 * 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) src[(y * 4 + x) * 3 + c] = x < 2 ? 0 : 200;
  std::vector<uint8_t> out(2 * 1 * 3);
  ResizeBilinear24(out.data(), 2, 1, src.data(), 4, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 200);
  std::vector<uint8_t> up(8 * 2 * 3);
  ResizeBilinear24(up.data(), 8, 2, src.data(), 4, 2);
  EXPECT_EQ(up[(0 * 8 + 3) * 3], 100);  // halfway between columns 1 and 2
  EXPECT_EQ(up[(1 * 8 + 7) * 3], 200);  // last column from the last source column
}

}  // namespace
