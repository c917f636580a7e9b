#include "shared/pages/page_rule.h"

#include <QUrl>

#include <filesystem>

namespace fs = std::filesystem;

namespace editorPages {

bool PageRequestAllowed(const std::string& url, const std::string& pageFolder) {
  const QUrl u(QString::fromStdString(url));
  const QString scheme = u.scheme().toLower();
  // Inline data and the page's own object addresses stay inside the page.
  if (scheme == "data" || scheme == "blob" || url == "about:blank") return true;
  if (scheme != "file" || pageFolder.empty() || !u.host().isEmpty()) return false;
  std::error_code ec;
  // Links and ".." resolve before the comparison.
  const fs::path folder = fs::weakly_canonical(fs::path(pageFolder), ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(fs::path(u.toLocalFile().toStdString()), ec);
  if (ec) return false;
  const fs::path rel = target.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
}

std::string PageFolderOf(const std::string& projectFolder, const std::string& rowUrl) {
  const size_t slash = rowUrl.find_first_of("/\\");
  const std::string first = slash == std::string::npos ? std::string() : rowUrl.substr(0, slash);
  if (first.empty() || first == "." || first == "..") return {};
  return projectFolder + "/" + first;
}

}  // namespace editorPages
