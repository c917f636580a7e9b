#include "thumb/page_address.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "plat/base/paths.h"

namespace thumb {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// "scheme:" as URLs begin: a letter, then letters, digits, "+", "-", ".".
// One letter is not taken for a scheme.
std::string SchemeOf(std::string_view s) {
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return "";
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return "";
  std::string scheme;
  for (char c : s.substr(0, colon)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(u));
  }
  return scheme;
}

bool IsWebAddress(std::string_view s) {
  std::string_view rest;
  if (StartsWithNoCase(s, "http://")) rest = s.substr(7);
  else if (StartsWithNoCase(s, "https://")) rest = s.substr(8);
  else return false;
  // A host must follow, and no control character anywhere (a blank the
  // browser escapes itself).
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#' || rest.front() == ' ')
    return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// The path of a file URL ("file:///a/b", "file://localhost/a/b"), decoded.
bool FileUrlPath(std::string_view url, std::string& path) {
  if (!StartsWithNoCase(url, "file://")) return false;
  std::string_view rest = url.substr(7);
  if (StartsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return false;
  const size_t end = rest.find_first_of("?#");
  return PercentDecode(rest.substr(0, end), path);
}

// Lexically absolute and free of "." parts; false on any "..".
bool CleanAbsolute(const std::string& path, std::string& out) {
  std::string base;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return false;
    base = cwd;
  }
  std::string joined = base.empty() ? path : base + "/" + path;
  out.clear();
  size_t p = 0;
  while (p <= joined.size()) {
    size_t q = joined.find('/', p);
    if (q == std::string::npos) q = joined.size();
    const std::string_view part(joined.data() + p, q - p);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    p = q + 1;
  }
  if (out.empty()) out = "/";
  return true;
}

}  // namespace

bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
      return false;
    const char c = static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
    if (c == '\0') return false;
    out += c;
    i += 2;
  }
  return true;
}

std::string FileUrl(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 15];
    }
  }
  return url;
}

bool ResolvePage(std::string_view text, PageAddress& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  out = PageAddress{};
  if (IsWebAddress(text)) {
    out.url = std::string(text);
    return true;
  }
  std::string path;
  const std::string scheme = SchemeOf(text);
  if (scheme == "file") {
    if (!FileUrlPath(text, path)) return fail("thumb: not a local file address: " + std::string(text));
  } else if (!scheme.empty() || StartsWithNoCase(text, "http:") || StartsWithNoCase(text, "https:")) {
    return fail("thumb: only http and https addresses and local pages are rendered, not " + std::string(text));
  } else {
    path = plat::NormalizeSeparators(text);
  }
  std::string absolute;
  if (path.find('\0') != std::string::npos || !CleanAbsolute(path, absolute))
    return fail("thumb: a local page must not lead out of its folder with \"..\": " + std::string(text));
  const plat::PathParts parts = plat::SplitPath(absolute);
  // The page file itself may not be a link out of its folder either.
  const std::string inside = plat::PathInFolder(parts.folder, parts.name);
  struct stat st {};
  if (inside.empty() || ::stat(inside.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fail("thumb: no such page file in its folder: " + absolute);
  char real[PATH_MAX];
  if (!::realpath(parts.folder.c_str(), real)) return fail("thumb: no such page folder: " + parts.folder);
  out.local = true;
  out.folder = real;
  out.url = FileUrl(plat::PathJoin(out.folder, parts.name));
  return true;
}

bool AllowsRequest(const PageAddress& page, std::string_view url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob") return true;
  if (scheme != "file" || !page.local) return false;
  std::string path;
  if (!FileUrlPath(url, path)) return false;
  const std::string prefix = page.folder == "/" ? "/" : page.folder + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  std::string rel = path.substr(prefix.size());
  if (rel.empty()) return false;
  for (size_t p = 0; p <= rel.size();) {
    size_t q = rel.find('/', p);
    if (q == std::string::npos) q = rel.size();
    if (rel.compare(p, q - p, "..") == 0 && q - p == 2) return false;
    p = q + 1;
  }
  return !plat::PathInFolder(page.folder, rel, plat::NameShape::kRelativePath).empty();
}

}  // namespace thumb
