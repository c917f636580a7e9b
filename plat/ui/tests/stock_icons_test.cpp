// Pictures come from the desktop's icon theme by name, the symbolic variant
// when that is all the theme has, and our own picture otherwise.
#include "plat/ui/stock_icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "temp_dir.h"

namespace {

void WritePicture(const std::string& path, QColor c) {
  QDir().mkpath(QString::fromStdString(plat::FolderOf(path)));
  QImage img(24, 24, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.fillRect(4, 4, 16, 16, c);
  g.end();
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

QColor Middle(const QPixmap& p) { return p.toImage().pixelColor(p.width() / 2, p.height() / 2); }

class StockIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureApplication();
    savedPaths_ = QIcon::themeSearchPaths();
    savedTheme_ = QIcon::themeName();
    const std::string theme = themes_.File("Testing");
    themes_.Write("Testing/index.theme",
                  "[Icon Theme]\nName=Testing\nDirectories=24x24/actions\n\n"
                  "[24x24/actions]\nSize=24\nType=Fixed\n");
    WritePicture(theme + "/24x24/actions/media-record.png", Qt::red);
    WritePicture(theme + "/24x24/actions/edit-cut-symbolic.png", Qt::green);
    QIcon::setThemeSearchPaths({QString::fromStdString(themes_.path())});
    QIcon::setThemeName("Testing");
    WritePicture(program_.File("icons/record.png"), Qt::blue);
    WritePicture(program_.File("icons/cut.png"), Qt::blue);
    WritePicture(program_.File("icons/audio.png"), Qt::blue);
    plat::OverrideProgramFolder(program_.path());
  }
  void TearDown() override {
    plat::OverrideProgramFolder("");
    QIcon::setThemeSearchPaths(savedPaths_);
    QIcon::setThemeName(savedTheme_);
  }
  testsupport::TempDir themes_, program_;
  QStringList savedPaths_;
  QString savedTheme_;
};

TEST_F(StockIcons, ThemeFirstThenItsSymbolicThenOurOwn) {
  struct Case {
    ui::StockName name;
    QColor expected;
  } cases[] = {
      {{"media-record", "record"}, Qt::red},
      {{"edit-cut", "cut"}, Qt::green},
      {{"audio-input-microphone", "audio"}, Qt::blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.theme);
    const QPixmap p = ui::StockPicture(c.name, 24, 24);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(Middle(p), c.expected);
  }
}

TEST_F(StockIcons, WithoutAThemeOurOwnPictures) {
  QIcon::setThemeName("");
  QIcon::setThemeSearchPaths({});
  EXPECT_EQ(Middle(ui::StockPicture({"media-record", "record"}, 24, 24)), QColor(Qt::blue));
  EXPECT_TRUE(ui::StockPicture({"no-such-name", "no-such-file"}, 24, 24).isNull());
}

}  // namespace
