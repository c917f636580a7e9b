#include "shared/model/CInteList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "appbase/tests/message_capture.h"
#include "editor_fixture.h"

using namespace editortest;

namespace {

class InteListTest : public ::testing::Test {
 protected:
  void SetUp() override { PrivateUserFolders(); }
  std::string Points(const std::string& body) { return dir_.Write("inteIndex.txt", body); }
  static std::vector<std::string> Shown(const CInteList& l) {
    std::vector<std::string> out;
    for (const CInteItem& it : l.Items())
      out.push_back(std::to_string(it.pos) + "-" + std::to_string(it.posEnd) + ":" + it.title);
    return out;
  }
  testsupport::TempDir dir_;
};

TEST_F(InteListTest, LoadThinsRoundsAndDrops) {
  struct Case {
    std::string file;
    int32_t duration;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"ver=1.0\nlastFinalPos=0\n", 10000, {}},
      {"", 10000, {}},
      {"\n", 10000, {}},
      {"ver=1.0\nlastFinalPos=2000\n0,a\n500,b\n900,c\n2000,d\n", 10000, {"960-2048:c", "2048-10000:d"}},
      {"ver=1.0\nlastFinalPos=0\n1000,x\n9100,late\n", 10000, {"1024-10000:x"}},
      {"ver=1.0\nlastFinalPos=0\n1000,x\n9990,over\n3000,after\n", 10000, {"1024-10000:x"}},
      {"ver=1.0\nlastFinalPos=0\n1000,Intro, part 1, take 2\n", 10000, {"1024-10000:Intro, part 1, take 2"}},
      // A CR is part of the title, not a line end.
      {"ver=1.0\r\nlastFinalPos=0\r\n1024,win\r\n", 10000, {"1024-10000:win\r"}},
      {"v\n0\n1024,no final line end", 10000, {"1024-10000:no final line end"}},
      {"ver=1.0\nlastFinalPos=0\n1024,a\nx\n3000,b\n", 10000, {"1024-3008:a", "3008-10000:b"}},
  };
  for (const Case& c : cases) {
    CInteList l;
    MessageCapture msgs;
    EXPECT_TRUE(l.Load(Points(c.file), c.duration)) << c.file;
    EXPECT_EQ(Shown(l), c.items) << c.file;
    EXPECT_TRUE(msgs.shown.empty()) << c.file;
  }
}

TEST_F(InteListTest, BrokenFilesFailWithAMessageAndAnEmptyList) {
  for (const std::string file : {"ver=1.0\nlastFinalPos=abc\n1000,x\n", "ver=1.0\nlastFinalPos=0\nno comma here\n",
                                 "ver=1.0\nlastFinalPos=0\n12x,t\n", "ver=1.0\nlastFinalPos=0\n5000,a\n7000,b\n2000,c\n5000,d\n",
                                 "ver=1.0\nlastFinalPos=0\n99999999999,huge\n"}) {
    CInteList l;
    MessageCapture msgs;
    EXPECT_FALSE(l.Load(Points(file), 100000)) << file;
    ASSERT_EQ(msgs.shown.size(), 1u) << file;
    EXPECT_EQ(msgs.shown[0].title, "CInteList.Load");
    EXPECT_EQ(l.Count(), 0);
  }
  CInteList l;
  EXPECT_TRUE(l.Load(dir_.File("missing.txt"), 1000));
}

TEST_F(InteListTest, IndexDataExistsCountsPointLines) {
  const std::pair<std::string, bool> cases[] = {{"ver=1.0\nlastFinalPos=0\n", false},
                                                {"ver=1.0\nlastFinalPos=0\nab", false},
                                                {"ver=1.0\nlastFinalPos=0\nabc", true},
                                                {"ver=1.0\nlastFinalPos=0\n\n", true},
                                                {"ver=1.0", false}};
  for (const auto& [file, exists] : cases) EXPECT_EQ(CInteList::IndexDataExists(Points(file)), exists) << file;
  EXPECT_FALSE(CInteList::IndexDataExists(dir_.File("none")));
}

TEST_F(InteListTest, SaveWritesTheFileBytesAndReadsBack) {
  CInteList empty;
  const std::string target = dir_.File("out.txt");
  ASSERT_TRUE(empty.Save(target));
  EXPECT_EQ(dir_.Read("out.txt"), "ver=1.0\nlastFinalPos=0\n");
  CInteList l;
  ASSERT_TRUE(l.Load(Points("ver=1.0\nlastFinalPos=0\n1000,Über, eins\n5000,zwei\n"), 20000));
  ASSERT_TRUE(l.Save(target));
  EXPECT_EQ(dir_.Read("out.txt"), "ver=1.0\nlastFinalPos=5056\n1024,Über, eins\n5056,zwei\n");
  CInteList back;
  ASSERT_TRUE(back.Load(target, 20000));
  EXPECT_EQ(Shown(back), Shown(l));
}

TEST_F(InteListTest, SaveReportsAFailedWriteAndKeepsTheOldFile) {
  // A folder in the file's place cannot be replaced by it, not even by root.
  dir_.Write("taken/inside.txt", "old");
  CInteList l;
  l.LoadAry({1000}, {"x"}, 5000);
  MessageCapture msgs;
  EXPECT_FALSE(l.Save(dir_.File("taken")));
  EXPECT_FALSE(msgs.shown.empty());
  EXPECT_EQ(dir_.Read("taken/inside.txt"), "old");
  size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(plat::TempFolder()))
    left += e.path().filename().string().rfind("inteIndex_", 0) == 0;
  EXPECT_EQ(left, 0u) << "no temporary file is left behind";
}

TEST_F(InteListTest, FilterByKeywordsAndLength) {
  CInteList l;
  ASSERT_TRUE(l.LoadAry({0, 10000, 20000, 30000, 40000}, {"Chapter one", "CHAPTER two", "Intro and summary",
                                                          "intro only", "Summary"},
                        50000));
  struct Case {
    std::string keywords;
    std::vector<int32_t> pos;
  };
  const Case cases[] = {{"chapter", {0, 10000}},
                        {"intro summary", {20000}},
                        {"intro,summary", {20000, 30000, 40000}},
                        {" , ,  ", {-1}},
                        {"", {0, 10000, 20000, 30000, 40000}},
                        {"nothing", {-1}}};
  for (const Case& c : cases) {
    std::vector<int32_t> pos;
    std::vector<std::string> titles;
    l.GetSiftedInteAry(pos, titles, c.keywords, 0);
    EXPECT_EQ(pos, c.pos) << c.keywords;
    EXPECT_EQ(titles.size(), pos.size());
  }
  CInteList lengths;
  ASSERT_TRUE(lengths.LoadAry({0, 2499, 4999, 7500}, {"a", "b", "c", "d"}, 10000));
  std::vector<int32_t> pos;
  std::vector<std::string> titles;
  lengths.GetSiftedInteAry(pos, titles, "", 3);
  EXPECT_EQ(pos, (std::vector<int32_t>{4999})) << "2499 and 2500 ms round to 2 s, 2501 ms to 3 s";
}

TEST_F(InteListTest, DeleteAndRestoreByDeleteAction) {
  CInteList l;
  ASSERT_TRUE(l.LoadAry({1000, 2000, 3000, 4000, 5000}, {"a", "b", "c", "d", "e"}, 9000));
  l.Delete("2000", false);
  l.Delete("3000", true);
  l.Delete(1, true);  // "a", by position
  l.Delete("5000", false);
  l.Delete(9, false);  // beyond the list
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.DelCount(), 4);
  l.Restore();
  EXPECT_EQ(Shown(l), (std::vector<std::string>{"4000-5000:d", "5000-9000:e"}));
  l.Restore();
  EXPECT_EQ(Shown(l), (std::vector<std::string>{"1000-2000:a", "2000-3000:b", "3000-4000:c", "4000-5000:d",
                                                "5000-9000:e"}));
  EXPECT_EQ(l.DelCount(), 0);
}

TEST_F(InteListTest, SelectionAndArrays) {
  CInteList l;
  ASSERT_TRUE(l.LoadAry({1000, 2000, 3000}, {"a", "b", "c"}, 2500));
  EXPECT_EQ(l.Count(), 2) << "points at or after the duration are left out";
  EXPECT_EQ(l.GetLen("2000"), 500);
  l.SelectItem(1, false);
  l.SelectItem("2000", true);
  EXPECT_EQ(l.SelectionCount(), 2);
  l.SelectItem(2, false);
  EXPECT_EQ(l.SelectionCount(), 1);
  std::vector<int32_t> pos;
  std::vector<std::string> titles;
  l.GetSelectedInteAry(pos, titles);
  EXPECT_EQ(pos, (std::vector<int32_t>{2000}));
  l.DeSelectAll();
  l.GetSelectedInteAry(pos, titles);
  EXPECT_EQ(pos, (std::vector<int32_t>{-1}));
  l.ClearAll();
  l.GetInteAry(pos, titles);
  EXPECT_EQ(pos, (std::vector<int32_t>{-1}));
  EXPECT_EQ(titles, (std::vector<std::string>{""}));
}

}  // namespace
