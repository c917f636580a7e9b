#include "appbase/contract_str.h"

#include <vector>

namespace editor {

std::string ContractPath(const std::string& src, int maxLen, const std::function<int(const std::string&)>& width) {
  if (width(src) <= maxLen) return src;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= src.size(); ++i) {
    if (i == src.size() || src[i] == '/' || src[i] == '\\') {
      parts.push_back(src.substr(start, i - start));
      start = i + 1;
    }
  }
  const size_t u = parts.size() - 1;
  if (u <= 1) return src;
  std::string text = src;
  for (size_t i = 1; i <= u - 1; ++i) {
    parts[i] = i == 1 ? "..." : "";
    text = parts[0];
    for (size_t j = 1; j <= u; ++j)
      if (!parts[j].empty()) text += "/" + parts[j];
    if (width(text) <= maxLen) break;
  }
  return text;
}

}  // namespace editor
