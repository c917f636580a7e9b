#include "editor/program/tool_rules.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace toolRules {

namespace {

std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string_view> SplitDots(std::string_view v) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = v.find('.', start);
    parts.push_back(v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Compares two runs of digits as numbers of any length.
int CompareDigits(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
  return true;
}

std::string FileSizeText(uint64_t bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f KB", static_cast<double>(bytes) / 1024.0);
  return buf;
}

std::string DuplicateOf(const std::vector<ListedFile>& rows, const std::string& name, const std::string& folder) {
  for (const ListedFile& r : rows)
    if (r.name == name) return r.folder == folder ? "exists" : "name";
  return "";
}

VolPlayList MakeVolPlayList(int32_t length, int32_t volPercent) {
  VolPlayList p{};
  p.audio = {0, length, 0, 0, length, volPercent};
  p.frame = {0, length, 0, length, 1};
  return p;
}

std::optional<int32_t> ParseVolPercent(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string CaptureFileOf(const std::string& targetfn) {
  const size_t slash = targetfn.find_last_of('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string out = targetfn;
  for (size_t i = nameAt; i + 4 <= out.size(); ++i) {
    std::string piece = out.substr(i, 4);
    std::transform(piece.begin(), piece.end(), piece.begin(), [](unsigned char c) { return std::tolower(c); });
    if (piece == ".jpg") {
      out.replace(i, 4, ".bmp");
      i += 3;
    }
  }
  return out;
}

std::optional<CaptureSize> CaptureSizeOf(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int64_t w = static_cast<int64_t>(right) - left + 1;
  const int64_t h = static_cast<int64_t>(bottom) - top + 1;
  // 16-bit sizes, as the screen copy takes them.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return std::nullopt;
  return CaptureSize{static_cast<int32_t>((w + 3) / 4 * 4), static_cast<int32_t>(h)};
}

std::optional<int32_t> ThumbPercent(int32_t t, int32_t duration) {
  if (duration <= 0 || t < 0) return std::nullopt;
  const int64_t pct = (static_cast<int64_t>(t) * 100 + duration / 2) / duration;
  if (pct < 1 || pct > 100) return std::nullopt;
  return static_cast<int32_t>(pct);
}

bool IsVersionText(std::string_view ver) {
  if (ver.empty() || ver.size() > 32) return false;
  for (std::string_view part : SplitDots(ver)) {
    if (part.empty()) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
  }
  return true;
}

bool VersionLess(std::string_view a, std::string_view b) {
  const auto pa = SplitDots(a), pb = SplitDots(b);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::string_view x = i < pa.size() ? pa[i] : "0";
    const std::string_view y = i < pb.size() ? pb[i] : "0";
    if (const int c = CompareDigits(x, y); c != 0) return c < 0;
  }
  return false;
}

std::string VersionLogText(const std::vector<VersionInfo>& list) {
  std::string out;
  for (const VersionInfo& v : list) {
    out += v.ver + "\r\n";
    if (!v.log.empty()) {
      std::istringstream in(v.log);
      std::string line;
      bool first = true;
      while (std::getline(in, line, '\n')) {
        if (!first) out += "\r\n";
        out += "        " + Trim(line);
        first = false;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

std::string InstallerName(const std::string& ver) {
  const size_t dot = ver.find_last_of('.');
  return "b6setup_" + (dot == std::string::npos ? ver : ver.substr(dot + 1)) + ".exe";
}

bool ShouldNotify(const std::string& storedVer, const std::string& newestVer, std::optional<int64_t> daysSinceNotice) {
  // Both carry the "6." in front; the server's part follows it.
  auto server = [](const std::string& v) { return v.size() > 2 ? std::string_view(v).substr(2) : std::string_view(); };
  if (storedVer.empty()) return true;
  if (!IsVersionText(server(storedVer)) || VersionLess(server(storedVer), server(newestVer))) return true;
  return !daysSinceNotice || *daysSinceNotice >= 7 || *daysSinceNotice <= -7;
}

bool IsOwnUpdateFolder(const std::string& folder, const std::string& root) {
  namespace fs = std::filesystem;
  if (folder.empty() || root.empty()) return false;
  const fs::path p(folder);
  const std::string name = p.filename().string();
  if (name.rfind("_zqUpdate_", 0) != 0 || name.size() <= 10) return false;
  for (const auto& part : p)
    if (part == ".." || part == ".") return false;
  std::error_code ec;
  const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
  if (ec) return false;
  const fs::path r = fs::weakly_canonical(fs::path(root), ec);
  if (ec || parent != r) return false;
  const fs::file_status st = fs::symlink_status(p, ec);
  return !ec && fs::is_directory(st);
}

}  // namespace toolRules
