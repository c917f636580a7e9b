// Index marks: only a mark that cuts the recording takes the next number of
// the automatic titles.
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "recorder/tests/bar_fixture.h"

namespace {

class IndexMarks : public bartest::BarTest {
 protected:
  static inline int32_t keyFrame = -1;
  static int32_t AddKeyFrame() { return keyFrame; }
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const CIndexItem& i : modGlobal::CurrentProject().IndexItem) out.push_back(i.title);
    return out;
  }
};

TEST_F(IndexMarks, MarksWithoutAKeyFrameUseUpNoNumber) {
  Open(dir_.File("lesson.qvm"));
  rec_.AddKeyFrame = &IndexMarks::AddKeyFrame;
  modGlobal::IndexCounter = 1;  // the recording's own start item
  modGlobal::CurrentProject().AddIndex("index 1", "0", "", "", "", "", false, 0);
  // F9 before the recording runs (-1) and at its very first frame (0).
  for (int32_t t : {-1, 0, -1}) {
    keyFrame = t;
    bar_->Cut();
    EXPECT_EQ(modGlobal::IndexCounter, 1) << t;
  }
  for (int32_t t : {640, 1280}) {
    keyFrame = t;
    bar_->Cut();
  }
  EXPECT_EQ(Titles(), (std::vector<std::string>{"index 1", "index 2", "index 3"}));
  EXPECT_EQ(modGlobal::CurrentProject().IndexItem.back().pos, "1280");
}

}  // namespace
