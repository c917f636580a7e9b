// On a desktop without an icon theme, the bar and the start screen show the
// installation's own pictures: every button has a picture, and a picture is
// a shape, never a plain colour square.
#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>

#include <set>
#include <string>

#include "editor/tests/editor_fixture.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "recorder/frmMainBar.h"
#include "shared/projects/frmNewProject.h"

namespace {

// Distinct colours (transparency counted) in the picture.
size_t Colours(const QPixmap& p) {
  const QImage img = p.toImage().convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
  return seen.size();
}

class BarPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    editortest::PrivateUserFolders();
    ui::EnsureApplication();
    plat::OverrideProgramFolder(BRV_PROGRAM_DIR);
    savedTheme_ = QIcon::themeName();
    savedPaths_ = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName("");
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(savedPaths_);
    QIcon::setThemeName(savedTheme_);
    plat::OverrideProgramFolder("");
  }
  QString savedTheme_;
  QStringList savedPaths_;
};

TEST_F(BarPictures, EveryToolbarButtonShowsAShape) {
  recorder::frmMainBar bar(appbase::ProjectSession::Program());
  bar.UpdateDeviceButtons();
  const auto buttons = bar.Toolbar1.Buttons();
  ASSERT_FALSE(buttons.empty());
  for (QAction* b : buttons) {
    const std::string key = ui::Toolbar::KeyOf(b);
    SCOPED_TRACE(key);
    const QPixmap p = b->icon().pixmap(QSize(24, 24));
    ASSERT_FALSE(p.isNull());
    EXPECT_GT(Colours(p), 2u);
  }
  for (const char* key : {"recording", "webcam_on", "audio_muted"}) {
    SCOPED_TRACE(key);
    EXPECT_GT(Colours(bar.ImageList1.Picture(key)), 2u) << "the picture a button changes to";
  }
}

TEST_F(BarPictures, StartScreenPicturesAreShapes) {
  frmNewProject start;
  for (const char* key : {"OldProj", "NewProj", "OpenProj", "Manual", "BtnNormal", "BtnMouseOver"}) {
    SCOPED_TRACE(key);
    const QPixmap p = start.imgList.Picture(key);
    ASSERT_FALSE(p.isNull());
    EXPECT_GT(Colours(p), 2u);
  }
}

}  // namespace
