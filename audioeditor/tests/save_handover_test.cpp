// The hand-over of the last build to the save: checked first, copied as
// the library's own records.
#include <gtest/gtest.h>

#include <cstring>

#include "audio_fixture.h"
#include "audioeditor/play_list_handover.h"
#include "temp_dir.h"

namespace {

struct SaveCall {
  int calls = 0;
  std::string folder, sources;
  int32_t nSources = 0;
  std::vector<::AudioSegRecord> audio;
  std::vector<::FrameSegRecord> frames;
} g_save;

int32_t FakeSave(const char* folder, const char* sources, int32_t nSources, const ::AudioSegRecord* audio,
                 int32_t nAudio, const ::FrameSegRecord* frames, int32_t nFrames) {
  ++g_save.calls;
  g_save.folder = folder;
  g_save.sources = sources;
  g_save.nSources = nSources;
  g_save.audio.assign(audio, audio + nAudio);
  g_save.frames.assign(frames, frames + nFrames);
  return 1;
}

TEST(SaveHandOverTest, TheCheckedBuildGoesToTheSaveAndABrokenOneDoesNot) {
  testsupport::TempDir dir;
  audiotest::Project p(30000, {{"0", ""}, {"10000", ""}, {"20000", ""}});
  p.Seg(1, 1, 2, 12032, 14080, "/t/n1.zqa", 64);
  audioeditor::CPlayListBuilder b(dir.path());
  b.SrcFiles = {"/p/media.zq", "/t/n1.zqa"};
  audiotest::TakenPlayList player;
  ASSERT_TRUE(b.BuildAndSendPlayList(p.Inputs(), false, player));
  bindings::AdvEditLibrary api;
  std::string why;
  EXPECT_FALSE(audioeditor::StartAdvSave("/p", b, why, api));
  EXPECT_NE(why, "") << "no library";
  api.zqAdvSave = FakeSave;
  g_save = {};
  ASSERT_TRUE(audioeditor::StartAdvSave("/p/out", b, why, api)) << why;
  EXPECT_EQ(g_save.folder, "/p/out");
  EXPECT_EQ(g_save.sources, "/p/media.zq?/t/n1.zqa");
  EXPECT_EQ(g_save.nSources, 2);
  ASSERT_EQ(g_save.audio.size(), 3u);
  EXPECT_EQ(g_save.audio[1].fileIndex, 1);
  EXPECT_EQ(g_save.audio[1].srcPos, 64);
  EXPECT_EQ(g_save.audio[2].srcPos, 14080);
  ASSERT_EQ(g_save.frames.size(), 1u);
  EXPECT_EQ(g_save.frames[0].posEnd, 30000);

  b.AudioSegArray.back().posEnd -= 64;  // no longer as long as the picture
  g_save = {};
  EXPECT_FALSE(audioeditor::StartAdvSave("/p/out", b, why, api));
  EXPECT_EQ(g_save.calls, 0);
  EXPECT_NE(why, "");
}

}  // namespace
