// Imports through the ffmpeg program: a file the library cannot read is made
// into a 32 kHz mono WAV first, progress shows, Cancel stops it, and no
// temporary file stays on any road.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audioeditor/audio_import.h"
#include "audioeditor/transcode.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/frmProgress.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The header facts of a PCM WAV.
struct WavFacts {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
};

WavFacts ReadWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  char h[44] = {};
  f.read(h, sizeof h);
  WavFacts w;
  std::memcpy(&w.format, h + 20, 2);
  std::memcpy(&w.channels, h + 22, 2);
  std::memcpy(&w.rate, h + 24, 4);
  std::memcpy(&w.bits, h + 34, 2);
  return w;
}

struct Library {
  static inline std::string started;
  static inline WavFacts seen;
  static inline bool existed = false;
  static int32_t Wave(const char* src, const char* dst) {
    started = std::string("wave ") + src;
    existed = fs::exists(src);
    seen = ReadWav(src);
    std::ofstream(dst) << "zqa";
    return 1;
  }
  static int32_t Wmv(const char* src, const char*, int32_t) {
    started = std::string("wmv ") + src;
    return 1;
  }
  static int32_t Rate(const char*) { return 0; }
  static int32_t Progress() { return 100; }
  static int32_t Duration(const char*) { return 1000; }
};

struct App {
  App() { ui::EnsureApplication(); }
};

struct TranscodeTest : App, ::testing::Test {
  TranscodeTest() {
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    ui::SetDialogScript([this](const ui::DialogRequest& r) {
      if (r.kind == ui::DialogKind::MessageBox) boxes.push_back(r.text);
      return ui::DialogAnswer{};
    });
    Library::started.clear();
    api.zqImportWave = Library::Wave;
    api.zqImportWmv = Library::Wmv;
    api.IsWmvConstFrmRate = Library::Rate;
    api.GetImportProgress = Library::Progress;
    api.zqaGetDuration = Library::Duration;
  }
  ~TranscodeTest() override {
    ui::SetDialogScript(nullptr);
    ::setenv("TMPDIR", saved.c_str(), 1);
  }
  // A file made by ffmpeg from lavfi sources.
  std::string Make(const std::string& name, const std::string& args) {
    const std::string path = src.File(name);
    const std::string cmd = "ffmpeg -v error -y " + args + " '" + path + "' </dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path;
  }
  int32_t Run(const std::string& path) {
    return audioeditor::ImportAudioFile(&owner, path, out.path(), zqa, texts, api, 120000, programs);
  }
  // What the temporary folder holds: nothing is left there by a transcoding.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(temp.path())) names.push_back(e.path().filename().string());
    return names;
  }
  std::string saved = plat::TempFolder();
  testsupport::TempDir temp, src, out;
  QWidget owner;
  bindings::AdvEditLibrary api;
  audioeditor::ImportTexts texts;
  audioeditor::TranscodePrograms programs;
  std::string zqa;
  std::vector<std::string> boxes;
};

TEST_F(TranscodeTest, OtherFormatsBecomeAWaveTheLibraryReads) {
  const std::string sources[] = {
      Make("tone.mp3", "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=1 -c:a libmp3lame"),
      Make("tone.ogg", "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=1 -ac 2 -c:a libvorbis"),
      Make("clip.avi",
           "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 -f lavfi -i "
           "sine=frequency=500:sample_rate=22050:duration=1 -c:v mpeg4 -c:a mp2 -shortest"),
  };
  for (const std::string& path : sources) {
    Library::started.clear();
    EXPECT_EQ(Run(path), 1000) << path;
    EXPECT_EQ(zqa, out.File(fs::path(path).filename().string() + ".zqa"));
    ASSERT_EQ(Library::started.rfind("wave " + temp.path() + "/_zq_", 0), 0u) << Library::started;
    EXPECT_TRUE(Library::existed);
    EXPECT_EQ(Library::seen.format, 1) << path;
    EXPECT_EQ(Library::seen.channels, 1) << path;
    EXPECT_EQ(Library::seen.rate, 32000u) << path;
    EXPECT_EQ(Library::seen.bits, 16) << path;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Left(), std::vector<std::string>{}) << path;
    EXPECT_TRUE(owner.isEnabled());
  }
}

TEST_F(TranscodeTest, WhatFfmpegCannotUseIsRefusedWithItsReason) {
  const std::string garbage = src.Write("noise.mp3", std::string(5000, '\x5a'));
  const std::string silent = Make("silent.avi", "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 -c:v mpeg4");
  struct Case {
    std::string path, message;
  } cases[] = {{garbage, texts.transcode.unsupported}, {silent, texts.transcode.noAudio}};
  for (const Case& c : cases) {
    boxes.clear();
    EXPECT_EQ(Run(c.path), 0) << c.path;
    EXPECT_EQ(boxes, std::vector<std::string>{c.message}) << c.path;
    EXPECT_TRUE(Library::started.empty()) << Library::started;
    EXPECT_EQ(Left(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(zqa));
    EXPECT_TRUE(owner.isEnabled());
  }
}

TEST_F(TranscodeTest, AFailingTranscoderLeavesNothing) {
  const std::string mp3 = Make("tone.mp3", "-f lavfi -i sine=duration=1 -c:a libmp3lame");
  programs.ffmpeg = "false";
  EXPECT_EQ(Run(mp3), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{texts.transcode.failure});
  EXPECT_TRUE(Library::started.empty());
  EXPECT_EQ(Left(), std::vector<std::string>{});
}

TEST_F(TranscodeTest, CancelStopsTheTranscoderAtOnce) {
  const std::string mp3 = Make("tone.mp3", "-f lavfi -i sine=duration=1 -c:a libmp3lame");
  // A transcoder that would take half a minute.
  const std::string slow = src.Write("slow-ffmpeg", "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(slow, fs::perms::owner_all);
  programs.ffmpeg = slow;
  bool sawProgress = false;
  QTimer poke;
  QObject::connect(&poke, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = dynamic_cast<frmProgress*>(w);
          p && p->isVisible() && p->cmdCancel.isVisible() && p->cmdCancel.isEnabled()) {
        sawProgress = p->Caption() == "Step 1/2 - Import Audio";
        p->cmdCancel.click();
      }
    }
  });
  poke.start(300);
  const uint64_t t0 = plat::GetTickCount64();
  EXPECT_EQ(Run(mp3), 0);
  EXPECT_LT(plat::GetTickCount64() - t0, 5000u);
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(Library::started.empty());
  EXPECT_EQ(Left(), std::vector<std::string>{});
  EXPECT_TRUE(owner.isEnabled());
}

TEST(TranscodeProgress, TheLastWholeLineCounts) {
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {{"", -1},
               {"out_time_us=1500000\nprogress=continue\n", 1500},
               {"out_time_us=1000000\nout_time_us=2000000\n", 2000},
               {"out_time_us=1000000\nout_time_us=20", 1000},
               {"out_time_us=N/A\n", -1}};
  for (const Case& c : cases) EXPECT_EQ(audioeditor::LastProgressMs(c.text), c.ms) << c.text;
}

}  // namespace
