#include "export/mp4_package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "appbase/globals.h"
#include "appbase/language.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

class Folder : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mp4-package-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    EXPECT_TRUE(plat::WriteFileAtomic(path, text));
    return path;
  }
  fs::path dir;
};

using KeyframeFile = Folder;

TEST_F(KeyframeFile, SecondsBecomeWholeMillisecondsUpToTheFirstEmptyLine) {
  const KeyframeList l = ReadKeyframeList(Write("k.txt", " 0.000\r\n4.0\n8.2 \n0.0005\n\n12.0\n"));
  EXPECT_TRUE(l.exists);
  EXPECT_TRUE(l.valid);
  // 0.5 ms goes to the even side.
  EXPECT_EQ(l.times, (std::vector<int64_t>{0, 4000, 8200, 0}));
}

TEST_F(KeyframeFile, MissingEmptyAndBrokenListsAreToldApart) {
  EXPECT_FALSE(ReadKeyframeList((dir / "none.txt").string()).exists);
  const KeyframeList empty = ReadKeyframeList(Write("empty.txt", ""));
  EXPECT_TRUE(empty.exists);
  EXPECT_FALSE(empty.valid);
  EXPECT_FALSE(ReadKeyframeList(Write("bad.txt", "0.0\nfour\n")).valid);
  EXPECT_FALSE(ReadKeyframeList(Write("neg.txt", "-1.0\n")).valid);
}

std::vector<CIndexItem> Items(std::initializer_list<const char*> positions) {
  std::vector<CIndexItem> items;
  for (const char* p : positions) {
    CIndexItem i;
    i.pos = p;
    items.push_back(i);
  }
  return items;
}

std::vector<std::string> Positions(const std::vector<CIndexItem>& items) {
  std::vector<std::string> out;
  for (const CIndexItem& i : items) out.push_back(i.pos);
  return out;
}

TEST(FixIndexTimes, ChaptersMoveOntoKeyFrames) {
  auto items = Items({"0", "3900", "4300", "9000"});
  FixIndexTimes(items, {0, 4000, 8200});
  EXPECT_EQ(Positions(items), (std::vector<std::string>{"0", "4000", "4000", "8200"}));
}

TEST(FixIndexTimes, OnAKeyFrameWithTheNextOneClose) {
  auto items = Items({"100", "4000", "4000"});
  FixIndexTimes(items, {0, 4000, 4200, 9000});
  // Exactly on a key frame whose successor is 200 ms later: the successor.
  EXPECT_EQ(Positions(items), (std::vector<std::string>{"100", "4200", "4200"}));
}

TEST(FixIndexTimes, FirstItemNeverMoves) {
  auto items = Items({"1500", "1500"});
  FixIndexTimes(items, {0, 1600});
  EXPECT_EQ(Positions(items), (std::vector<std::string>{"1500", "1600"}));
}

TEST(FixIndexTimes, FewerThanTwoKeyFramesKeepThePositions) {
  // Not every chapter at 0: one key frame says nothing about the others.
  for (const std::vector<int64_t>& keys : {std::vector<int64_t>{}, std::vector<int64_t>{0}}) {
    auto items = Items({"0", "3900", "9000"});
    FixIndexTimes(items, keys);
    EXPECT_EQ(Positions(items), (std::vector<std::string>{"0", "3900", "9000"}));
  }
}

void FillProject(CProjectFile& p) {
  p.title = "Lesson";
  p.Author = "Ann";
  p.set_duration(75400);
  auto add = [&](const char* title, const char* pos, const char* url) {
    CIndexItem i;
    i.title = title;
    i.pos = pos;
    i.Url = url;
    p.IndexItem.push_back(i);
  };
  add("Start", "0", "");
  add("A page", "-1", "http://example.org/");
  add("...Detail", "4000", "");
  add("End", "8200", "");
}

TEST(ConfigScript, PackageDescriptionInTheKeysOrder) {
  CProjectFile p;
  FillProject(p);
  RemoveInsertedItems(p);
  EXPECT_EQ(ConfigScript(p, "OL", {1024, 768}),
            "var config = {\"title\":\"Lesson\",\"poster\":\"cover.jpg\",\"author\":{\"name\":\"Ann\",\"photo\":"
            "\"author.png\"},\"width\":1024,\"height\":768,\"hideSN\":0,\"duration\":\"01:15\",\"src\":[{\"src\":"
            "\"media.mp4\",\"size\":{\"width\":1024,\"height\":768}}],\"index\":[{\"id\":\"1\",\"time\":\"0\","
            "\"title\":\"Start\",\"indent\":\"0\",\"sn\":\"1\"},{\"id\":\"2\",\"time\":\"4000\",\"title\":"
            "\"Detail\",\"indent\":\"1\",\"sn\":\"2\"},{\"id\":\"3\",\"time\":\"8200\",\"title\":\"End\","
            "\"indent\":\"0\",\"sn\":\"3\"}]}");
  EXPECT_NE(ConfigScript(p, "UL", {1024, 768}).find("\"hideSN\":1"), std::string::npos);
}

TEST(ConfigScript, TitlesOutsidePlainAsciiAreEscaped) {
  CProjectFile p;
  FillProject(p);
  p.title = "K\xC3\xBCrs \"1\"\r\nend";
  const std::string js = ConfigScript(p, "OL", {640, 480});
  EXPECT_NE(js.find("\"title\":\"K\\u00FCrs \\\"1\\\"\\r\\nend\""), std::string::npos) << js;
  for (unsigned char c : js) EXPECT_TRUE(c >= 32 && c <= 126) << js;
}

using ScriptsInNode = Folder;

// The scripts as a browser runs them: a title with quotes, a line break and
// a closing script tag still gives the page its values.
TEST_F(ScriptsInNode, ProjectTextsSurviveAsScriptValues) {
  CProjectFile p;
  FillProject(p);
  p.title = "It's \"quoted\"\n</script><b>x</b> \xE2\x80\xA8 end";
  p.IndexItem[0].title = "a\\b'c";
  const std::string config = Write("config.js", ConfigScript(p, "OL", {640, 480}));
  const std::string quiz = Write("ques_config.js", QuizScript());
  const std::string check = Write(
      "check.js", "const fs = require('fs');\n"
                  "eval(fs.readFileSync(process.argv[2], 'utf8') + '\\n;globalThis.config = config;');\n"
                  "eval(fs.readFileSync(process.argv[3], 'utf8') + '\\n;globalThis.q = [quiz, quizLang];');\n"
                  "fs.writeFileSync(process.argv[4], JSON.stringify([config.title, config.index[0].title, "
                  "Array.isArray(q[0]), Object.keys(q[1]).join(',')]));\n");
  const std::string out = (dir / "out.json").string();
  plat::Process node;
  ASSERT_TRUE(node.Start({"node", check, config, quiz, out}, plat::StartOptions{true, {}}));
  ASSERT_TRUE(node.Wait(60000));
  ASSERT_EQ(node.ExitCode(), 0u);
  std::string result;
  ASSERT_TRUE(plat::ReadWholeFile(out, result));
  EXPECT_EQ(result,
            "[\"It's \\\"quoted\\\"\\n</script><b>x</b> \xE2\x80\xA8 end\",\"a\\\\b'c\",true,"
            "\"submit,continue,bypass,right,choose,hide,quizResizer,wrongAnswer,showAnswer\"]");
}

using Package = Folder;

// No movie to take a cover from: the folder keeps what was written, but no
// page that would pass for a finished package.
TEST_F(Package, CoverFailureLeavesNoPage) {
  fs::create_directories(dir / "project");
  fs::copy_file(plat::PathJoin(plat::ProgramFolder(), "default.zqp"), dir / "project" / "project.zqp");
  modGlobal::ProjectFolder = (dir / "project").string();
  const std::string out = (dir / "lesson.qvm.mp4").string();
  CProjectFile p;
  FillProject(p);
  std::string error;
  ASSERT_TRUE(CopyMp4Folder(out, p, error)) << error;
  EXPECT_TRUE(fs::exists(out + "/author.png"));
  EXPECT_FALSE(fs::exists(out + "/author_120.png"));
  ASSERT_TRUE(fs::exists(out + "/index.html"));
  EXPECT_EQ(BuildMp4Package(out, {320, 240}, p).end, PackageEnd::CoverFailed);
  EXPECT_FALSE(fs::exists(out + "/index.html"));
  EXPECT_FALSE(fs::exists(out + "/config.js"));
  EXPECT_TRUE(fs::exists(out + "/project.xml"));
}

TEST(RemoveInsertedItems, OnlyRecordedChaptersStay) {
  CProjectFile p;
  FillProject(p);
  RemoveInsertedItems(p);
  ASSERT_EQ(p.IndexItem.size(), 3u);
  EXPECT_EQ(p.IndexItem[1].title, "...Detail");
}

}  // namespace
