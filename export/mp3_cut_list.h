#pragma once
// The MP3 dialog's rules apart from the form: its output folder, the split
// command file over the index items and the MP3 file of each piece.
#include <cstdint>
#include <string>
#include <vector>

#include "appbase/project_index.h"

namespace zqexport {

struct Mp3Piece {
  int32_t begin = 0, end = 0;
  std::string piece;  // the split's output: <folder>/media<i>.qvm
  std::string mp3;    // <folder>/<i>_<title>.mp3
};

// mediaFile + ".mp3", or + ".mp3(n)" with the smallest n >= 1 that is free.
std::string ChooseMp3Folder(const std::string& mediaFile);

// The recording's own items (no Url), in order.  A project without one
// gives one item of the whole recording titled with the project's title.
CIndex Mp3Items(const std::vector<CIndexItem>& projectItems, const std::string& projectTitle);

// One piece per item: from its position to the next item's, the last to the
// media's length.
std::vector<Mp3Piece> Mp3Pieces(const CIndex& items, int32_t mediaLength, const std::string& folder);

// <folder>/<n>_<title>.mp3; <folder>/<n>_index_<n>.mp3 when the title holds
// a character no file name may hold or the path would pass 250 characters.
std::string Mp3FileName(const std::string& folder, int n, const std::string& title);

// "begin,end,piece" lines of split.txt.
std::string SplitCommandText(const std::vector<Mp3Piece>& pieces);

}  // namespace zqexport
