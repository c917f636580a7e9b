// Each export of a recording that was cut short or damaged ends with the
// failure value and leaves no movie or sound: a part of the recording would
// pass for the whole of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "convert/optimize_exports.h"
#include "convert/swf_exports.h"
#include "convert/wmv_exports.h"
#include "core/format/record_reader.h"
#include "export_job.h"
#include "recording_fixture.h"
#include "swf_reader.h"
#include "temp_dir.h"

namespace {

using namespace convtest;
namespace fs = std::filesystem;

constexpr uint32_t kDurationMs = 4000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first record at or after timeMs, and the delimiter's offset.
struct Landmarks {
  zq::RecordInfo middle;
  uint64_t delimiter = 0;
};

Landmarks Find(const std::string& bytes, int32_t timeMs) {
  Landmarks l;
  zq::RecordReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zq::kHeaderSize);
  for (zq::RecordInfo info; r.Next(info);)
    if (l.middle.length == 0 && info.timeMs >= timeMs && info.tag == AUDIO) l.middle = info;
  EXPECT_EQ(r.end(), zq::RecordReader::End::Delimiter);
  l.delimiter = r.delimiterOffset();
  return l;
}

enum class Damage { CutInsideARecord, CutWithZerosBehind, LengthPastTheFile, GarbageForTheDelimiter };

struct DamageCase {
  const char* what;
  Damage damage;
};

const DamageCase kCases[] = {
    {"cut inside a record", Damage::CutInsideARecord},
    {"cut, zeros behind the last record", Damage::CutWithZerosBehind},
    {"a length past the file's end", Damage::LengthPastTheFile},
    {"garbage where the delimiter was", Damage::GarbageForTheDelimiter},
};

std::string Damaged(const std::string& good, Damage d) {
  const Landmarks l = Find(good, 2000);
  EXPECT_GT(l.middle.length, 0u);
  std::string bad = good;
  switch (d) {
    case Damage::CutInsideARecord:
      bad.resize(l.middle.offset + l.middle.length / 2);
      break;
    case Damage::CutWithZerosBehind:
      bad.resize(l.middle.offset);
      bad.append(64 * 1024, '\0');
      // The header still claims the whole recording.
      EXPECT_LT(bad.size(), good.size());
      break;
    case Damage::LengthPastTheFile: {
      const uint32_t huge = 0x7FFFFFF0u;
      std::memcpy(&bad[l.middle.offset + 1], &huge, 4);
      break;
    }
    case Damage::GarbageForTheDelimiter:
      std::memset(&bad[l.delimiter], 'x', zq::kEofDelimiterSize);
      break;
  }
  return bad;
}

// 0 only when there is no file: one that probes as empty still counts.
double ProbedSeconds(const std::string& path) {
  if (!fs::exists(path)) return 0;
  return std::max(std::atof(Probe(path, "format=duration").c_str()), 1e-3);
}

// One export: runs it on media and gives the status it ended with and the
// length of what it wrote (0 when nothing was written).
struct Exporter {
  const char* name;
  std::function<int32_t(const std::string& media, testsupport::TempDir& dir, double& seconds)> run;
};

void PrintTo(const Exporter& e, std::ostream* os) { *os << e.name; }

// The default cursor picture the movie exports take from the icons folder.
void MakeIcons(testsupport::TempDir& dir) {
  fs::create_directories(dir.File("icons"));
  EXPECT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x00FF00:s=8x8 -frames:v 1 '" +
                         dir.File("icons/cursor.gif") + "'")
                            .c_str()),
            0);
}

int32_t RunMp4(const std::string& media, testsupport::TempDir& dir, double& seconds) {
  const std::string out = dir.File("mp4");
  fs::create_directories(out);
  MakeIcons(dir);
  const int32_t w = 320, h = 240, profile = 2;
  EXPECT_EQ(zq2mp4(media.c_str(), dir.path().c_str(), out.c_str(), "", &w, &h, &profile, 1, 0), 1);
  const int32_t status = PollUntilEnd(getZq2mp4Status).back();
  const std::string movie = out + "/media.mp4";
  seconds = ProbedSeconds(movie);
  return status;
}

int32_t RunWmv(const std::string& media, testsupport::TempDir& dir, double& seconds) {
  MakeIcons(dir);
  const std::string movie = dir.File("movie.wmv");
  EXPECT_EQ(Zq2WMV(media.c_str(), dir.path().c_str(), movie.c_str(), 1), 1);
  const int32_t status = PollUntilEnd(Zq2WMVTime).back();
  seconds = ProbedSeconds(movie);
  return status;
}

int32_t RunMp3(const std::string& media, testsupport::TempDir& dir, double& seconds) {
  const std::string mp3 = dir.File("sound.mp3");
  EXPECT_EQ(Zq2Mp3(media.c_str(), mp3.c_str()), 1);
  const int32_t status = PollUntilEnd(Zq2Mp3FrameTime).back();
  seconds = ProbedSeconds(mp3);
  return status;
}

int32_t RunSwf(const std::string& media, testsupport::TempDir& dir, double& seconds) {
  const std::string movie = dir.File("movie.swf"), temp = dir.File("tmp");
  fs::create_directories(temp);
  ::setenv("TMPDIR", temp.c_str(), 1);
  // A 4 x 4 cursor picture.
  uint8_t h[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
  put32(2, 54 + 48), put32(10, 54), put32(14, 40), put32(18, 4), put32(22, 4);
  h[26] = 1, h[28] = 24;
  std::string cursor(reinterpret_cast<char*>(h), sizeof h);
  cursor.append(48, '\x20');
  const std::string cursorPath = dir.Write("cursor.bmp", cursor);
  EXPECT_EQ(Zq2Swf(media.c_str(), movie.c_str(), cursorPath.c_str()), 1);
  const int32_t status = PollUntilEnd(Zq2SwfFrameTime).back();
  ::unsetenv("TMPDIR");
  seconds = 0;
  if (fs::exists(movie)) {
    const swftest::Movie m = swftest::ReadMovie(movie);
    EXPECT_EQ(m.error, "");
    seconds = std::max(m.frameCount / 20.0, 1e-3);
  }
  return status;
}

const Exporter kExports[] = {{"MP4", RunMp4}, {"WMV", RunWmv}, {"MP3", RunMp3}, {"SWF", RunSwf}};

class DamagedExportTest : public ::testing::TestWithParam<Exporter> {};

TEST_P(DamagedExportTest, FailsAndLeavesNothingThatLooksComplete) {
  const Exporter& e = GetParam();
  testsupport::TempDir dir;
  const std::string goodPath = dir.File("good.zq");
  RecordingShape shape;
  shape.camera = false;
  shape.durationMs = kDurationMs;
  ASSERT_TRUE(WriteRecording(goodPath, shape));
  const std::string good = ReadAll(goodPath);
  double whole = 0;
  {
    testsupport::TempDir out;
    ASSERT_EQ(e.run(goodPath, out, whole), convert::kJobEnded) << e.name;
    EXPECT_NEAR(whole, kDurationMs / 1000.0, 0.6) << e.name;
  }
  for (const DamageCase& c : kCases) {
    testsupport::TempDir out;
    const std::string media = out.Write("damaged.zq", Damaged(good, c.damage));
    double seconds = -1;
    EXPECT_EQ(e.run(media, out, seconds), convert::kJobFailed) << e.name << ", " << c.what;
    EXPECT_EQ(seconds, 0) << e.name << ", " << c.what << ": a movie or sound was left";
  }
}

INSTANTIATE_TEST_SUITE_P(Exports, DamagedExportTest, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<Exporter>& i) { return std::string(i.param.name); });

}  // namespace
