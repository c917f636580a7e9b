#include "appbase/project_index.h"

#include <gtest/gtest.h>

#include "appbase/bindings/core_library.h"

TEST(CTime, GetStringTable) {
  struct Case {
    int64_t ms;
    const char* precision;
    const char* expect;
  } cases[] = {
      {0, "ms", "00:00"},           {5000, "ms", "00:05"},          {5500, "ms", "00:05.500"},
      {5500, "sec", "00:06"},       {4500, "sec", "00:04"},         {60000, "ms", "01:00"},
      {3599999, "ms", "59:59.999"}, {3599999, "sec", "1:00:00"},    {3723456, "ms", "1:02:03.456"},
      {-1, "ms", "-"},              {59500, "sec", "01:00"},        {58500, "sec", "00:58"},
      // Far beyond where single-precision seconds lose milliseconds.
      {36000001, "ms", "10:00:00.001"}, {360000000 + 7, "ms", "100:00:00.007"},
  };
  for (const Case& c : cases) EXPECT_EQ(CTime::GetString(c.ms, c.precision), c.expect) << c.ms << " " << c.precision;
}

TEST(CTime, GetSecondTable) {
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {
      {"01:02.5", 62500}, {"1:02:03", 3723000}, {"00:00", 0},          {"00:05.500", 5500},
      {"1:02:03.456", 3723456}, {"x:05", 5000}, {"1:2:3:4", 62000},    {"10:00:00.001", 36000001},
  };
  for (const Case& c : cases) EXPECT_EQ(CTime::GetSecond(c.text), std::optional<int64_t>(c.ms)) << c.text;
  EXPECT_FALSE(CTime::GetSecond("-").has_value());
  EXPECT_FALSE(CTime::GetSecond("").has_value());
  // Both ways agree on every text the writer makes.
  for (int64_t ms : {0LL, 999LL, 61001LL, 3599999LL, 86399999LL})
    EXPECT_EQ(CTime::GetSecond(CTime::GetString(ms, "ms")), std::optional<int64_t>(ms));
}

TEST(CIndex, UpdatePosClosesGapsAndKeepsPages) {
  CIndex idx;
  idx.Add("a", "0", "", "", "", "4000", false);
  idx.Add("b", "6000", "", "", "", "9000", false);
  idx.Add("page", "-1", "", "html1/index.htm", "-", "", false);
  idx.Add("c", "12000", "", "", "", "13000", false);
  ASSERT_TRUE(idx.UpdatePos());
  const char* expect[][2] = {{"0", "4000"}, {"4000", "7000"}, {"-1", ""}, {"7000", "8000"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(idx.Item[i].pos, expect[i][0]);
    EXPECT_EQ(idx.Item[i].PosEnd, expect[i][1]);
  }
  CIndex bad;
  bad.Add("a", "0", "", "", "", "4000", false);
  bad.Add("b", "x", "", "", "", "9000", false);
  EXPECT_FALSE(bad.UpdatePos());
  EXPECT_EQ(bad.Item[0].PosEnd, "4000");
}

TEST(CIndex, NeighboursClearAndCopy) {
  CIndex idx;
  idx.Add("a", "0", "", "", "", "4000", false);
  idx.Add("page", "-1", "", "p", "-", "", true);
  idx.Add("b", "4000", "", "", "", "7000", false);
  idx.Add("video", "-15000", "", "vplayer/x", "", "", true);
  idx.Add("c", "7000", "", "", "", "9000", false);
  EXPECT_EQ(idx.NextZqPos(1), 4000);
  EXPECT_EQ(idx.NextZqPos(2), 4000);
  EXPECT_EQ(idx.NextZqPos(5), -1);
  EXPECT_EQ(idx.PrevZqPosEnd(1), -1);
  EXPECT_EQ(idx.PrevZqPosEnd(3), 4000);
  EXPECT_EQ(idx.PrevZqPosEnd(5), 7000);

  CIndex copy;
  idx.CopyTo(copy);
  ASSERT_EQ(copy.Count(), 5);
  EXPECT_FALSE(copy.Item[1].Selected);
  EXPECT_EQ(copy.Item[3].Url, "vplayer/x");

  idx.Clear();
  ASSERT_EQ(idx.Count(), 2);
  EXPECT_EQ(idx.Item[0].title, "page");
  EXPECT_EQ(idx.Item[1].title, "video");
}

namespace {
int32_t FakeLength(const char*) { return 20500; }
}  // namespace

TEST(CIndex, UpdateLenUsesTheMediaLengthForTheLastEntry) {
  bindings::CoreLibrary api;
  api.GetLength = FakeLength;
  bindings::OverrideCoreLib(&api);
  CIndex idx;
  idx.Add("a", "0", "", "", "", "", false);
  idx.Add("video", "-15000", "", "http://h/vplayer.htm", "", "", false);
  idx.Add("page", "-1", "", "html1/a.htm", "", "", false);
  idx.Add("b", "4000", "", "", "", "", false);
  ASSERT_TRUE(idx.UpdateLen("media.zq"));
  bindings::OverrideCoreLib(nullptr);
  EXPECT_EQ(idx.Item[0].PosEnd, "4000");
  EXPECT_EQ(idx.Item[0].Length, "00:04");
  EXPECT_EQ(idx.Item[1].Length, "00:15");
  EXPECT_EQ(idx.Item[2].Length, "-");
  EXPECT_EQ(idx.Item[3].PosEnd, "20500");
  EXPECT_EQ(idx.Item[3].Length, "00:16");  // 16.5 s rounds to even
}

namespace {

std::string Titles(const std::vector<CIndexItem>& items) {
  std::string s;
  for (const CIndexItem& it : items) s += it.title;
  return s;
}

std::vector<CIndexItem> Abc() {
  std::vector<CIndexItem> items;
  for (const char* t : {"a", "b", "c"}) items.push_back(MakeIndexItem(t, "0", "", "", "", "", false));
  return items;
}

}  // namespace

// Rows are 1-based: a row outside 1..count appends (insert) or changes
// nothing (remove, title); -99 removes everything.
TEST(IndexItems, RowsAreOneBasedAndOutOfRangeRowsAreSafe) {
  struct Case {
    int row;
    const char* afterInsert;
    const char* afterRemove;
    const char* afterTitle;
  } cases[] = {
      {1, "xabc", "bc", "Xbc"},   {3, "abxc", "ab", "abX"},  {4, "abcx", "abc", "abc"},
      {0, "abcx", "abc", "abc"},  {-1, "abcx", "abc", "abc"}, {-99, "abcx", "", "abc"},
  };
  for (const Case& c : cases) {
    std::vector<CIndexItem> items = Abc();
    InsertIndexItem(items, MakeIndexItem("x", "0", "", "", "", "", false), c.row);
    EXPECT_EQ(Titles(items), c.afterInsert) << c.row;
    items = Abc();
    RemoveIndexItem(items, c.row);
    EXPECT_EQ(Titles(items), c.afterRemove) << c.row;
    items = Abc();
    SetIndexTitle(items, c.row, "X");
    EXPECT_EQ(Titles(items), c.afterTitle) << c.row;
  }
}

TEST(IndexItems, TheLastEntryKeepsItsUrlUnlessANewOneIsGiven) {
  std::vector<CIndexItem> items;
  SetLastIndexItem(items, "t", "1", "d", "u");
  EXPECT_TRUE(items.empty());
  items.push_back(MakeIndexItem("old", "5", "d0", "vplayer/1", "00:01", "6", true));
  SetLastIndexItem(items, "new", "7", "d1", "");
  EXPECT_EQ(items[0].title, "new");
  EXPECT_EQ(items[0].pos, "7");
  EXPECT_EQ(items[0].RecDate, "d1");
  EXPECT_EQ(items[0].Url, "vplayer/1");
  EXPECT_TRUE(items[0].Selected);
  SetLastIndexItem(items, "new", "7", "d1", "other");
  EXPECT_EQ(items[0].Url, "other");
}

TEST(IndexItems, DurationTextRoundTripsAndNoTimeIsZero) {
  EXPECT_EQ(ProjectDurationMs(ProjectDurationText(3723456)), 3723456);
  EXPECT_EQ(ProjectDurationMs("-"), 0);
  EXPECT_EQ(ProjectDurationMs(""), 0);
}
