#include "export/bg_music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "plat/base/file_io.h"

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

TEST(MusicSize, TheLimitIsRoundedKiB) {
  EXPECT_TRUE(MusicSizeAccepted(2458112));   // 2400.5 KiB rounds to 2400
  EXPECT_FALSE(MusicSizeAccepted(2458113));  // 2400.5009...
  EXPECT_TRUE(MusicSizeAccepted(0));
  EXPECT_EQ(FileSizeWarningText("Music file is too large"), "Music file is too large (5min @ 64kbps)");
  EXPECT_EQ(FileSizeWarningText("Larger than %s MB"), "Larger than 2.4 MB (5min @ 64kbps)");
}

TEST(BgsScripts, TheNameIsAnEscapedScriptString) {
  EXPECT_EQ(BgsFileScript("/music/Song.mp3"), "setBgsFile(\"tmp_Song.mp3\")");
  EXPECT_EQ(BgsFileScript("/m/a\"); alert(1); (\".mp3"), "setBgsFile(\"tmp_a\\\"); alert(1); (\\\".mp3\")");
  EXPECT_EQ(BgsFileScript("/m/back\\slash<b>.mp3"), "setBgsFile(\"tmp_back\\\\slash\\x3cb>.mp3\")");
  EXPECT_EQ(BgsFileScript("/m/line\xE2\x80\xA8sep.mp3"), "setBgsFile(\"tmp_line\\u2028sep.mp3\")");
  EXPECT_EQ(BgsVolumeScript(7), "setBgsVolume(7)");
}

class SaveMusic : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bgmusic-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "project");
    fs::create_directories(dir / "music");
    folder = (dir / "project").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Make(const fs::path& p, const std::string& text) {
    EXPECT_TRUE(plat::WriteFileAtomic(p.string(), text));
    return p.string();
  }
  std::string Read(const fs::path& p) {
    std::string s;
    plat::ReadWholeFile(p.string(), s);
    return s;
  }
  fs::path dir;
  std::string folder;
};

TEST_F(SaveMusic, AChosenFileBecomesBgsoundWithItsExtension) {
  Make(dir / "project" / "bgsound.wma", "old");
  const std::string song = Make(dir / "music" / "Song.MP3", "new");
  std::string error;
  EXPECT_EQ(SaveMusicChoice(folder, song, "bgsound.wma", error), "bgsound.MP3");
  EXPECT_EQ(error, "");
  EXPECT_EQ(Read(dir / "project" / "bgsound.MP3"), "new");
  EXPECT_EQ(Read(dir / "project" / "bgsound.wma"), "old") << "an older music file stays";
}

TEST_F(SaveMusic, TheProjectsOwnMusicStaysUntouched) {
  const std::string own = Make(dir / "project" / "bgsound.mp3", "mine");
  const auto before = fs::last_write_time(own);
  std::string error;
  EXPECT_EQ(SaveMusicChoice(folder, own, "bgsound.mp3", error), "bgsound.mp3");
  EXPECT_EQ(fs::last_write_time(own), before);
}

TEST_F(SaveMusic, AnEmptiedBoxRemovesTheMusicAVanishedFileKeepsIt) {
  Make(dir / "project" / "bgsound.mp3", "mine");
  std::string error;
  EXPECT_EQ(SaveMusicChoice(folder, (dir / "music" / "gone.mp3").string(), "bgsound.mp3", error), "bgsound.mp3");
  EXPECT_TRUE(fs::exists(dir / "project" / "bgsound.mp3"));
  EXPECT_EQ(SaveMusicChoice(folder, "", "bgsound.mp3", error), "");
  EXPECT_FALSE(fs::exists(dir / "project" / "bgsound.mp3"));
}

TEST_F(SaveMusic, ASoundNameLeadingOutOfTheFolderDeletesNothingThere) {
  const std::string outside = Make(dir / "music" / "keep.mp3", "keep");
  std::string error;
  EXPECT_EQ(SaveMusicChoice(folder, "", "../music/keep.mp3", error), "");
  EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
