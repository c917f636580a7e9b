#include "shared/projects/recent_documents.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/xml/xml_document.h"

namespace modShell {
namespace {

constexpr char kBookmarkNs[] = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr char kMimeNs[] = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr char kMimeType[] = "application/x-brivanta-project";

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

pugi::xml_node Child(pugi::xml_node parent, const char* name) {
  pugi::xml_node n = parent.child(name);
  return n ? n : parent.append_child(name);
}

}  // namespace

std::string FileUri(std::string_view path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::string RecentDocumentsFile() { return plat::PathJoin(plat::XdgDataHome(), "recently-used.xbel"); }

std::optional<std::string> MergeRecentDocument(std::string_view existing, const std::string& path,
                                               const std::string& appName, const std::string& now) {
  plat::XmlDocument doc;
  if (existing.empty()) doc.LoadXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xbel version=\"1.0\"/>");
  else if (!doc.LoadXml(existing, true) || std::string(doc.DocumentElement().name()) != "xbel") return std::nullopt;
  pugi::xml_node root = doc.DocumentElement();
  if (!root.attribute("xmlns:bookmark")) root.append_attribute("xmlns:bookmark") = kBookmarkNs;
  if (!root.attribute("xmlns:mime")) root.append_attribute("xmlns:mime") = kMimeNs;

  const std::string href = FileUri(path);
  pugi::xml_node mark;
  for (pugi::xml_node b : root.children("bookmark"))
    if (href == b.attribute("href").value()) mark = b;
  if (!mark) {
    mark = root.append_child("bookmark");
    mark.append_attribute("href") = href.c_str();
    mark.append_attribute("added") = now.c_str();
  }
  for (const char* a : {"modified", "visited"}) {
    if (!mark.attribute(a)) mark.append_attribute(a);
    mark.attribute(a) = now.c_str();
  }
  pugi::xml_node meta = Child(Child(mark, "info"), "metadata");
  if (!meta.attribute("owner")) meta.append_attribute("owner") = "http://freedesktop.org";
  pugi::xml_node mime = Child(meta, "mime:mime-type");
  if (!mime.attribute("type")) mime.append_attribute("type") = kMimeType;
  pugi::xml_node apps = Child(meta, "bookmark:applications");
  pugi::xml_node app;
  for (pugi::xml_node a : apps.children("bookmark:application"))
    if (appName == a.attribute("name").value()) app = a;
  if (!app) {
    app = apps.append_child("bookmark:application");
    app.append_attribute("name") = appName.c_str();
    app.append_attribute("exec") = ("'" + appName + " %u'").c_str();
  }
  for (const char* a : {"modified", "count"})
    if (!app.attribute(a)) app.append_attribute(a);
  app.attribute("modified") = now.c_str();
  const long long count = app.attribute("count").as_llong();
  app.attribute("count") = count >= 0 && count < 0x7FFFFFFF ? count + 1 : 1;
  return doc.Xml();
}

bool AddToRecentDocuments(std::string_view pathView, std::string_view application) {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(std::filesystem::path(pathView), ec).lexically_normal().string();
  if (ec || path.empty()) return false;
  const std::string file = RecentDocumentsFile();
  std::string existing;
  struct stat st {};
  // A list that is there but cannot be read is left alone.
  if (::stat(file.c_str(), &st) == 0 && !plat::ReadWholeFile(file, existing)) return false;
  std::optional<std::string> merged = MergeRecentDocument(existing, path, std::string(application), UtcNow());
  if (!merged) return false;
  std::filesystem::create_directories(plat::XdgDataHome(), ec);
  return plat::WriteFileAtomic(file, *merged);
}

}  // namespace modShell
