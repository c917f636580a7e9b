// The writer judged by ffprobe and by ffmpeg's decoding of what it wrote.
#include "plat/wmedia/asf_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using plat::wmedia::AsfWriter;
using plat::wmedia::MajorType;
using plat::wmedia::Profile;

// The streams of the exports' profile, with the codecs given.
Profile TestProfile(int w, int h, int audioBitRate, const std::string& video = "wmv2",
                    const std::string& audio = "wmav2") {
  Profile p;
  plat::wmedia::StreamConfig v;
  v.type = MajorType::Video;
  v.number = 1;
  v.encoder = video;
  v.width = w;
  v.height = h;
  v.bitRate = 10000000;
  v.frameTime = 500000;
  v.maxKeySpacing = 3 * plat::wmedia::kUnitsPerSecond;
  plat::wmedia::StreamConfig a;
  a.type = MajorType::Audio;
  a.number = 2;
  a.encoder = audio;
  a.bitRate = audioBitRate;
  a.audio = {plat::wmedia::FormatType::Wave, plat::wmedia::kTagWma2, 32000, 1, 16};
  p.streams = {v, a};
  return p;
}

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string Probe(const std::string& path, const std::string& entries, const std::string& select = "") {
  return RunCommand("ffprobe -v error " + (select.empty() ? "" : "-select_streams " + select + " ") + "-show_entries " +
             entries + " -of default=nw=1:nk=1 '" + path + "'");
}

// A picture that differs per frame: bottom row first, B, G, R.
std::vector<uint8_t> Picture(int w, int h, int k) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = &p[(static_cast<size_t>(y) * w + x) * 3];
      const bool top = y >= h / 2;  // rows counted from the bottom
      d[0] = static_cast<uint8_t>(top ? 220 : 30);
      d[1] = static_cast<uint8_t>((x * 2 + k * 20) & 0xFF);
      d[2] = static_cast<uint8_t>(x < w / 2 ? 200 : 50);
    }
  return p;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / se);
}

// The decoded sound of a movie, 16-bit mono at 32000 Hz.
std::vector<int16_t> DecodedSound(const std::string& path) {
  const std::string raw =
      RunCommand("ffmpeg -nostdin -loglevel error -i '" + path + "' -map 0:a -f s16le -ac 1 -ar 32000 -");
  std::vector<int16_t> pcm(raw.size() / 2);
  std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
  return pcm;
}

// The first sample at or after `from` seconds louder than a whisper, in seconds; -1 if none.
double SoundStartsAt(const std::vector<int16_t>& pcm, double from) {
  for (size_t i = static_cast<size_t>(from * 32000); i < pcm.size(); ++i)
    if (std::abs(pcm[i]) > 1000) return i / 32000.0;
  return -1;
}

std::vector<int16_t> Tone(size_t n, size_t& phase) {
  std::vector<int16_t> t(n);
  for (auto& v : t) v = static_cast<int16_t>(8000 * std::sin(phase++ * 0.05));
  return t;
}

// A writer the encoder waits on for ever stalls the whole export, and
// nothing would end it: past the deadline the test program ends as failed.
void WithinDeadline(int seconds, const std::function<void()>& body) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread run([&] {
    body();
    done.set_value();
  });
  if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "the writer stalled: the encoder waits on one input while the other is blocked\n");
    std::fflush(stderr);
    std::_Exit(1);
  }
  run.join();
}

TEST(AsfWriterTest, PicturesAndSoundOnTheirTimeLine) {
  testsupport::TempDir dir;
  const std::string target = dir.File("movie.wmv");
  const int W = 64, H = 48;
  AsfWriter w;
  ASSERT_TRUE(w.Open(target, TestProfile(W, H, 35200)));
  // Three pictures at 0, 500 and 1200 ms; sound from 100 ms to 2000 ms.
  const int times[3] = {0, 500, 1200};
  std::vector<std::vector<uint8_t>> pics;
  for (int k = 0; k < 3; ++k) {
    pics.push_back(Picture(W, H, k));
    ASSERT_TRUE(w.WritePicture(times[k], pics.back().data()));
  }
  std::vector<int16_t> tone(2048);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
  for (int t = 100; t < 2000; t += 64) ASSERT_TRUE(w.WriteSound(t, tone.data(), tone.size()));
  ASSERT_TRUE(w.Close(2000));
  EXPECT_EQ(w.PicturesWritten(), 40);
  EXPECT_FALSE(fs::exists(target + ".part"));
  EXPECT_FALSE(fs::exists(target + ".video.part"));
  EXPECT_FALSE(fs::exists(target + ".sound.part"));

  EXPECT_EQ(Probe(target, "format=format_name"), "asf\n");
  EXPECT_EQ(Probe(target, "stream=codec_name,width,height", "v:0"), "wmv2\n64\n48\n");
  EXPECT_EQ(Probe(target, "stream=codec_name,sample_rate,channels", "a:0"), "wmav2\n32000\n1\n");
  EXPECT_NEAR(std::atof(Probe(target, "format=duration").c_str()), 2.0, 0.15);

  // Frame k shows the last picture written at or before 50 k ms.
  const std::string raw =
      RunCommand("ffmpeg -nostdin -loglevel error -i '" + target + "' -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -vf vflip -");
  const size_t frame = static_cast<size_t>(W) * H * 3;
  ASSERT_GE(raw.size(), frame * 30);
  const auto* movie = reinterpret_cast<const uint8_t*>(raw.data());
  const int probes[][2] = {{0, 0}, {9, 0}, {10, 1}, {23, 1}, {24, 2}, {29, 2}};
  for (const auto& [k, pic] : probes)
    EXPECT_GT(Psnr(movie + frame * k, pics[pic].data(), frame), 30) << "frame " << k;
}

// Whichever sound codec, the sound's first frame and the first picture
// both start at 0 and the sound's frames follow on without a gap.
TEST(AsfWriterTest, BothStreamsStartAtZeroWithEitherSoundCodec) {
  for (const auto& [video, audio, frameMs] : {std::tuple{"wmv2", "wmav2", 64}, std::tuple{"wmv1", "wmav1", 32}}) {
    testsupport::TempDir dir;
    const std::string target = dir.File("movie.wmv");
    AsfWriter w;
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 64000, video, audio)));
    const std::vector<uint8_t> pic = Picture(64, 48, 0);
    ASSERT_TRUE(w.WritePicture(0, pic.data()));
    ASSERT_TRUE(w.WriteSilence(0, 32000));
    ASSERT_TRUE(w.Close(1000));
    EXPECT_EQ(Probe(target, "stream=start_time", "v:0"), "0.000000\n") << audio;
    EXPECT_EQ(Probe(target, "stream=start_time", "a:0"), "0.000000\n") << audio;
    const std::string times = Probe(target, "packet=pts", "a:0");
    std::string want;
    for (int k = 0; k < 3; ++k) want += std::to_string(k * frameMs) + "\n";
    EXPECT_EQ(times.substr(0, want.size()), want) << audio;
  }
}

// Pictures of more than the pipes hold run on through a long stretch with
// no sound at all, after a first second of sound or from the very start:
// the encoder, which takes them only in step with the sound, is given
// silence; the sound after it keeps its time.
TEST(AsfWriterTest, LongSilenceDoesNotStallThePictures) {
  for (const int firstSoundMs : {1000, 0}) {
    testsupport::TempDir dir;
    const std::string target = dir.File("movie.wmv");
    const int W = 640, H = 480;  // two pictures fill the pipe
    WithinDeadline(120, [&] {
      AsfWriter w;
      ASSERT_TRUE(w.Open(target, TestProfile(W, H, 35200)));
      size_t phase = 0;
      for (int k = 0; k < 400; ++k) {
        const int t = k * 50;
        ASSERT_TRUE(w.WritePicture(t, Picture(W, H, k).data())) << t;
        if (t < firstSoundMs || t >= 19000) {
          ASSERT_TRUE(w.WriteSound(t, Tone(1600, phase).data(), 1600)) << t;
        }
      }
      ASSERT_TRUE(w.Close(20000)) << w.Error();
      EXPECT_EQ(w.PicturesWritten(), 400);
    });
    EXPECT_NEAR(std::atof(Probe(target, "format=duration").c_str()), 20.0, 0.15) << firstSoundMs;
    EXPECT_NEAR(std::atof(Probe(target, "stream=duration", "a:0").c_str()), 20.0, 0.15) << firstSoundMs;
    const std::vector<int16_t> pcm = DecodedSound(target);
    EXPECT_NEAR(SoundStartsAt(pcm, 2.0), 19.0, 0.07) << firstSoundMs;
  }
}

// One picture and a long stretch of sound after it, more than the sound's
// pipe holds: the picture holds on for the encoder while the sound goes in.
TEST(AsfWriterTest, LongStillPictureDoesNotStallTheSound) {
  testsupport::TempDir dir;
  const std::string target = dir.File("movie.wmv");
  const int W = 320, H = 240;
  const std::vector<uint8_t> pic = Picture(W, H, 3);
  WithinDeadline(120, [&] {
    AsfWriter w;
    ASSERT_TRUE(w.Open(target, TestProfile(W, H, 35200)));
    ASSERT_TRUE(w.WritePicture(0, pic.data()));
    size_t phase = 0;
    for (int t = 0; t < 30000; t += 64) ASSERT_TRUE(w.WriteSound(t, Tone(2048, phase).data(), 2048)) << t;
    ASSERT_TRUE(w.Close(30000)) << w.Error();
    EXPECT_EQ(w.PicturesWritten(), 600);
  });
  EXPECT_NEAR(std::atof(Probe(target, "stream=duration", "v:0").c_str()), 30.0, 0.15);
  EXPECT_NEAR(std::atof(Probe(target, "stream=duration", "a:0").c_str()), 30.0, 0.15);
  EXPECT_NEAR(SoundStartsAt(DecodedSound(target), 0), 0.0, 0.07);
  const std::string raw = RunCommand("ffmpeg -nostdin -loglevel error -i '" + target +
                                     "' -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -vf vflip -");
  const size_t frame = static_cast<size_t>(W) * H * 3;
  ASSERT_EQ(raw.size(), frame * 600);
  for (const size_t k : {size_t{0}, size_t{300}, size_t{599}})
    EXPECT_GT(Psnr(reinterpret_cast<const uint8_t*>(raw.data()) + frame * k, pic.data(), frame), 30) << k;
}

// Sound with no picture to hold on cannot run ahead without end: the
// writer fails instead of waiting for an encoder that waits for a picture.
TEST(AsfWriterTest, SoundWithoutAnyPictureFailsInsteadOfStalling) {
  testsupport::TempDir dir;
  const std::string target = dir.File("movie.wmv");
  WithinDeadline(60, [&] {
    AsfWriter w;
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 35200)));
    size_t phase = 0;
    bool ok = true;
    for (int t = 0; t < 60000 && ok; t += 64) ok = w.WriteSound(t, Tone(2048, phase).data(), 2048);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(w.Close(60000));
  });
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// An encoder that ends part way, having read some pictures and no sound.
TEST(AsfWriterTest, AnEncoderEndingPartWayFailsAndLeavesNoFile) {
  testsupport::TempDir dir;
  const std::string target = dir.File("out/movie.wmv");
  fs::create_directories(dir.File("out"));
  const std::string program = dir.Write("encoder.sh", "#!/bin/sh\nhead -c 200000 >/dev/null\nexit 1\n");
  fs::permissions(program, fs::perms::owner_all);
  const std::vector<uint8_t> pic = Picture(320, 240, 0);
  WithinDeadline(60, [&] {
    AsfWriter w;
    ASSERT_TRUE(w.Open(target, TestProfile(320, 240, 35200), program));
    size_t phase = 0;
    bool ok = true;
    for (int t = 0; t < 20000 && ok; t += 50) {
      std::vector<uint8_t> p = Picture(320, 240, t / 50);
      ok = w.WritePicture(t, p.data()) && w.WriteSound(t, Tone(1600, phase).data(), 1600);
    }
    if (ok) ok = w.Close(20000);
    EXPECT_FALSE(ok);
  });
  EXPECT_TRUE(fs::is_empty(dir.File("out")));
}

// The codecs are the profile's, not fixed ones.
TEST(AsfWriterTest, StreamsUseTheProfilesCodecs) {
  testsupport::TempDir dir;
  const std::string target = dir.File("movie.wmv");
  AsfWriter w;
  ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 64000, "wmv1", "wmav1")));
  const std::vector<uint8_t> pic = Picture(64, 48, 0);
  ASSERT_TRUE(w.WritePicture(0, pic.data()));
  ASSERT_TRUE(w.WriteSilence(0, 32000));
  ASSERT_TRUE(w.Close(1000));
  EXPECT_EQ(Probe(target, "stream=codec_name", "v:0"), "wmv1\n");
  EXPECT_EQ(Probe(target, "stream=codec_name", "a:0"), "wmav1\n");
}

TEST(AsfWriterTest, FailuresLeaveNoFile) {
  testsupport::TempDir dir;
  const std::string target = dir.File("movie.wmv");
  std::vector<uint8_t> pic = Picture(64, 48, 0);
  {
    AsfWriter w;  // odd sizes cannot be encoded
    EXPECT_FALSE(w.Open(target, TestProfile(63, 48, 35200)));
  }
  {
    AsfWriter w;
    EXPECT_FALSE(w.Open(target, TestProfile(64, 48, 35200), dir.File("no-such-program")));
  }
  {
    // An encoder that ends at once: the writes or the close fail.
    AsfWriter w;
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 35200), "false"));
    bool ok = true;
    for (int t = 0; t < 4000 && ok; t += 50) ok = w.WritePicture(t, pic.data());
    if (ok) ok = w.Close(4000);
    EXPECT_FALSE(ok);
  }
  {
    AsfWriter w;  // no sound stream
    Profile p = TestProfile(64, 48, 35200);
    p.streams.pop_back();
    EXPECT_FALSE(w.Open(target, p));
  }
  {
    AsfWriter w;  // a picture time of no whole milliseconds
    Profile p = TestProfile(64, 48, 35200);
    p.streams[0].frameTime = 333333;
    EXPECT_FALSE(w.Open(target, p));
  }
  {
    AsfWriter w;  // a codec the program does not have
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 35200, "no-such-codec")));
    bool ok = true;
    for (int t = 0; t < 4000 && ok; t += 50) ok = w.WritePicture(t, pic.data());
    if (ok) ok = w.Close(4000);
    EXPECT_FALSE(ok);
  }
  {
    AsfWriter w;  // nothing written
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 35200)));
    EXPECT_FALSE(w.Close(1000));
  }
  {
    AsfWriter w;  // dropped before its end
    ASSERT_TRUE(w.Open(target, TestProfile(64, 48, 35200)));
    ASSERT_TRUE(w.WritePicture(0, pic.data()));
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
