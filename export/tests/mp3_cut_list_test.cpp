#include "export/mp3_cut_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

CIndexItem Item(const std::string& title, const std::string& pos, const std::string& url = "") {
  CIndexItem it;
  it.title = title;
  it.pos = pos;
  it.Url = url;
  return it;
}

TEST(Mp3Pieces, OneLinePerRecordedItemEndingAtTheNextOrTheMediaEnd) {
  const CIndex items = Mp3Items({Item("Intro: part 1", "0"), Item("web", "-1", "http://x/vplayer"),
                                 Item("Body", "60000"), Item("End", "125000")},
                                "Lesson");
  const auto pieces = Mp3Pieces(items, 180000, "/out");
  ASSERT_EQ(pieces.size(), 3u) << "a web link is no piece and takes no number";
  EXPECT_EQ(SplitCommandText(pieces),
            "0,60000,/out/media1.qvm\r\n60000,125000,/out/media2.qvm\r\n125000,180000,/out/media3.qvm\r\n");
  EXPECT_EQ(pieces[0].mp3, "/out/1_index_1.mp3");
  EXPECT_EQ(pieces[1].mp3, "/out/2_Body.mp3");
  EXPECT_EQ(pieces[2].mp3, "/out/3_End.mp3");
}

TEST(Mp3Pieces, AProjectWithoutItemsGivesTheWholeRecording) {
  const auto pieces = Mp3Pieces(Mp3Items({Item("web", "-1", "http://x")}, "Lesson"), 5000, "/out");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(SplitCommandText(pieces), "0,5000,/out/media1.qvm\r\n");
  EXPECT_EQ(pieces[0].mp3, "/out/1_Lesson.mp3");
}

TEST(Mp3FileName, TitlesThatCannotNameAFileFallBackToTheNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {"Intro", "/o/1_Intro.mp3"},      {"Intro: part 1", "/o/1_index_1.mp3"}, {"a/b", "/o/1_index_1.mp3"},
      {"a\\b", "/o/1_index_1.mp3"},     {"why?", "/o/1_index_1.mp3"},          {"\"q\"", "/o/1_index_1.mp3"},
      {"<x>", "/o/1_index_1.mp3"},      {"a|b", "/o/1_index_1.mp3"},           {"a*", "/o/1_index_1.mp3"},
      {"", "/o/1_index_1.mp3"},         {"line\nbreak", "/o/1_index_1.mp3"},   {"Ünïcode", "/o/1_Ünïcode.mp3"},
      {std::string(242, 'x'), "/o/1_index_1.mp3"}, {std::string(241, 'x'), "/o/1_" + std::string(241, 'x') + ".mp3"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(Mp3FileName("/o", 1, title), expected) << title;
}

TEST(ChooseMp3Folder, TakesTheFirstFreeNumber) {
  const fs::path dir = fs::temp_directory_path() / ("mp3-folder-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string media = (dir / "lesson.qvm").string();
  EXPECT_EQ(ChooseMp3Folder(media), media + ".mp3");
  fs::create_directory(media + ".mp3");
  EXPECT_EQ(ChooseMp3Folder(media), media + ".mp3(1)");
  fs::create_directory(media + ".mp3(1)");
  EXPECT_EQ(ChooseMp3Folder(media), media + ".mp3(2)");
  fs::remove_all(dir);
}

}  // namespace
