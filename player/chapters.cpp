#include "player/chapters.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "plat/net/http.h"
#include "plat/xml/xml_document.h"
#include "plat/base/paths.h"

namespace zqplayer {
namespace {

// A chapter file is a few kilobytes; anything past this is not one.
constexpr size_t kMaxChapterFile = 8u << 20;

}  // namespace

std::string ChapterFileFor(const std::string& media, bool byteRange, const std::string& ownPath) {
  if (plat::IsFile(ownPath)) return ownPath;
  const std::string name = byteRange ? "project.zqp" : "project.xml";
  const size_t cut = media.find_last_of("\\/");
  if (cut == std::string::npos) return name;
  return media.substr(0, cut + 1) + name;
}

std::optional<std::string> ReadChapterFile(const std::string& name, const std::function<bool()>& stop) {
  if (name.find("://") == std::string::npos) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      if (text.size() + n > kMaxChapterFile) break;
      text.append(buf, n);
    }
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad || text.empty()) return std::nullopt;
    return text;
  }
  plat::net::Request req;
  req.url = name;
  req.userAgent = "zqPanel";
  req.totalTimeoutMs = 30000;
  req.minBytesPerSecond = 256;
  req.maxReplyBytes = kMaxChapterFile;
  req.abort = stop;
  std::string body;
  req.onData = [&body](long status, const uint8_t* data, size_t n) {
    if (status != 200) return false;
    body.append(reinterpret_cast<const char*>(data), n);
    return true;
  };
  const plat::net::Response r = plat::net::Perform(req);
  if (!r.ok() || r.status != 200 || body.empty()) return std::nullopt;
  return body;
}

std::vector<ChapterItem> ParseChapters(std::string_view xml) {
  std::vector<ChapterItem> items;
  plat::XmlDocument doc;
  if (!doc.LoadXml(xml)) return items;
  int chapter = 0, sub = 0;
  for (const pugi::xpath_node& n : doc.Doc().select_nodes("//item")) {
    const pugi::xml_node item = n.node();
    const pugi::xml_node title = item.child("title"), pos = item.child("pos");
    if (!title || !pos) continue;
    const std::string posText = plat::NodeText(pos);
    const long p = std::atol(posText.c_str());
    if (p < 0 || p > INT32_MAX) continue;
    const std::string t = plat::NodeText(title);
    char head[48];
    std::string text;
    if (t.compare(0, 3, "...") == 0) {
      ++sub;
      std::snprintf(head, sizeof head, "    %d.%d ", chapter, sub);
      text = head + t.substr(3);
    } else {
      ++chapter;
      sub = 0;
      std::snprintf(head, sizeof head, "%d. ", chapter);
      text = head + t;
    }
    items.push_back({std::move(text), static_cast<int32_t>(p)});
  }
  return items;
}

int32_t ChapterAt(const std::vector<ChapterItem>& items, int32_t t) {
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].pos <= t) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace zqplayer
