// Draws the installation's own pictures into a folder laid out like the
// program folder: the fallback icons (used where the desktop's icon theme
// has no picture of that name), the presenter photo, the page templates'
// cursor and preview pictures.  Run by the build; nothing is downloaded.
//
//   make_pictures OUTPUT_FOLDER
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kIcon = 48;  // drawn large; toolbars scale down

const QColor kInk(60, 64, 72);
const QColor kRed(204, 40, 40);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kPaper(250, 250, 250);
const QColor kFolder(237, 186, 72);

// GIF89a with a 6x6x6 colour cube and one transparent entry.  The picture
// data uses literal codes only, with a clear code before the code table
// would widen: valid LZW that every reader takes, and small enough here.
bool WriteGif(const QImage& source, const QString& path) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&out](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  constexpr int kTransparent = 216;
  u16(w);
  u16(h);
  out.insert(out.end(), {0xF7, 0, 0});  // global table of 256 entries
  for (int i = 0; i < 256; ++i) {
    const int r = i < 216 ? (i / 36) * 51 : 255, g = i < 216 ? (i / 6 % 6) * 51 : 255, b = i < 216 ? (i % 6) * 51 : 255;
    out.insert(out.end(), {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  }
  out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, kTransparent, 0});  // transparency
  out.push_back(0x2C);
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  out.push_back(0);
  out.push_back(8);  // minimum code size

  std::vector<uint8_t> bits;
  uint32_t acc = 0;
  int nacc = 0;
  auto code = [&](int c) {
    acc |= static_cast<uint32_t>(c) << nacc;
    nacc += 9;
    while (nacc >= 8) {
      bits.push_back(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      nacc -= 8;
    }
  };
  constexpr int kClear = 256, kEnd = 257, kRun = 250;
  int run = 0;
  code(kClear);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      int index = kTransparent;
      if (qAlpha(p) >= 128) {
        auto level = [](int v) { return (v + 25) / 51; };
        index = level(qRed(p)) * 36 + level(qGreen(p)) * 6 + level(qBlue(p));
      }
      if (run == kRun) {
        code(kClear);
        run = 0;
      }
      code(index);
      ++run;
    }
  code(kEnd);
  if (nacc > 0) bits.push_back(static_cast<uint8_t>(acc & 0xFF));
  for (size_t i = 0; i < bits.size(); i += 255) {
    const size_t n = std::min<size_t>(255, bits.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), bits.begin() + static_cast<long>(i), bits.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);

  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size())) ==
         static_cast<qint64>(out.size());
}

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

QImage Draw(int w, int h, const std::function<void(QPainter&)>& paint) {
  QImage img = Blank(w, h);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  paint(g);
  return img;
}

QPen Stroke(QColor c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Microphone(QPainter& g) {
  g.setPen(Stroke(kInk, 3));
  g.setBrush(QColor(120, 126, 136));
  g.drawRoundedRect(QRectF(17, 5, 14, 24), 7, 7);
  g.setBrush(Qt::NoBrush);
  g.drawArc(QRectF(11, 14, 26, 22), 180 * 16, 180 * 16);
  g.drawLine(QPointF(24, 36), QPointF(24, 42));
  g.drawLine(QPointF(17, 42), QPointF(31, 42));
}

void Camera(QPainter& g, QColor lens) {
  g.setPen(Stroke(kInk, 3));
  g.setBrush(QColor(200, 204, 210));
  g.drawEllipse(QRectF(9, 5, 30, 30));
  g.setBrush(lens);
  g.drawEllipse(QRectF(17, 13, 14, 14));
  g.setBrush(Qt::NoBrush);
  g.drawLine(QPointF(24, 35), QPointF(24, 40));
  g.drawLine(QPointF(14, 42), QPointF(34, 42));
}

void Folder(QPainter& g, QColor c) {
  g.setPen(Stroke(c.darker(140), 2.5));
  g.setBrush(c);
  QPainterPath p;
  p.moveTo(5, 12);
  p.lineTo(18, 12);
  p.lineTo(22, 16);
  p.lineTo(43, 16);
  p.lineTo(43, 40);
  p.lineTo(5, 40);
  p.closeSubpath();
  g.drawPath(p);
}

void Sheet(QPainter& g) {
  g.setPen(Stroke(kInk, 2.5));
  g.setBrush(kPaper);
  QPainterPath p;
  p.moveTo(10, 4);
  p.lineTo(30, 4);
  p.lineTo(39, 13);
  p.lineTo(39, 44);
  p.lineTo(10, 44);
  p.closeSubpath();
  g.drawPath(p);
  g.drawLine(QPointF(30, 4), QPointF(30, 13));
  g.drawLine(QPointF(30, 13), QPointF(39, 13));
}

void Plus(QPainter& g, QPointF at) {
  g.setPen(Stroke(kGreen, 4));
  g.drawLine(at + QPointF(-6, 0), at + QPointF(6, 0));
  g.drawLine(at + QPointF(0, -6), at + QPointF(0, 6));
}

void Arrow(QPainter& g, double angleDegrees) {
  g.translate(24, 24);
  g.rotate(angleDegrees);
  g.setPen(Stroke(kBlue, 5));
  g.drawLine(QPointF(-14, 0), QPointF(14, 0));
  g.drawLine(QPointF(-14, 0), QPointF(-3, -11));
  g.drawLine(QPointF(-14, 0), QPointF(-3, 11));
}

void Monitor(QPainter& g) {
  g.setPen(Stroke(kInk, 2.5));
  g.setBrush(QColor(114, 159, 207));
  g.drawRoundedRect(QRectF(5, 7, 38, 26), 3, 3);
  g.drawLine(QPointF(24, 33), QPointF(24, 39));
  g.drawLine(QPointF(14, 41), QPointF(34, 41));
}

// The fallback icons, by the file name the code asks for.
const std::map<std::string, std::function<void(QPainter&)>>& Icons() {
  static const std::map<std::string, std::function<void(QPainter&)>> icons = {
      {"record",
       [](QPainter& g) {
         g.setPen(Stroke(kRed.darker(150), 3));
         g.setBrush(kRed);
         g.drawEllipse(QRectF(8, 8, 32, 32));
       }},
      {"recording",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 3));
         g.setBrush(QColor(90, 96, 104));
         g.drawRoundedRect(QRectF(10, 10, 28, 28), 4, 4);
       }},
      {"audio", Microphone},
      {"audio_muted",
       [](QPainter& g) {
         Microphone(g);
         g.setPen(Stroke(kRed, 4.5));
         g.drawLine(QPointF(8, 8), QPointF(40, 40));
       }},
      {"webcam", [](QPainter& g) { Camera(g, QColor(90, 96, 104)); }},
      {"webcam_on", [](QPainter& g) { Camera(g, kBlue); }},
      {"whiteboard",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 2.5));
         g.drawLine(QPointF(16, 34), QPointF(10, 45));
         g.drawLine(QPointF(32, 34), QPointF(38, 45));
         g.setBrush(kPaper);
         g.drawRect(QRectF(5, 6, 38, 28));
         g.setPen(Stroke(kBlue, 2.5));
         g.drawLine(QPointF(11, 15), QPointF(30, 15));
         g.drawLine(QPointF(11, 22), QPointF(24, 22));
       }},
      {"pen",
       [](QPainter& g) {
         g.translate(24, 24);
         g.rotate(45);
         g.setPen(Stroke(kInk, 2.5));
         g.setBrush(QColor(252, 175, 62));
         g.drawRect(QRectF(-5, -20, 10, 30));
         QPainterPath tip;
         tip.moveTo(-5, 10);
         tip.lineTo(5, 10);
         tip.lineTo(0, 20);
         tip.closeSubpath();
         g.setBrush(QColor(233, 185, 110));
         g.drawPath(tip);
       }},
      {"cut",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 3));
         g.drawLine(QPointF(14, 6), QPointF(31, 31));
         g.drawLine(QPointF(34, 6), QPointF(17, 31));
         g.setBrush(QColor(204, 0, 0, 60));
         g.drawEllipse(QRectF(7, 30, 12, 12));
         g.drawEllipse(QRectF(29, 30, 12, 12));
       }},
      {"selection",
       [](QPainter& g) {
         QPen dash = Stroke(kInk, 2.5);
         dash.setDashPattern({3, 2});
         g.setPen(dash);
         g.drawRect(QRectF(8, 8, 32, 32));
         g.setPen(Stroke(kBlue, 2));
         g.setBrush(kBlue);
         for (QPointF c : {QPointF(8, 8), QPointF(40, 8), QPointF(8, 40), QPointF(40, 40)})
           g.drawRect(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
       }},
      {"dropdown",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 2));
         g.setBrush(kInk);
         QPainterPath p;
         p.moveTo(14, 19);
         p.lineTo(34, 19);
         p.lineTo(24, 31);
         p.closeSubpath();
         g.drawPath(p);
       }},
      {"project",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 2.5));
         g.setBrush(QColor(46, 52, 54));
         g.drawRoundedRect(QRectF(5, 9, 38, 30), 3, 3);
         g.setBrush(kPaper);
         for (int y : {12, 32}) for (int x = 9; x < 41; x += 8) g.drawRect(QRectF(x, y, 4, 3));
         g.setBrush(kRed);
         g.setPen(Qt::NoPen);
         QPainterPath play;
         play.moveTo(19, 18);
         play.lineTo(31, 24);
         play.lineTo(19, 30);
         play.closeSubpath();
         g.drawPath(play);
       }},
      {"project-new",
       [](QPainter& g) {
         Sheet(g);
         Plus(g, QPointF(24, 28));
       }},
      {"project-open", [](QPainter& g) { Folder(g, kFolder); }},
      {"help",
       [](QPainter& g) {
         g.setPen(Stroke(kBlue.darker(130), 2.5));
         g.setBrush(kBlue);
         g.drawEllipse(QRectF(5, 5, 38, 38));
         QFont f("DejaVu Sans");
         f.setPixelSize(28);
         f.setBold(true);
         g.setFont(f);
         g.setPen(Qt::white);
         g.drawText(QRectF(5, 5, 38, 38), Qt::AlignCenter, "?");
       }},
      {"back", [](QPainter& g) { Arrow(g, 0); }},
      // The recorder's own icon, for its desktop entry.
      {"Quorvel",
       [](QPainter& g) {
         Monitor(g);
         g.setPen(Stroke(kRed.darker(150), 2));
         g.setBrush(kRed);
         g.drawEllipse(QRectF(17, 13, 14, 14));
       }},
      // The presentation add-in's icon: a slide with the recording dot.
      {"QuorvelAddin",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 2));
         g.setBrush(QColor(250, 250, 250));
         g.drawRect(QRectF(6, 10, 36, 26));
         g.setPen(Stroke(kBlue, 3));
         g.drawLine(QPointF(11, 17), QPointF(27, 17));
         g.setPen(Stroke(kRed.darker(150), 2));
         g.setBrush(kRed);
         g.drawEllipse(QRectF(28, 26, 14, 14));
       }},
      // The editor's icon: the recorder's screen with a pencil across it.
      {"zqeditor",
       [](QPainter& g) {
         Monitor(g);
         g.setPen(Stroke(kBlue.darker(150), 5));
         g.drawLine(QPointF(16, 30), QPointF(32, 12));
         g.setPen(Stroke(kInk, 2));
         g.drawLine(QPointF(14, 32), QPointF(17, 29));
       }},
      // The audio editor's icon: the recorder's screen with a sound wave.
      {"zqAdvEditor",
       [](QPainter& g) {
         Monitor(g);
         g.setPen(Stroke(kGreen.darker(130), 2.5));
         QPainterPath wave;
         wave.moveTo(11, 21);
         for (int i = 0; i < 13; ++i) wave.lineTo(13 + 2 * i, i % 2 ? 14 + (i % 4) : 28 - (i % 4));
         wave.lineTo(39, 21);
         g.setBrush(Qt::NoBrush);
         g.drawPath(wave);
       }},
      {"up", [](QPainter& g) { Arrow(g, 90); }},
      {"folder-new",
       [](QPainter& g) {
         Folder(g, kFolder);
         Plus(g, QPointF(30, 29));
       }},
      {"view",
       [](QPainter& g) {
         g.setPen(Stroke(kInk, 3.5));
         for (int y : {12, 24, 36}) {
           g.drawPoint(QPointF(9, y));
           g.drawLine(QPointF(16, y), QPointF(40, y));
         }
       }},
      {"desktop", Monitor},
      {"documents",
       [](QPainter& g) {
         Folder(g, kFolder);
         g.setPen(Stroke(kInk, 2));
         for (int y : {24, 30}) g.drawLine(QPointF(13, y), QPointF(35, y));
       }},
      {"computer",
       [](QPainter& g) {
         Monitor(g);
         g.setPen(Stroke(kGreen, 3));
         g.drawPoint(QPointF(38, 29));
       }},
  };
  return icons;
}

// A head-and-shoulders outline: the photo shown until the presenter picks
// one of their own.
QImage Photo() {
  QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 120);
  sky.setColorAt(0, QColor(204, 221, 238));
  sky.setColorAt(1, QColor(153, 187, 221));
  g.fillRect(img.rect(), sky);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(102, 119, 136));
  g.drawEllipse(QRectF(58, 18, 44, 50));
  g.drawRoundedRect(QRectF(30, 74, 100, 70), 40, 40);
  return img;
}

// The MP4 package's author box, shown until the project's photo is drawn
// into it.
QImage AuthorBox() {
  QImage img(120, 120, QImage::Format_RGB32);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.fillRect(img.rect(), QColor(32, 74, 135));
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(114, 159, 207));
  g.drawEllipse(QRectF(38, 18, 44, 50));
  g.drawRoundedRect(QRectF(14, 76, 92, 70), 40, 40);
  return img;
}

QImage Cursor() {
  return Draw(32, 32, [](QPainter& g) {
    QPainterPath p;
    p.moveTo(2, 2);
    p.lineTo(2, 24);
    p.lineTo(8, 18);
    p.lineTo(12, 28);
    p.lineTo(16, 26);
    p.lineTo(12, 17);
    p.lineTo(20, 17);
    p.closeSubpath();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawPath(p);
  });
}

// A page template's look in miniature: its player area and chapter list.
QImage TemplatePreview(int w, int h, bool chaptersLeft, QColor accent) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(w / 320.0, h / 240.0);
  g.fillRect(QRectF(0, 0, 320, 240), QColor(238, 238, 236));
  g.fillRect(QRectF(0, 0, 320, 28), accent);
  QFont f("DejaVu Sans");
  f.setPixelSize(14);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRectF(10, 0, 300, 28), Qt::AlignVCenter | Qt::AlignLeft, "Lecture title");
  const QRectF list = chaptersLeft ? QRectF(8, 36, 96, 196) : QRectF(216, 36, 96, 196);
  const QRectF video = chaptersLeft ? QRectF(112, 36, 200, 150) : QRectF(8, 36, 200, 150);
  g.fillRect(video, QColor(46, 52, 54));
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(255, 255, 255, 200));
  QPainterPath play;
  play.moveTo(video.center() + QPointF(-12, -16));
  play.lineTo(video.center() + QPointF(16, 0));
  play.lineTo(video.center() + QPointF(-12, 16));
  play.closeSubpath();
  g.drawPath(play);
  g.fillRect(QRectF(video.left(), video.bottom() + 6, video.width(), 6), QColor(186, 189, 182));
  g.fillRect(QRectF(video.left(), video.bottom() + 6, video.width() * 0.35, 6), accent);
  g.fillRect(list, Qt::white);
  f.setPixelSize(11);
  f.setBold(false);
  g.setFont(f);
  for (int i = 0; i < 6; ++i) {
    g.setPen(i == 1 ? accent : QColor(85, 87, 83));
    g.drawText(QRectF(list.left() + 6, list.top() + 6 + i * 22, list.width() - 8, 20), Qt::AlignVCenter,
               QString("Chapter %1").arg(i + 1));
  }
  return img;
}

// The field behind the bar's running time.
QImage StatusField() {
  return Draw(120, 24, [](QPainter& g) {
    QLinearGradient fill(0, 0, 0, 24);
    fill.setColorAt(0, QColor(226, 228, 230));
    fill.setColorAt(1, QColor(250, 250, 250));
    g.setPen(QPen(QColor(150, 154, 160), 1));
    g.setBrush(fill);
    g.drawRoundedRect(QRectF(0.5, 0.5, 119, 23), 4, 4);
  });
}

// The start screen's two large buttons, at rest and under the pointer.
QImage ButtonFace(bool hover) {
  return Draw(167, 33, [hover](QPainter& g) {
    QLinearGradient fill(0, 0, 0, 33);
    fill.setColorAt(0, hover ? QColor(225, 236, 250) : QColor(252, 252, 252));
    fill.setColorAt(1, hover ? QColor(190, 212, 242) : QColor(226, 228, 230));
    g.setPen(QPen(hover ? QColor(114, 159, 207) : QColor(170, 174, 180), 1));
    g.setBrush(fill);
    g.drawRoundedRect(QRectF(0.5, 0.5, 166, 32), 5, 5);
  });
}

bool Save(const QImage& img, const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  const bool ok = path.endsWith(".gif") ? WriteGif(img, path) : img.save(path, nullptr, 92);
  if (!ok) std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  bool ok = true;
  for (const auto& [name, paint] : Icons())
    ok &= Save(Draw(kIcon, kIcon, paint), out + "/icons/" + QString::fromStdString(name) + ".png");
  ok &= Save(StatusField(), out + "/icons/status.png");
  ok &= Save(ButtonFace(false), out + "/icons/button.png");
  ok &= Save(ButtonFace(true), out + "/icons/button-hover.png");
  ok &= Save(Photo(), out + "/encfiles/photo.gif");
  ok &= Save(AuthorBox(), out + "/mp4/author_120.png");
  struct Template {
    const char* name;
    bool chaptersLeft;
    QColor accent;
  };
  for (const Template& t : {Template{"default", false, kBlue}, Template{"outline", true, QColor(92, 53, 102)}}) {
    const QString dir = out + "/template/" + t.name;
    ok &= Save(Cursor(), dir + "/icons/cursor.gif");
    ok &= Save(TemplatePreview(96, 72, t.chaptersLeft, t.accent), dir + "/index.jpg");
    ok &= Save(TemplatePreview(320, 240, t.chaptersLeft, t.accent), dir + "/pic.jpg");
  }
  return ok ? 0 : 1;
}
