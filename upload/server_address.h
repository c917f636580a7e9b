#pragma once
// A content server as the user typed it: a host (with an optional port and
// path) and the scheme, kept so that a server given with "https://" is
// always spoken to over TLS.
#include <string>
#include <string_view>

namespace upload {

struct ServerAddress {
  bool https = false;
  std::string host;  // without scheme, trimmed, no trailing "/"

  static ServerAddress Parse(std::string_view text);
  // "https://host" + path or "http://host" + path.
  std::string Url(std::string_view path) const;
  // What the settings keep: the host, with "https://" in front when given.
  std::string Stored() const;
};

// The form's small text rules of the upload job.
// No character outside 0..126 (an empty text is ASCII).
bool IsAsciiText(std::string_view text);
// "?", "&", "/", "=", "#", "@", "%" as "%XX"; everything else copied.
std::string UrlEncode(std::string_view text);
// Up to the next whole number for x >= 0 with a fraction; else towards zero.
long RoundUp(float x);

}  // namespace upload
