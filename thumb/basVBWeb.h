#pragma once
// Texts for the status codes a page load reports: HTTP status codes, the
// platform's internet error codes and its URL-moniker error codes; and the
// names of the bind-status steps of a transfer (for the trace only).
#include <cstdint>
#include <string>

namespace basVBWeb {

// "Unknown status code" for a code that is not in the table.
std::string GetStatusText(int32_t code);
// 1 to 48: the step's name ("FINDINGRESOURCE" ... "CACHECONTROL"); "" otherwise.
std::string GetBindStatusName(int32_t status);

}  // namespace basVBWeb
