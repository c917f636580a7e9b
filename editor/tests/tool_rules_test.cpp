// The pure rules of the editor's tool dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/program/tool_rules.h"
#include "temp_dir.h"

using namespace toolRules;

TEST(AttachmentNames, OnlyOnePlainPathElementIsAFileName) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"notes.pdf", true}, {"a b.txt", true}, {"..hidden", true}, {"übung.doc", true},
      {"", false},         {".", false},      {"..", false},      {"../x.txt", false},
      {"a/b.txt", false},  {"a\\b.txt", false}, {"line\nbreak", false}, {"tab\t", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.ok) << c.name;
  EXPECT_FALSE(IsPlainFileName(std::string(256, 'a'))) << "longer than a file name can be";
}

TEST(AttachmentNames, SizesAreKilobytesWithTwoDecimals) {
  EXPECT_EQ(FileSizeText(1536), "1.50 KB");
  EXPECT_EQ(FileSizeText(0), "0.00 KB");
  EXPECT_EQ(FileSizeText(1), "0.00 KB");
  EXPECT_EQ(FileSizeText(1048576), "1024.00 KB");
  EXPECT_EQ(FileSizeText(1023), "1.00 KB") << "rounded, not cut";
}

TEST(AttachmentNames, TheSameFileAndAnotherFileOfTheSameNameAreTold) {
  const std::vector<ListedFile> rows{{"a.txt", "/one"}, {"b.txt", ""}};
  EXPECT_EQ(DuplicateOf(rows, "a.txt", "/one"), "exists");
  EXPECT_EQ(DuplicateOf(rows, "a.txt", "/two"), "name");
  EXPECT_EQ(DuplicateOf(rows, "b.txt", "/two"), "name") << "a file already in the page";
  EXPECT_EQ(DuplicateOf(rows, "A.txt", "/one"), "") << "names compare exactly";
  EXPECT_EQ(DuplicateOf(rows, "c.txt", "/one"), "");
}

TEST(VolumePlayList, OneAudioAndOneFrameRecordOverTheWholeMedia) {
  const VolPlayList p = MakeVolPlayList(60000, 50);
  EXPECT_EQ(p.audio.pos, 0);
  EXPECT_EQ(p.audio.posEnd, 60000);
  EXPECT_EQ(p.audio.fileIndex, 0);
  EXPECT_EQ(p.audio.srcPos, 0);
  EXPECT_EQ(p.audio.srcPosEnd, 60000);
  EXPECT_EQ(p.audio.volPercent, 50);
  EXPECT_EQ(p.frame.pos, 0);
  EXPECT_EQ(p.frame.posEnd, 60000);
  EXPECT_EQ(p.frame.srcPos, 0);
  EXPECT_EQ(p.frame.srcPosEnd, 60000);
  EXPECT_EQ(p.frame.slideStart, 1);
  EXPECT_EQ(MakeVolPlayList(1000, 100).audio.volPercent, 100) << "100 % still gives a list";
  EXPECT_EQ(MakeVolPlayList(1000, 0).audio.volPercent, 0);
}

TEST(VolumePlayList, TheFieldTakesFourDigitsAtMost) {
  EXPECT_EQ(ParseVolPercent("50"), 50);
  EXPECT_EQ(ParseVolPercent("0"), 0);
  EXPECT_EQ(ParseVolPercent("9999"), 9999);
  EXPECT_EQ(ParseVolPercent("0050"), 50);
  EXPECT_FALSE(ParseVolPercent("10000"));
  EXPECT_FALSE(ParseVolPercent(""));
  EXPECT_FALSE(ParseVolPercent("-1"));
  EXPECT_FALSE(ParseVolPercent("5x"));
}

TEST(ThumbnailRules, OnlyTheFileNameChangesToBmp) {
  EXPECT_EQ(CaptureFileOf("/p/thumbnails/temp.jpg"), "/p/thumbnails/temp.bmp");
  EXPECT_EQ(CaptureFileOf("/p/thumbnails/TEMP.JPG"), "/p/thumbnails/TEMP.bmp");
  EXPECT_EQ(CaptureFileOf("/p/old.jpg.d/temp.jpg"), "/p/old.jpg.d/temp.bmp") << "a folder keeps its name";
  EXPECT_EQ(CaptureFileOf("/p/a.jpg.jpg"), "/p/a.bmp.bmp");
  EXPECT_EQ(CaptureFileOf("/p/temp.png"), "/p/temp.png") << "no .jpg, no other name";
}

TEST(ThumbnailRules, TheWidthIsRoundedUpToFourPixels) {
  auto s = CaptureSizeOf(10, 20, 310, 219);  // 301 x 200
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 304);
  EXPECT_EQ(s->height, 200);
  s = CaptureSizeOf(0, 0, 119, 89);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 120);
  EXPECT_FALSE(CaptureSizeOf(10, 10, 9, 20)) << "inverted";
  EXPECT_FALSE(CaptureSizeOf(0, 0, 40000, 10)) << "wider than a 16-bit size";
}

TEST(ThumbnailRules, ProgressIsShownFromOneToAHundredPercent) {
  EXPECT_EQ(ThumbPercent(30000, 60000), 50);
  EXPECT_EQ(ThumbPercent(60000, 60000), 100);
  EXPECT_FALSE(ThumbPercent(0, 60000));
  EXPECT_FALSE(ThumbPercent(90000, 60000)) << "past the end";
  EXPECT_FALSE(ThumbPercent(100, 0)) << "no duration";
}

TEST(VersionRules, AVersionIsDigitsAndSingleDots) {
  for (const char* ok : {"1234", "6.1", "1.2.3", "0"}) EXPECT_TRUE(IsVersionText(ok)) << ok;
  for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.2a", "1 2", "1;rm", "\"&calc", "-1", "1e5",
                          "123456789012345678901234567890123"})
    EXPECT_FALSE(IsVersionText(bad)) << bad;
}

TEST(VersionRules, PartsCompareAsNumbers) {
  EXPECT_TRUE(VersionLess("1233", "1234"));
  EXPECT_FALSE(VersionLess("1234", "1234"));
  EXPECT_FALSE(VersionLess("1235", "1234"));
  EXPECT_TRUE(VersionLess("9", "10"));
  EXPECT_TRUE(VersionLess("1.9", "1.10"));
  EXPECT_FALSE(VersionLess("1.0", "1"));
  EXPECT_TRUE(VersionLess("1", "1.1"));
  EXPECT_TRUE(VersionLess("99999999999999999999", "100000000000000000000")) << "no overflow";
}

TEST(VersionRules, ANewerVersionIsToldAtOnceTheSameOneEverySevenDays) {
  struct Case {
    const char* stored;
    const char* newest;
    std::optional<int64_t> days;
    bool show;
  } cases[] = {
      {"", "6.1234", 0, true},             // first run
      {"6.1233", "6.1234", 0, true},       // newer
      {"6.1234", "6.1234", 0, false},      // told today
      {"6.1234", "6.1234", 6, false},
      {"6.1234", "6.1234", 7, true},
      {"6.1234", "6.1234", std::nullopt, true},  // never told
      {"6.1235", "6.1234", 1, false},      // the server went back
      {"6.junk", "6.1234", 1, true},       // an unreadable stored version
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShouldNotify(c.stored, c.newest, c.days), c.show) << c.stored << " " << c.newest;
}

TEST(VersionRules, TheLogIndentsEachLineAndSeparatesVersions) {
  const std::string log = VersionLogText({{"6.1235", "  first fix \nsecond\n"}, {"6.1234", ""}});
  EXPECT_EQ(log, "6.1235\r\n        first fix\r\n        second\r\n\r\n6.1234\r\n\r\n");
  EXPECT_EQ(InstallerName("6.1234"), "b6setup_1234.exe");
  EXPECT_EQ(InstallerName("6.1.2"), "b6setup_2.exe");
}

TEST(VersionRules, OnlyAnUpdateFolderOfOursDirectlyUnderTheRootIsOurs) {
  namespace fs = std::filesystem;
  testsupport::TempDir root, elsewhere;
  fs::create_directories(root.File("_zqUpdate_abc"));
  fs::create_directories(root.File("sub/_zqUpdate_abc"));
  fs::create_directories(root.File("home"));
  fs::create_directories(elsewhere.File("_zqUpdate_x"));
  fs::create_directory_symlink(elsewhere.File("_zqUpdate_x"), root.File("_zqUpdate_link"));
  std::ofstream(root.File("_zqUpdate_file")) << "x";
  EXPECT_TRUE(IsOwnUpdateFolder(root.File("_zqUpdate_abc"), root.path()));
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("sub/_zqUpdate_abc"), root.path())) << "not directly under the root";
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("home"), root.path())) << "not an update folder's name";
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("_zqUpdate_"), root.path())) << "no drawn name";
  EXPECT_FALSE(IsOwnUpdateFolder(elsewhere.File("_zqUpdate_x"), root.path())) << "another root";
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("_zqUpdate_link"), root.path())) << "a link to elsewhere";
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("_zqUpdate_file"), root.path())) << "a file";
  EXPECT_FALSE(IsOwnUpdateFolder(root.File("sub/../_zqUpdate_abc"), root.path())) << "dot-dot";
  EXPECT_FALSE(IsOwnUpdateFolder(root.path(), root.path()));
  EXPECT_FALSE(IsOwnUpdateFolder("", root.path()));
}
