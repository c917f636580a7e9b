#include "thumb/browser_errors.h"

#include <iterator>

namespace thumb {
namespace {

struct ErrorRow {
  std::string_view error;  // without "net::"
  int32_t code;
};

constexpr int32_t Moniker(uint32_t code) { return static_cast<int32_t>(code); }

constexpr ErrorRow kLoadErrors[] = {
    {"ERR_TIMED_OUT", 12002},
    {"ERR_CONNECTION_TIMED_OUT", 12002},
    {"ERR_INVALID_URL", 12005},
    {"ERR_NAME_NOT_RESOLVED", 12007},
    {"ERR_NAME_RESOLUTION_FAILED", 12007},
    {"ERR_ABORTED", 12017},
    {"ERR_CONNECTION_REFUSED", 12029},
    {"ERR_CONNECTION_FAILED", 12029},
    {"ERR_ADDRESS_UNREACHABLE", 12029},
    {"ERR_UNSAFE_PORT", 12029},
    {"ERR_CONNECTION_ABORTED", 12030},
    {"ERR_CONNECTION_RESET", 12031},
    {"ERR_CONNECTION_CLOSED", 12031},
    {"ERR_CERT_DATE_INVALID", 12037},
    {"ERR_CERT_COMMON_NAME_INVALID", 12038},
    {"ERR_SSL_CLIENT_AUTH_CERT_NEEDED", 12044},
    {"ERR_CERT_AUTHORITY_INVALID", 12045},
    {"ERR_CERT_CONTAINS_ERRORS", 12055},
    {"ERR_CERT_NO_REVOCATION_MECHANISM", 12056},
    {"ERR_CERT_UNABLE_TO_CHECK_REVOCATION", 12057},
    {"ERR_EMPTY_RESPONSE", 12152},
    {"ERR_INVALID_RESPONSE", 12152},
    {"ERR_INVALID_HTTP_RESPONSE", 12152},
    {"ERR_TOO_MANY_REDIRECTS", 12156},
    {"ERR_SSL_PROTOCOL_ERROR", 12157},
    {"ERR_SSL_VERSION_OR_CIPHER_MISMATCH", 12157},
    {"ERR_INTERNET_DISCONNECTED", 12163},
    {"ERR_PROXY_CONNECTION_FAILED", 12165},
    {"ERR_CERT_INVALID", 12169},
    {"ERR_CERT_REVOKED", 12170},
    {"ERR_BLOCKED_BY_CLIENT", 12171},
    {"ERR_ACCESS_DENIED", 12171},
    {"ERR_FILE_NOT_FOUND", Moniker(0x800C0006)},
    {"ERR_UNKNOWN_URL_SCHEME", Moniker(0x800C000D)},
    {"ERR_DISALLOWED_URL_SCHEME", Moniker(0x800C000D)},
};

std::string_view Bare(std::string_view e) {
  constexpr std::string_view kPrefix = "net::";
  if (e.substr(0, kPrefix.size()) == kPrefix) e.remove_prefix(kPrefix.size());
  return e;
}

}  // namespace

int32_t StatusCodeOfLoadError(std::string_view errorText) {
  const std::string_view e = Bare(errorText);
  for (const ErrorRow& r : kLoadErrors)
    if (r.error == e) return r.code;
  // The other certificate failures share the general text.
  if (e.substr(0, 9) == "ERR_CERT_") return 12055;
  if (e.substr(0, 8) == "ERR_SSL_") return 12157;
  return 0;
}

bool IsSecurityProblem(std::string_view errorText) {
  const std::string_view e = Bare(errorText);
  return e.substr(0, 9) == "ERR_CERT_" || e.substr(0, 8) == "ERR_SSL_";
}

}  // namespace thumb
