#pragma once
// Shortening a path text to a pixel width by dropping its middle folders.
#include <functional>
#include <string>

namespace editor {

// When src is wider than maxLen and holds at least two separators, its
// second part becomes "..." and the following middle parts are dropped one
// by one until it fits; the first and last parts are always kept.  The last
// text built is returned even when it is still too wide.
std::string ContractPath(const std::string& src, int maxLen, const std::function<int(const std::string&)>& width);

}  // namespace editor
