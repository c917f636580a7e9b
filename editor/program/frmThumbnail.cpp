#include "editor/program/frmThumbnail.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/language.h"
#include "editor/program/tool_rules.h"
#include "plat/base/file_io.h"

namespace {
std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmThumbnail", key, def); }

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The plain form the core's resizer takes: 40-byte header, 24 bits, rows
// bottom up, the sizes filled in.
std::string Bmp24(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_RGB888);
  const uint32_t w = img.width(), h = img.height();
  const uint32_t stride = (w * 3 + 3) / 4 * 4;
  const uint32_t size = stride * h;
  std::string s;
  s.reserve(54 + size);
  Put16(s, 0x4D42);
  Put32(s, 54 + size);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, size);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (uint32_t y = h; y-- > 0;) {
    const uchar* row = img.constScanLine(static_cast<int>(y));
    for (uint32_t x = 0; x < w; ++x) {
      s.push_back(static_cast<char>(row[x * 3 + 2]));
      s.push_back(static_cast<char>(row[x * 3 + 1]));
      s.push_back(static_cast<char>(row[x * 3]));
    }
    s.append(stride - w * 3, '\0');
  }
  return s;
}
}  // namespace

frmThumbnail::frmThumbnail(QWidget* owner)
    : Form("frmThumbnail", owner),
      lSrc(this, "lSrc"),
      lNew(this, "lNew"),
      Picture1(this, "Picture1"),
      Picture2(this, "Picture2"),
      cmdOK(this, "cmdOK"),
      cmdCancel(this, "cmdCancel") {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Picture1.SetBorder(true);
  Picture2.SetBorder(true);
  Picture1.setAccessibleName("Current thumbnail");
  Picture2.setAccessibleName("New thumbnail");
  cmdOK.OnClick = [this] { cmdOK_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
}

void frmThumbnail::Form_Load() {
  modLanguage::LoadFormLang(this);
  SetCaption(Lang("frmThumbnail", "Thumbnail"));
  lSrc.SetCaption(Lang("lSrc", "Current"));
  lNew.SetCaption(Lang("lNew", "New"));
  cmdOK.SetCaption(Lang("cmdOK", "OK"));
  cmdCancel.SetCaption(Lang("cmdCancel", "Cancel"));
  // About 4515 x 2430 twips: two 120 x 90 pictures side by side.
  const int lh = QFontMetrics(font()).height() + 4;
  lSrc.setGeometry(10, 8, 124, lh);
  lNew.setGeometry(150, 8, 124, lh);
  Picture1.setGeometry(10, 8 + lh, 122, 92);
  Picture2.setGeometry(150, 8 + lh, 122, 92);
  const int bw = std::max({cmdOK.sizeHint().width(), cmdCancel.sizeHint().width(), 70});
  const int by = 8 + lh + 92 + 10;
  const int bh = std::max(cmdOK.sizeHint().height(), 26);
  cmdOK.setGeometry(282 - 2 * bw - 8, by, bw, bh);
  cmdCancel.setGeometry(282 - bw, by, bw, bh);
  setFixedSize(292, by + bh + 10);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

bool frmThumbnail::CaptureRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const std::string& path) {
  QApplication::processEvents();
  const auto size = toolRules::CaptureSizeOf(left, top, right, bottom);
  QScreen* sc = QGuiApplication::screenAt(QPoint(left, top));
  if (!sc) sc = QGuiApplication::primaryScreen();
  if (!size || !sc) return false;
  const QRect g = sc->geometry();
  const QPixmap shot = sc->grabWindow(0, left - g.x(), top - g.y(), size->width, size->height);
  if (shot.isNull() || shot.width() != size->width || shot.height() != size->height) return false;
  return plat::WriteFileAtomic(path, Bmp24(shot.toImage()));
}

std::string frmThumbnail::GetThumbnil() {
  Load();
  const std::string capture = toolRules::CaptureFileOf(targetfn);
  std::string why;
  std::error_code ec;
  std::filesystem::remove(targetfn, ec);
  if (capture == targetfn) {
    why = "the picture's name does not end in .jpg";
  } else if (!CaptureRect(recleft, rectop, recright, recbottom, capture)) {
    why = "the screen could not be copied";
  } else {
    const auto resize = bindings::CoreLib().BmpResizeImage;
    if (!resize || resize(capture.c_str(), targetfn.c_str()) == 0) why = "the copy could not be scaled";
  }
  modGlobal::RemoveFile(capture);
  QImage fresh;
  if (why.empty() && !fresh.load(QString::fromStdString(targetfn))) why = "no picture was written";
  Picture2.SetPicture(fresh);
  QImage current;
  if (std::filesystem::is_regular_file(sourcefn, ec) && current.load(QString::fromStdString(sourcefn)))
    Picture1.SetPicture(current);
  cmdOK.setEnabled(why.empty());
  return why;
}

void frmThumbnail::cmdOK_Click() {
  // An empty result never replaces the thumbnail there is.
  std::error_code ec;
  if (std::filesystem::is_regular_file(targetfn, ec) && std::filesystem::file_size(targetfn, ec) > 0)
    modGlobal::CopyFileTo(targetfn, sourcefn);
  modGlobal::RemoveFile(targetfn);
  Unload();
}

void frmThumbnail::cmdCancel_Click() {
  modGlobal::RemoveFile(targetfn);
  Unload();
}
