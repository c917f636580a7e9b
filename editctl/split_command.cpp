#include "editctl/split_command.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "plat/base/paths.h"

namespace editctl {
namespace {

// Leading blanks, a sign, then digits up to the first other character; no
// digits read as 0.  Clamped to 32 bits.
int32_t ParseNumber(const std::string& s, size_t from, size_t to) {
  size_t i = from;
  while (i < to && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < to && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < to && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

bool ParseSplitLine(const std::string& line, SplitCommand& out) {
  const size_t c1 = line.find(',');
  if (c1 == std::string::npos) return false;
  const size_t c2 = line.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  out.begin = ParseNumber(line, 0, c1);
  out.end = ParseNumber(line, c1 + 1, c2);
  size_t stop = line.find_first_of("\r\n", c2 + 1);
  if (stop == std::string::npos) stop = line.size();
  out.name = line.substr(c2 + 1, stop - c2 - 1);
  // The piece begins at the begin rounded up to 64 ms, which must stay a time.
  constexpr int32_t kLastBegin = INT32_MAX / 64 * 64;
  return out.begin >= 0 && out.begin <= kLastBegin && out.begin < out.end && out.name.size() <= kSplitNameBytes;
}

bool ReadSplitCommand(FILE* f, SplitCommand& out) {
  if (!f) return false;
  std::string line;
  int c;
  while (line.size() < kSplitLineBytes && (c = std::fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty() && ParseSplitLine(line, out);
}

std::string PiecePath(const std::string& commandFolder, const std::string& name) {
  const plat::PathParts parts = plat::SplitPath(name);
  if (!parts.folder.empty()) {
    char named[PATH_MAX], own[PATH_MAX];
    if (!::realpath(parts.folder.c_str(), named) || !::realpath(commandFolder.c_str(), own) ||
        std::string(named) != own)
      return "";
  }
  return plat::PathInFolder(commandFolder, parts.name);
}

}  // namespace editctl
