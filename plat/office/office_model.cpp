#include "plat/office/office_model.h"

#include <charconv>

namespace office {

int MajorVersion(const std::string& versionText) {
  const auto dot = versionText.find('.');
  if (dot == std::string::npos) throw Error("the version \"" + versionText + "\" has no \".\"");
  int major = 0;
  const char* first = versionText.data();
  const char* last = first + dot;
  while (first < last && *first == ' ') ++first;
  auto [end, ec] = std::from_chars(first, last, major);
  if (ec != std::errc() || end != last) throw Error("the version \"" + versionText + "\" has no number");
  return major;
}

}  // namespace office
