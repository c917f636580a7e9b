#include "thumb/capture_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "plat/base/paths.h"

namespace thumb {
namespace {

void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

bool DecodeScreenshot(std::string_view base64Png, int maxSide, RgbPicture& out) {
  const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
      QByteArray(base64Png.data(), static_cast<qsizetype>(base64Png.size())),
      QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes) return false;
  const QByteArray& png = *bytes;
  if (png.size() < 8 || std::memcmp(png.constData(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  // The header's size is checked before any pixel is decoded: a PNG
  // names its width and height at bytes 16 to 23.
  if (png.size() < 24) return false;
  auto be32 = [&](int at) {
    const auto* u = reinterpret_cast<const unsigned char*>(png.constData() + at);
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
  };
  const uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) return false;
  QImage image;
  if (!image.loadFromData(png, "PNG")) return false;
  image = image.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return false;
  out.width = image.width();
  out.height = image.height();
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.rgb.data() + static_cast<size_t>(y) * out.width * 3, image.constScanLine(y),
                static_cast<size_t>(out.width) * 3);
  return true;
}

std::string EncodeBmp24(const RgbPicture& pic) {
  const size_t stride = (static_cast<size_t>(pic.width) * 3 + 3) / 4 * 4;
  const size_t imageSize = stride * pic.height;
  std::string s;
  s.reserve(54 + imageSize);
  s += "BM";
  Put32(s, static_cast<uint32_t>(54 + imageSize));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(pic.width));
  Put32(s, static_cast<uint32_t>(pic.height));  // positive: bottom row first
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);  // no compression
  Put32(s, static_cast<uint32_t>(imageSize));
  Put32(s, 2835);  // 72 dots per inch
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  std::string row(stride, '\0');
  for (int y = pic.height - 1; y >= 0; --y) {
    const uint8_t* src = pic.rgb.data() + static_cast<size_t>(y) * pic.width * 3;
    for (int x = 0; x < pic.width; ++x) {
      row[x * 3] = static_cast<char>(src[x * 3 + 2]);
      row[x * 3 + 1] = static_cast<char>(src[x * 3 + 1]);
      row[x * 3 + 2] = static_cast<char>(src[x * 3]);
    }
    s += row;
  }
  return s;
}

std::string IntermediateBmpPath(std::string_view saveas) {
  const plat::PathParts parts = plat::SplitPath(saveas);
  std::string name;
  bool replaced = false;
  for (size_t i = 0; i < parts.name.size();) {
    if (i + 4 <= parts.name.size() && parts.name[i] == '.' &&
        std::tolower(static_cast<unsigned char>(parts.name[i + 1])) == 'j' &&
        std::tolower(static_cast<unsigned char>(parts.name[i + 2])) == 'p' &&
        std::tolower(static_cast<unsigned char>(parts.name[i + 3])) == 'g') {
      name += ".bmp";
      i += 4;
      replaced = true;
    } else {
      name += parts.name[i++];
    }
  }
  if (!replaced) name += ".bmp";
  return parts.folder.empty() ? name : plat::PathJoin(parts.folder, name);
}

int WriteNewFile(const std::string& path, std::string_view data, std::string* written) {
  std::string used = path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    std::string pattern = path + ".XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    used = pattern;
  }
  if (fd < 0) return errno;
  const int err = WriteAll(fd, data);
  ::close(fd);
  if (err != 0) {
    ::unlink(used.c_str());
    return err;
  }
  if (written) *written = used;
  return 0;
}

}  // namespace thumb
