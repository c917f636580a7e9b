// WAV files written here, imported into audio tracks: the track's records,
// duration and decoded sound against the source converted to 32000 Hz.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "advedit/adv_exports.h"
#include "advedit/import_exports.h"
#include "advedit/resampler.h"
#include "advedit/wave_import.h"
#include "core/format/media_format.h"
#include "ext/zqAudio/zqaudio_binding.h"
#include "plat/base/file_io.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Chunk(std::string& s, const char* id, const std::string& body) {
  s.append(id, 4);
  Put32(s, static_cast<uint32_t>(body.size()));
  s += body;
  if (body.size() & 1) s.push_back('\0');
}

struct WaveSpec {
  int rate, channels, bits = 16;
  bool junkFirst = false, listAfterData = false;
};

// A file with JUNK before "fmt ", LIST between "fmt " and "data", and when
// asked a LIST behind the data (which must not be read as samples).
std::string MakeWave(const WaveSpec& w, const std::vector<int16_t>& samples) {
  std::string fmt;
  Put16(fmt, 1);
  Put16(fmt, static_cast<uint16_t>(w.channels));
  Put32(fmt, static_cast<uint32_t>(w.rate));
  Put32(fmt, static_cast<uint32_t>(w.rate * w.channels * w.bits / 8));
  Put16(fmt, static_cast<uint16_t>(w.channels * w.bits / 8));
  Put16(fmt, static_cast<uint16_t>(w.bits));
  Put16(fmt, 0);  // cbSize: an 18-byte format chunk
  std::string body = "WAVE";
  if (w.junkFirst) Chunk(body, "JUNK", std::string(27, '\x55'));
  Chunk(body, "fmt ", fmt);
  Chunk(body, "LIST", "INFOISFTtester1");  // odd size: a pad byte follows
  Chunk(body, "data", std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
  if (w.listAfterData) Chunk(body, "LIST", std::string(4000, '\x7f'));
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// Tones with a slow envelope, different per channel.
std::vector<int16_t> Tones(int rate, int channels, double seconds) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> v(frames * channels);
  for (size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double env = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 1.5 * t);
    const double l = env * (0.3 * std::sin(2 * std::numbers::pi * 440 * t) + 0.2 * std::sin(2 * std::numbers::pi * 1250 * t));
    const double r = 0.4 * std::sin(2 * std::numbers::pi * 700 * t + 1.0);
    v[n * channels] = static_cast<int16_t>(std::lround(l * 32767));
    if (channels == 2) v[n * channels + 1] = static_cast<int16_t>(std::lround(r * 32767));
  }
  return v;
}

// Mono mix, then the converter: what the track should sound like.
std::vector<int16_t> Reference(const std::vector<int16_t>& src, int rate, int channels) {
  std::vector<int16_t> mono(src.size() / channels);
  for (size_t i = 0; i < mono.size(); ++i)
    mono[i] = channels == 2 ? static_cast<int16_t>((src[2 * i] + src[2 * i + 1]) >> 1) : src[i];
  if (rate == 32000) return mono;
  ResampleParams p;
  p.sourceRate = rate;
  auto rs = p.CreateResampler();
  EXPECT_TRUE(rs);
  if (!rs) return {};
  rs->input.Append(mono.data(), static_cast<uint32_t>(mono.size() * 2));
  rs->Run(0);
  rs->Run(1);
  std::vector<int16_t> out(rs->output.length / 2);
  std::memcpy(out.data(), rs->output.bytes(), out.size() * 2);
  return out;
}

struct Track {
  AudioTrackHeader header{};
  std::vector<uint32_t> times;
  std::vector<int16_t> pcm;
};

// Reads and decodes a track, checking its layout on the way.
void ReadTrack(const std::string& path, Track& t) {
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  ASSERT_GE(bytes.size(), zq::kAudioTrackHeaderSize + zq::kEofDelimiterSize);
  std::memcpy(&t.header, bytes.data(), sizeof t.header);
  EXPECT_EQ(t.header.version, 1);
  EXPECT_EQ(+t.header.endOfData, bytes.size());
  zqaudio::ZqAudioBinding codec;
  ASSERT_TRUE(codec.Load());
  void* dec = nullptr;
  ASSERT_EQ(codec.initDec(1, 32000, 16, 32000, &dec), 0);
  size_t pos = zq::kAudioTrackHeaderSize;
  while (std::memcmp(bytes.data() + pos, zq::kEofDelimiter, zq::kEofDelimiterSize) != 0) {
    RecordHead h;
    ASSERT_LE(pos + sizeof h, bytes.size());
    std::memcpy(&h, bytes.data() + pos, sizeof h);
    ASSERT_EQ(h.tag, AUDIO);
    ASSERT_LE(pos + h.length, bytes.size());
    t.times.push_back(+h.timeMs);
    std::vector<int16_t> block(2048);
    ASSERT_EQ(codec.decode(reinterpret_cast<const uint8_t*>(bytes.data()) + pos + 9,
                           static_cast<int32_t>(h.length - 9), block.data(), dec),
              4096);
    t.pcm.insert(t.pcm.end(), block.begin(), block.end());
    pos += h.length;
  }
  codec.destroyDec(dec);
  EXPECT_EQ(pos + zq::kEofDelimiterSize, bytes.size());
}

// Best SNR over the codec's delay.
double AlignedSnr(const std::vector<int16_t>& ref, const std::vector<int16_t>& dec) {
  double best = -1e9;
  const size_t n = std::min(ref.size(), dec.size());
  for (int d = 0; d <= 1200; ++d) {
    double sig = 0, err = 0;
    for (size_t i = 0; i + d < n; ++i) {
      const double s = ref[i], e = s - dec[i + d];
      sig += s * s;
      err += e * e;
    }
    best = std::max(best, 10 * std::log10(sig / std::max(err, 1e-9)));
  }
  return best;
}

TEST(WaveImport, FilesOfEveryRateAndLayout) {
  testsupport::TempDir dir;
  const WaveSpec specs[] = {
      {32000, 1, 16, true, true}, {22050, 1}, {44100, 2, 16, true, false}, {48000, 2, 16, false, true},
  };
  for (const WaveSpec& w : specs) {
    const double seconds = 2.3;
    const auto src = Tones(w.rate, w.channels, seconds);
    const std::string wav = dir.path() + "/in.wav", track = dir.path() + "/out.zqa";
    ASSERT_TRUE(plat::WriteFileAtomic(wav, MakeWave(w, src)));
    int32_t lastConvert = -1, lastEncode = -1;
    const int32_t duration = ImportWaveFile(
        wav, track, 96, [&](int32_t p) { lastConvert = p; }, [&](int32_t p) { lastEncode = p; });
    SCOPED_TRACE(testing::Message() << w.rate << " Hz, " << w.channels << " channels");
    EXPECT_EQ(lastConvert, 100);
    EXPECT_EQ(lastEncode, 100);
    std::string left;
    EXPECT_FALSE(plat::ReadWholeFile(dir.path() + "/out.wa2", left));
    Track t;
    ASSERT_NO_FATAL_FAILURE(ReadTrack(track, t));
    EXPECT_EQ(+t.header.durationMs, static_cast<uint32_t>(duration));
    EXPECT_EQ(t.times.size() * 64, static_cast<size_t>(duration));
    for (size_t i = 0; i < t.times.size(); ++i) ASSERT_EQ(t.times[i], 64 * i);
    EXPECT_NEAR(duration, seconds * 1000, 64);
    const auto ref = Reference(src, w.rate, w.channels);
    EXPECT_GT(AlignedSnr(ref, t.pcm), 10.0);
  }
}

TEST(WaveImport, RefusedFiles) {
  testsupport::TempDir dir;
  const std::string wav = dir.path() + "/in.wav", track = dir.path() + "/out.zqa";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const auto tones = Tones(22050, 1, 0.5);
  std::string noData = MakeWave({22050, 1}, tones);
  noData.replace(noData.find("data"), 4, "dat_");
  std::string shortFmt = MakeWave({22050, 1}, tones);
  shortFmt[shortFmt.find("fmt ") + 4] = 8;  // format chunk too short
  const Case cases[] = {
      {"8-bit", MakeWave({22050, 1, 8}, tones)},
      {"three channels", MakeWave({22050, 3}, tones)},
      {"unsupported ratio", MakeWave({7000, 1}, tones)},
      {"no data chunk", noData},
      {"short format chunk", shortFmt},
      {"truncated header", std::string("RIFF\x10\0\0\0WAVEfmt ", 16)},
      {"too short to code", MakeWave({32000, 1}, std::vector<int16_t>(1000, 5))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::WriteFileAtomic(wav, c.bytes));
    EXPECT_EQ(ImportWaveFile(wav, track, 32, nullptr, nullptr), 0) << c.what;
    std::string left;
    EXPECT_FALSE(plat::ReadWholeFile(track, left)) << c.what;
    EXPECT_FALSE(plat::ReadWholeFile(dir.path() + "/out.wa2", left)) << c.what;
  }
  EXPECT_EQ(ImportWaveFile(dir.path() + "/missing.wav", track, 32, nullptr, nullptr), 0);
}

TEST(WaveImport, IntermediateBesideTheTrack) {
  EXPECT_EQ(IntermediatePath("/a/b/track.zqa"), "/a/b/track.wa2");
  EXPECT_EQ(IntermediatePath("/a/b.c/track"), "/a/b.c/track.wa2");
  EXPECT_EQ(IntermediatePath("track"), "track.wa2");
}

TEST(WaveImport, ExactCopyAt32kHz) {
  // Ten seconds at 32000 Hz: 156 whole records, the last 16 ms unencoded;
  // the data chunk's size bounds the copy, so the LIST behind it is no sound.
  testsupport::TempDir dir;
  const std::string wav = dir.path() + "/in.wav", wa2 = dir.path() + "/in.wa2";
  const auto src = Tones(32000, 1, 10.0);
  ASSERT_TRUE(plat::WriteFileAtomic(wav, MakeWave({32000, 1, 16, true, true}, src)));
  ASSERT_EQ(ConvertWaveTo32k(wav, wa2, nullptr), 1);
  std::string pcm;
  ASSERT_TRUE(plat::ReadWholeFile(wa2, pcm));
  ASSERT_EQ(pcm.size(), src.size() * 2);
  EXPECT_EQ(std::memcmp(pcm.data(), src.data(), pcm.size()), 0);
  EXPECT_EQ(EncodeWaveToTrack(wa2, dir.path() + "/t.zqa", 1, 32, nullptr), 9984);
}

// The export runs the job on a worker: the poll climbs to 100, or reads -1.
int32_t PollImport() {
  int32_t v = 0;
  for (int i = 0; i < 3000; ++i) {
    v = GetImportProgress();
    if (v == 100 || v < 0) return v;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return v;
}

TEST(WaveImport, ExportPolledToTheEnd) {
  testsupport::TempDir dir;
  const std::string wav = dir.File("in.wav"), track = dir.File("t.zqa");
  ASSERT_TRUE(plat::WriteFileAtomic(wav, MakeWave({44100, 2}, Tones(44100, 2, 1.0))));
  ASSERT_EQ(zqImportWave(wav.c_str(), track.c_str()), 1);
  EXPECT_EQ(PollImport(), 100);
  Track t;
  ASSERT_NO_FATAL_FAILURE(ReadTrack(track, t));
  EXPECT_NEAR(+t.header.durationMs, 1000, 64);

  ASSERT_TRUE(plat::WriteFileAtomic(wav, MakeWave({44100, 1, 8}, Tones(44100, 1, 1.0))));
  ASSERT_EQ(zqImportWave(wav.c_str(), track.c_str()), 1);
  EXPECT_EQ(PollImport(), -1);
  EXPECT_EQ(zqImportWave(std::string(300, 'a').c_str(), track.c_str()), 0);
  EXPECT_EQ(GetImportProgress(), -1);
}

}  // namespace
