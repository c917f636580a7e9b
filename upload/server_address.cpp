#include "upload/server_address.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace upload {
namespace {

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

ServerAddress ServerAddress::Parse(std::string_view text) {
  ServerAddress a;
  std::string_view t = Trim(text);
  if (StartsNoCase(t, "https://")) {
    a.https = true;
    t.remove_prefix(8);
  } else if (StartsNoCase(t, "http://")) {
    t.remove_prefix(7);
  }
  while (!t.empty() && t.back() == '/') t.remove_suffix(1);
  a.host = std::string(t);
  return a;
}

std::string ServerAddress::Url(std::string_view path) const {
  return std::string(https ? "https://" : "http://") + host + std::string(path);
}

std::string ServerAddress::Stored() const { return https ? "https://" + host : host; }

bool IsAsciiText(std::string_view text) {
  for (unsigned char c : text)
    if (c > 126) return false;
  return true;
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("?&/=#@%", c) && c != '\0') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

long RoundUp(float x) {
  const float whole = std::trunc(x);
  return static_cast<long>(whole) + (x >= 0 && x != whole ? 1 : 0);
}

}  // namespace upload
