#pragma once
// Which pages the tool renders and what they may load: web pages over http
// and https, and local pages, which may read files only from their own
// folder, so that a project's page cannot put other files of the machine
// into a thumbnail that is uploaded.
#include <string>
#include <string_view>

namespace thumb {

struct PageAddress {
  bool local = false;
  std::string url;     // what the browser is sent to
  std::string folder;  // local pages: the folder their files must lie in
};

// The page from the command line: an http or https address, a file URL or a
// path (relative ones against the current folder).  A local page must name
// an existing file through no ".." and no link that leads out of its folder.
// False with *error set for anything else.
bool ResolvePage(std::string_view text, PageAddress& out, std::string* error);

// Whether the page may load this request's URL: http and https always,
// file URLs of a local page only inside its folder, nothing else.
bool AllowsRequest(const PageAddress& page, std::string_view requestUrl);

// "%XX" escapes undone; nothing when one is malformed or decodes to NUL.
bool PercentDecode(std::string_view in, std::string& out);
// A local path as a file URL (reserved and non-ASCII bytes escaped).
std::string FileUrl(std::string_view path);

}  // namespace thumb
