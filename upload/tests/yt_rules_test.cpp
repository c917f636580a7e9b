// The video-site dialog's rules without windows: which categories are
// offered, where the camera picture goes, what the upload reply says.
#include <gtest/gtest.h>

#include "upload/frmYtUpload.h"

namespace {

using namespace upload;

TEST(YtCategories, OnlyAssignableTermsInDocumentOrder) {
  const std::string doc =
      "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='http://www.w3.org/2005/Atom' "
      "xmlns:yt='http://gdata.youtube.com/schemas/2007'>"
      "<atom:category term='Film'><yt:assignable/></atom:category>"
      "<atom:category term='Shows'><yt:deprecated/></atom:category>"
      "<other term='Nope'><yt:assignable/></other>"
      "<atom:category term='Education'><yt:browsable/><yt:assignable/></atom:category>"
      "</app:categories>";
  EXPECT_EQ(AssignableCategories(doc), (std::vector<std::string>{"Film", "Education"}));
  EXPECT_TRUE(AssignableCategories("").empty());
  EXPECT_TRUE(AssignableCategories("<a><atom:category term='x'>").empty());
}

TEST(YtCamera, StepsDownToAFifthOfTheScreenAndSitsTopRight) {
  struct Case {
    int32_t screenW, screenH, camW, camH;
    CameraArea want;
  } cases[] = {
      {1024, 768, 320, 240, {160, 120, 0, 864, true}},   // 204.8 < 240: two steps
      {1280, 720, 320, 240, {240, 180, 0, 1040, true}},  // 256 >= 240: one step
      {1600, 1200, 320, 240, {320, 240, 0, 1280, true}},
      {640, 480, 160, 120, {160, 120, 0, 480, true}},    // 160 is the smallest
      {400, 100, 160, 120, {160, 120, 0, 240, false}},   // too low a screen: not shown
      {1024, 768, 176, 144, {176, 144, 0, 848, true}},   // an unknown size stays
  };
  for (const Case& c : cases) {
    const CameraArea a = FitCamera(c.screenW, c.screenH, c.camW, c.camH);
    EXPECT_EQ(a.width, c.want.width) << c.screenW << "x" << c.screenH;
    EXPECT_EQ(a.height, c.want.height) << c.screenW << "x" << c.screenH;
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.left, c.want.left) << c.screenW;
    EXPECT_EQ(a.shown, c.want.shown) << c.screenW << "x" << c.screenH;
  }
}

TEST(YtReply, ErrorCodeOrTheVideosPage) {
  VideoReply r = VideoReply::Read(
      "<entry xmlns:media='http://search.yahoo.com/mrss/'><media:group><media:player url='https://v.example/watch?v=1'/>"
      "</media:group></entry>");
  EXPECT_TRUE(r.parsed);
  EXPECT_EQ(r.errInfo, "");
  EXPECT_EQ(r.url, "https://v.example/watch?v=1");
  r = VideoReply::Read("<?xml version=\"1.0\" ?><putFile ver=\"2.0\"><errInfo>2105</errInfo></putFile>");
  EXPECT_EQ(r.errInfo, "2105");
  EXPECT_EQ(r.url, "");
  EXPECT_FALSE(VideoReply::Read("not xml").parsed);
  EXPECT_FALSE(VideoReply::Read("").parsed);
}

}  // namespace
