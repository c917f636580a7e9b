#include "export/swf_package.h"

#include "appbase/common_text.h"

namespace zqexport {

CIndex NumberedPieces(const std::vector<CIndexItem>& projectItems) {
  CIndex pieces;
  int i = 0, j = 0;
  for (const CIndexItem& it : projectItems) {
    if (!it.Url.empty()) continue;
    std::string title;
    if (it.title.rfind("...", 0) == 0) {
      ++j;
      title = "    " + std::to_string(i) + "." + std::to_string(j) + " " + it.title.substr(3);
    } else {
      ++i;
      j = 0;
      title = std::to_string(i) + ". " + it.title;
    }
    pieces.Add(title, it.pos, it.RecDate, "", "", "", false);
  }
  return pieces;
}

Size FitSwfSize(Size p) {
  if (p.width <= 1024) return p;
  int32_t h = static_cast<int32_t>(RoundHalfEven(static_cast<double>(p.height) * 1024 / p.width));
  h -= h % 4;
  return {1024, h};
}

std::optional<int> BackgroundVolume(const std::string& soundVolume) {
  static const int kTable[] = {-3500, -2500, -2000, -1500, -1200, -1000, -800, -600, -400, -200, 0};
  const auto v = ParseNumber(soundVolume);
  if (!v || *v < 0 || *v > 10 || *v != static_cast<int>(*v)) return std::nullopt;
  return kTable[static_cast<int>(*v)];
}

std::string FindPhotoBackground(const std::string& text, const std::string& id) {
  const size_t at = text.find("id=" + id + " ");
  if (at == std::string::npos) return "";
  const std::string open = "url(icons/";
  const size_t url = text.find(open, at);
  if (url == std::string::npos) return "";
  const size_t start = url + open.size();
  const size_t close = text.find(')', start);
  if (close == std::string::npos) return "";
  return text.substr(start, close - start);
}

std::string InsertBackgroundSound(const std::string& page, const std::string& soundFile, int volume) {
  std::string name;
  for (const char c : soundFile) {
    switch (c) {
      case '&': name += "&amp;"; break;
      case '\'': name += "&#39;"; break;
      case '"': name += "&quot;"; break;
      case '<': name += "&lt;"; break;
      case '>': name += "&gt;"; break;
      default: name += c;
    }
  }
  std::string out = page;
  modGlobal::ReplaceAll(out, "<title>",
                        "<bgsound id=bgs src='" + name + "' volume='" + std::to_string(volume) + "' loop=-1><title>");
  return out;
}

}  // namespace zqexport
