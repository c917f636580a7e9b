#include "export/mp3_cut_list.h"

#include <cmath>

#include "plat/base/paths.h"

namespace zqexport {

std::string ChooseMp3Folder(const std::string& mediaFile) {
  std::string folder = mediaFile + ".mp3";
  for (int n = 1; plat::IsFolder(folder) || plat::IsFile(folder); ++n)
    folder = mediaFile + ".mp3(" + std::to_string(n) + ")";
  return folder;
}

CIndex Mp3Items(const std::vector<CIndexItem>& projectItems, const std::string& projectTitle) {
  CIndex items;
  for (const CIndexItem& it : projectItems)
    if (it.Url.empty()) items.Add(it.title, it.pos, it.RecDate, "", "", "", false);
  if (items.Count() == 0) items.Add(projectTitle, "0", "", "", "", "", false);
  return items;
}

std::vector<Mp3Piece> Mp3Pieces(const CIndex& items, int32_t mediaLength, const std::string& folder) {
  auto position = [](const CIndexItem& it) {
    const auto v = ParseNumber(it.pos);
    return v && *v > 0 ? static_cast<int32_t>(std::lround(*v)) : 0;
  };
  std::vector<Mp3Piece> pieces;
  for (int i = 0; i < items.Count(); ++i) {
    Mp3Piece p;
    p.begin = position(items.Item[i]);
    p.end = i + 1 < items.Count() ? position(items.Item[i + 1]) : mediaLength;
    p.piece = plat::PathJoin(folder, "media" + std::to_string(i + 1) + ".qvm");
    p.mp3 = Mp3FileName(folder, i + 1, items.Item[i].title);
    pieces.push_back(std::move(p));
  }
  return pieces;
}

std::string Mp3FileName(const std::string& folder, int n, const std::string& title) {
  const std::string number = std::to_string(n);
  const std::string path = plat::PathJoin(folder, number + "_" + title + ".mp3");
  // Characters of neither system's file names, and control characters.
  bool plain = !title.empty() && title != "." && title != "..";
  for (const char c : title)
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
      plain = false;
  if (plain && path.size() <= 250) return path;
  return plat::PathJoin(folder, number + "_index_" + number + ".mp3");
}

std::string SplitCommandText(const std::vector<Mp3Piece>& pieces) {
  std::string text;
  for (const Mp3Piece& p : pieces)
    text += std::to_string(p.begin) + "," + std::to_string(p.end) + "," + p.piece + "\r\n";
  return text;
}

}  // namespace zqexport
