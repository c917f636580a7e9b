#include "export/swf_package.h"

#include <gtest/gtest.h>

using namespace zqexport;

namespace {

CIndexItem Item(const std::string& title, const std::string& pos, const std::string& url = "") {
  CIndexItem it;
  it.title = title;
  it.pos = pos;
  it.Url = url;
  return it;
}

std::vector<std::string> Titles(const CIndex& index) {
  std::vector<std::string> out;
  for (const CIndexItem& it : index.Item) out.push_back(it.title);
  return out;
}

TEST(NumberedPieces, ChaptersAndSubItemsAndNoInsertedOnes) {
  const CIndex pieces = NumberedPieces({Item("Intro", "0"), Item("...Part A", "1000"), Item("page", "-1", "http://x"),
                                        Item("...Part B", "2000"), Item("Summary", "3000")});
  EXPECT_EQ(Titles(pieces),
            (std::vector<std::string>{"1. Intro", "    1.1 Part A", "    1.2 Part B", "2. Summary"}));
  EXPECT_EQ(pieces.Item[3].pos, "3000");
  EXPECT_EQ(Titles(NumberedPieces({Item("...First", "0"), Item("Next", "10")})),
            (std::vector<std::string>{"    0.1 First", "1. Next"}));
}

TEST(FitSwfSize, WideFramesScaledTo1024WithAHeightOfFour) {
  const std::pair<Size, Size> cases[] = {
      {{1280, 720}, {1024, 576}}, {{1280, 1024}, {1024, 816}}, {{1360, 768}, {1024, 576}},
      {{1024, 768}, {1024, 768}}, {{640, 481}, {640, 481}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FitSwfSize(in), out) << in.width << "x" << in.height;
}

TEST(BackgroundVolume, TheTableAndWhatLiesOutsideIt) {
  EXPECT_EQ(BackgroundVolume("0"), -3500);
  EXPECT_EQ(BackgroundVolume("3"), -1500);
  EXPECT_EQ(BackgroundVolume("10"), 0);
  for (const char* bad : {"11", "-1", "", "x", "2.5"}) EXPECT_EQ(BackgroundVolume(bad), std::nullopt) << bad;
}

TEST(FindPhotoBackground, NameAfterTheIdOrNothing) {
  EXPECT_EQ(FindPhotoBackground("<div id=photo style=\"background:url(icons/bg.png)\">", "photo"), "bg.png");
  EXPECT_EQ(FindPhotoBackground("<div id=photo2 style=\"background:url(icons/bg.png)\">", "photo"), "");
  EXPECT_EQ(FindPhotoBackground("<div id=photo style=\"background:none\">", "photo"), "");
  EXPECT_EQ(FindPhotoBackground("<div id=photo style=\"background:url(icons/bg.png\">", "photo"), "");
  EXPECT_EQ(FindPhotoBackground("url(icons/a.png) <div id=photo >", "photo"), "");
}

TEST(InsertBackgroundSound, BeforeEveryTitleWithTheNameEscaped) {
  EXPECT_EQ(InsertBackgroundSound("<head><title>T</title></head>", "music.mp3", 0),
            "<head><bgsound id=bgs src='music.mp3' volume='0' loop=-1><title>T</title></head>");
  EXPECT_EQ(InsertBackgroundSound("<title></title>", "it's <a>.mp3", -200),
            "<bgsound id=bgs src='it&#39;s &lt;a&gt;.mp3' volume='-200' loop=-1><title></title>");
  EXPECT_EQ(InsertBackgroundSound("<TITLE>x", "m.mp3", 0), "<TITLE>x");
}

}  // namespace
