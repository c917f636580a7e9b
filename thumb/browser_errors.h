#pragma once
// The browser's load errors ("net::ERR_...") as the status codes whose texts
// the tool reports, and which of them are security problems of a secure
// connection.
#include <cstdint>
#include <string_view>

namespace thumb {

// 0 for an error without a counterpart ("Unknown status code").
int32_t StatusCodeOfLoadError(std::string_view errorText);
// Certificate and secure-connection failures: never proceeded past.
bool IsSecurityProblem(std::string_view errorText);

}  // namespace thumb
