#include "upload/q7_upload.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "appbase/file_ops.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/working_folders.h"
#include "plat/xml/xml_document.h"

namespace upload {

namespace fs = std::filesystem;

namespace {

constexpr char kProfile[] = "norv_profile.xml";

std::string Blanks(std::string s) {
  std::replace(s.begin(), s.end(), ' ', ',');
  return s;
}

bool SaveJpeg(const QImage& img, const std::string& path) {
  return img.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "JPEG", 90);
}

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

std::string ChooseQ7TempFolder() { return plat::MakeOwnTempFolder("_q8toq7_rad"); }

std::vector<std::string> SlidePageArgs(const std::string& tool, const std::string& folder, const std::string& url,
                                       int n, int32_t width, int32_t height) {
  if (plat::PathInFolder(folder, url, plat::NameShape::kRelativePath).empty()) return {};
  const std::string f = plat::NormalizeSeparators(folder);
  return {tool,
          Blanks(f + "/" + plat::NormalizeSeparators(url)),
          Blanks(f + "/slides/" + std::to_string(n) + ".jpg"),
          "800",
          "600",
          std::to_string(width),
          std::to_string(height),
          "2000"};
}

std::string PictureAtOrAfter(const std::string& folder, int64_t position) {
  std::error_code ec;
  int64_t best = -1;
  std::string found;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 5 || name.size() > 16 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
    const std::string digits = name.substr(0, name.size() - 4);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    const int64_t t = std::stoll(digits);
    if (t >= position && (best < 0 || t < best)) {
      best = t;
      found = e.path().string();
    }
  }
  return found;
}

bool WriteSlidePicture(const std::string& picture, const std::string& path, int32_t width, int32_t height) {
  QImage in(QString::fromStdString(picture));
  if (in.isNull() || width <= 0 || height <= 0) return false;
  if (in.width() == width && in.height() == height) return SaveJpeg(in, path);
  const QImage fitted = in.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage out(width, height, QImage::Format_RGB888);
  out.fill(Qt::black);
  QPainter p(&out);
  p.drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted);
  p.end();
  return SaveJpeg(out, path);
}

bool WriteBlankPicture(const std::string& path, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  QImage out(width, height, QImage::Format_RGB888);
  // A picture box's own background: the button face colour.
  out.fill(QColor(0xF0, 0xF0, 0xF0));
  return SaveJpeg(out, path);
}

bool WriteCover(const std::string& picture, const std::string& path, int32_t width, int32_t height) {
  QImage in(QString::fromStdString(picture));
  if (in.isNull()) return false;
  return SaveJpeg(in.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), path);
}

bool WriteNorvProfile(const std::string& folder, const NorvProfile& p, std::string* error) {
  const std::string file = plat::PathJoin(folder, kProfile);
  const auto size = modGlobal::GetFileLength(file);
  if (!size || *size < 10) {
    const std::string own = plat::PathJoin(plat::ProgramFolder(), kProfile);
    if (!modGlobal::CopyFileTo(own, file)) {
      if (error) *error = "Cannot copy " + own + " to " + file;
      return false;
    }
  }
  plat::XmlDocument doc;
  if (!doc.Load(file)) {
    if (error) *error = "Cannot read " + file;
    return false;
  }
  pugi::xml_node metadata = doc.DocumentElement().child("metadata");
  const std::pair<const char*, const std::string*> values[] = {
      {"title", &p.title}, {"author", &p.author}, {"keywords", &p.keywords},
      {"abstract", &p.abstract_}, {"project", &p.project}};
  for (const auto& [name, value] : values) {
    pugi::xml_node n = metadata ? metadata.child(name) : pugi::xml_node();
    if (n) n.text().set(value->c_str());
  }
  if (!modXml::SaveXmlFormatted(doc, file)) {
    if (error) *error = "Cannot write " + file;
    return false;
  }
  return true;
}

std::vector<std::string> RequiredPackageFiles(size_t indexRows, bool withSlides) {
  std::vector<std::string> names{"media.zq", "project.zqp", kProfile};
  if (withSlides && indexRows > 0) {
    for (size_t n = 1; n <= indexRows; ++n) names.push_back("slides/" + std::to_string(n) + ".jpg");
    names.push_back("slides/cover.jpg");
  }
  return names;
}

std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) out.push_back(fs::relative(it->path(), folder, ec).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<std::string>> ZipFileNames(const std::string& zip) {
  std::string b;
  if (!plat::ReadWholeFile(zip, b) || b.size() < 22) return std::nullopt;
  // The end record: the last one, within the longest comment of the end.
  size_t end = std::string::npos;
  const size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  for (size_t at = b.size() - 22;; --at) {
    if (Le(b, at, 4) == 0x06054b50) {
      end = at;
      break;
    }
    if (at == lowest) break;
  }
  if (end == std::string::npos) return std::nullopt;
  const uint32_t count = Le(b, end + 10, 2), cdSize = Le(b, end + 12, 4), cdAt = Le(b, end + 16, 4);
  if (static_cast<uint64_t>(cdAt) + cdSize > end) return std::nullopt;
  std::vector<std::string> names;
  size_t at = cdAt;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 46 > end || Le(b, at, 4) != 0x02014b50) return std::nullopt;
    const size_t nameLen = Le(b, at + 28, 2), extra = Le(b, at + 30, 2), comment = Le(b, at + 32, 2);
    if (at + 46 + nameLen > end) return std::nullopt;
    std::string name = b.substr(at + 46, nameLen);
    if (!name.empty() && name.back() != '/') names.push_back(std::move(name));
    at += 46 + nameLen + extra + comment;
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace upload
