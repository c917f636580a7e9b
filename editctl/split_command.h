#pragma once
// The split command file "split.txt": one piece a line, "begin,end,name"
// with begin and end in ms of the source and name the piece's path.
#include <cstdint>
#include <cstdio>
#include <string>

namespace editctl {

struct SplitCommand {
  int32_t begin = 0;
  int32_t end = 0;
  std::string name;
};

// Longest line read at once, line end included; the rest of a longer line
// is read as the next line.
inline constexpr size_t kSplitLineBytes = 4094;
// Longest piece path.
inline constexpr size_t kSplitNameBytes = 259;

// Parses one line.  False when it ends the list: no second comma, a negative
// begin, a begin past the last multiple of 64 ms, a begin not below the end,
// or a name longer than 259 bytes.
bool ParseSplitLine(const std::string& line, SplitCommand& out);

// Reads the next line and parses it; false at the end of the file or of the
// list.
bool ReadSplitCommand(FILE* f, SplitCommand& out);

// Where a line's piece is written: beside the command file, as every host
// puts it (a plain name goes there too).  "" for a name that would put it in
// another folder or through a link out of that one: that piece is not made.
std::string PiecePath(const std::string& commandFolder, const std::string& name);

}  // namespace editctl
