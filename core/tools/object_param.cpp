// Parameter edit of the <OBJECT element of the page that embeds the player.
#include <cctype>
#include <string>

#include "core/tools/media_tools.h"

namespace zq {

int32_t SetObjectParam(std::string& text, const char* name, const char* value) {
  if (!name || !*name || !value || text.empty()) return -1;
  const size_t object = text.find("<OBJECT");
  if (object == std::string::npos) return 0;
  const size_t startEnd = text.find('>', object);
  if (startEnd == std::string::npos) return 0;
  const size_t objectEnd = text.find("/OBJECT", startEnd);
  const size_t scanEnd = objectEnd == std::string::npos ? text.size() : objectEnd;

  // Drop an existing tag that names the parameter.
  const size_t hit = text.find(name, startEnd + 1);
  if (hit != std::string::npos && hit < scanEnd) {
    const size_t open = text.rfind('<', hit);
    const size_t close = text.find('>', hit);
    if (open != std::string::npos && open > startEnd && close != std::string::npos && close < scanEnd)
      text.erase(open, close - open + 1);
  }

  std::string before = text.substr(0, startEnd + 1);
  std::string rest = text.substr(startEnd + 1);
  size_t blanks = 0;
  while (blanks < rest.size() && std::isspace(static_cast<unsigned char>(rest[blanks]))) ++blanks;
  text = before + " <param name='" + name + "' value='" + value + "'> " + rest.substr(blanks);
  return 1;
}

}  // namespace zq
