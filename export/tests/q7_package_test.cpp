#include "shared/q7/q7_package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "plat/base/file_io.h"

namespace fs = std::filesystem;
using namespace zqexport;

namespace {

TEST(Q7Version, TheFirstPartBecomesSeven) {
  const std::pair<const char*, const char*> cases[] = {{"8.0.1", "7.0.1"}, {"8", "7"}, {"8.2", "7.2"}, {"", "7"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Q7Version(in), out) << in;
}

TEST(ThumbListText, OnlyRecordedPositions) {
  std::vector<CIndexItem> items(4);
  items[0].pos = "0";
  items[1].pos = "-1";
  items[2].pos = "60000";
  items[3].pos = "x";
  EXPECT_EQ(ThumbListText(items), "0\r\n60000\r\n");
}

class AdaptProject : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("q7-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(plat::WriteFileAtomic((dir / name).string(), text));
  }
  std::string Read(const std::string& name) {
    std::string s;
    plat::ReadWholeFile((dir / name).string(), s);
    return s;
  }
  fs::path dir;
};

TEST_F(AdaptProject, VersionPhotoAndCodec) {
  Write("project.zqp",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zqproject ver=\"8.2\"><project><configure>"
        "<photo size=\"160x120\">me.jpg</photo><profile><audio><codec>Opus</codec></audio></profile>"
        "</configure></project></zqproject>");
  Write("photo.gif", "GIF89a");
  AdaptProjectForQ7(dir.string());
  const std::string xml = Read("project.zqp");
  EXPECT_NE(xml.find("ver=\"7.2\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<codec>OGG</codec>"), std::string::npos) << xml;
  EXPECT_EQ(Read("me.jpg"), "GIF89a");
  EXPECT_FALSE(fs::exists(dir / "photo.gif"));
}

TEST_F(AdaptProject, APhotoNameLeadingOutOfTheFolderMovesNothing) {
  Write("project.zqp",
        "<zqproject ver=\"8.0\"><project><configure><photo>../outside.gif</photo>"
        "<profile><audio><codec>Opus</codec></audio></profile></configure></project></zqproject>");
  Write("photo.gif", "GIF89a");
  AdaptProjectForQ7(dir.string());
  EXPECT_TRUE(fs::exists(dir / "photo.gif"));
  EXPECT_FALSE(fs::exists(dir.parent_path() / "outside.gif"));
}

TEST_F(AdaptProject, NoCodecIsAnError) {
  Write("project.zqp", "<zqproject ver=\"8.0\"><project><configure><profile><audio/></profile></configure>"
                       "</project></zqproject>");
  EXPECT_THROW(AdaptProjectForQ7(dir.string()), std::runtime_error);
}

}  // namespace
