#include "thumb/basVBWeb.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace basVBWeb {
namespace {

struct StatusRow {
  int32_t code;
  const char* text;
};

constexpr int32_t Moniker(uint32_t code) { return static_cast<int32_t>(code); }

constexpr const char* kCertErrors = "The SSL certificate contains errors.";

// Sorted by code (the moniker codes are negative as 32-bit values).
constexpr StatusRow kStatusTexts[] = {
    {Moniker(0x800C0002), "The URL could not be parsed."},
    {Moniker(0x800C0003), "No Internet session was established."},
    {Moniker(0x800C0004), "The attempt to connect to the Internet has failed."},
    {Moniker(0x800C0005), "The server or proxy was not found."},
    {Moniker(0x800C0006), "The object was not found."},
    {Moniker(0x800C0007), "The requested data is not available."},
    {Moniker(0x800C0008), "The download has failed (the connection was interrupted)."},
    {Moniker(0x800C0009), "Authentication is needed to access the object."},
    {Moniker(0x800C000A), "The object is not in one of the acceptable MIME types."},
    {Moniker(0x800C000B), "The Internet connection has timed out."},
    {Moniker(0x800C000C), "The request was invalid."},
    {Moniker(0x800C000D), "The protocol is not known and no pluggable protocols have been entered that match."},
    {Moniker(0x800C000E), "A security problem was encountered."},
    {Moniker(0x800C000F), "The object could not be loaded."},
    {Moniker(0x800C0010), "An instance of the object could not be created."},
    {Moniker(0x800C0014), "A redirection failed."},
    {Moniker(0x800C0015), "The request is being redirected to a directory."},
    {Moniker(0x800C0016), "The requested resource could not be locked."},
    {Moniker(0x800C0017), "The binding must be extended (reissue the request)."},
    {Moniker(0x800C0018), "The binding was terminated."},
    {Moniker(0x800C0100), "The component download was declined by the user."},
    {Moniker(0x800C0200), "The result was dispatched."},
    {Moniker(0x800C0300), "A protected system file cannot be replaced."},
    {100, "The request can be continued."},
    {101, "The server has switched protocols in an upgrade header."},
    {200, "The request completed successfully."},
    {201, "The request has been fulfilled and resulted in the creation of a new resource."},
    {202, "The request has been accepted for processing, but the processing has not been completed."},
    {203, "The returned meta information in the entity-header is not the definitive set available from the origin server."},
    {204, "The server has fulfilled the request, but there is no new information to send back."},
    {205, "The request has been completed, and the client program should reset the document view that caused the request to be sent."},
    {206, "The server has fulfilled the partial GET request for the resource."},
    {300, "The server couldn't decide what to return."},
    {301, "The requested resource has been assigned to a new permanent URI (Uniform Resource Identifier), and any future references to this resource should be done using one of the returned URIs."},
    {302, "The requested resource resides temporarily under a different URI (Uniform Resource Identifier)."},
    {303, "The response to the request can be found under a different URI (Uniform Resource Identifier) and should be retrieved using a GET method on that resource."},
    {304, "The requested resource has not been modified."},
    {305, "The requested resource must be accessed through the proxy given by the location field."},
    {307, "The redirected request keeps the same verb. HTTP/1.1 behavior."},
    {400, "Invalid syntax"},
    {401, "Access denied."},
    {402, "Payment required."},
    {403, "Request forbidden."},
    {404, "Object not found."},
    {405, "Method is not allowed."},
    {406, "No response acceptable to client found."},
    {407, "Proxy authentication required."},
    {408, "Server timed out waiting for request."},
    {409, "User should resubmit with more info."},
    {410, "Resource is no longer available."},
    {411, "Server refused to accept request without a length."},
    {412, "Precondition given in request failed."},
    {413, "Request entity was too large."},
    {414, "Request Uniform Resource Identifier (URI) too long."},
    {415, "Unsupported media type."},
    {449, "Retry after doing the appropriate action."},
    {500, "Internal server error."},
    {501, "Server does not support the functionality required to fulfill the request."},
    {502, "Error response received from gateway."},
    {503, "Temporarily overloaded."},
    {504, "Timed out waiting for gateway."},
    {505, "HTTP version not supported."},
    {12001, "No more handles could be generated at this time."},
    {12002, "The request has timed out."},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12007, "The server name could not be resolved."},
    {12008, "The requested protocol could not be located."},
    {12009, "A request named an invalid option value."},
    {12010, "The length of an option supplied is incorrect for the type of option given."},
    {12011, "The request option cannot be set, only queried."},
    {12012, "The Internet support is being shut down or unloaded."},
    {12013, "The request to connect and log on to a server could not be completed because the supplied user name is incorrect."},
    {12014, "The request to connect and log on to a server could not be completed because the supplied password is incorrect."},
    {12015, "The request to connect to and log on to a server failed."},
    {12016, "The requested operation is invalid."},
    {12017, "The operation was canceled."},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12019, "The requested operation cannot be carried out because the handle supplied is not in the correct state."},
    {12020, "The request cannot be made via a proxy."},
    {12021, "A required registry value could not be located."},
    {12022, "A required registry value was located but is an incorrect type or has an invalid value."},
    {12023, "Direct network access cannot be made at this time."},
    {12024, "An asynchronous request could not be made because a zero context value was supplied."},
    {12025, "An asynchronous request could not be made because a callback function has not been set."},
    {12026, "The required operation could not be completed because one or more requests are pending."},
    {12027, "The format of the request is invalid."},
    {12028, "The requested item could not be located."},
    {12029, "The attempt to connect to the server failed."},
    {12030, "The connection with the server has been terminated."},
    {12031, "The connection with the server has been reset."},
    {12032, "The function needs to redo the request."},
    {12033, "The request to the proxy was invalid."},
    {12034, "A user interface or other blocking operation has been requested."},
    {12036, "The request failed because the handle already exists."},
    {12037, "SSL certificate date that was received from the server is bad. The certificate is expired."},
    {12038, "SSL certificate common name (host name field) is incorrect: it does not match the name of the server."},
    {12039, "The application is moving from a non-SSL to an SSL connection because of a redirect."},
    {12040, "The application is moving from an SSL to an non-SSL connection because of a redirect."},
    {12041, "The content is not entirely secure. Some of the content being viewed may have come from unsecured servers."},
    {12042, "The application is posting and attempting to change multiple lines of text on a server that is not secure."},
    {12043, "The application is posting data to a server that is not secure."},
    {12044, "The server is requesting client authentication."},
    {12045, "The function is unfamiliar with the Certificate Authority that generated the server's certificate."},
    {12046, "Client authorization is not set up on this computer."},
    {12047, "The application could not start an asynchronous thread."},
    {12048, "The function could not handle the redirection, because the scheme changed."},
    {12049, "Another thread has a password dialog box in progress."},
    {12050, "The dialog box should be retried."},
    {12052, "The data being submitted to an SSL connection is being redirected to a non-SSL connection."},
    {12053, "The request requires a CD-ROM to be inserted in the CD-ROM drive to locate the resource requested."},
    {12054, "The requested resource requires Fortezza authentication."},
    {12055, kCertErrors},
    {12056, kCertErrors},
    {12057, kCertErrors},
    {12110, "The requested operation cannot be made on the FTP session handle because an operation is already in progress."},
    {12111, "The FTP operation was not completed because the session was aborted."},
    {12112, "Passive mode is not available on the server."},
    {12130, "An error was detected while parsing data returned from the Gopher server."},
    {12131, "The request must be made for a file locator."},
    {12132, "An error was detected while receiving data from the Gopher server."},
    {12133, "The end of the data has been reached."},
    {12134, "The supplied locator is not valid."},
    {12135, "The type of the locator is not correct for this operation."},
    {12136, "The requested operation can be made only against a Gopher+ server, or with a locator that asks for Gopher+ operations."},
    {12137, "The requested attribute could not be located."},
    {12138, "The locator type is unknown."},
    {12150, "The requested header could not be located."},
    {12151, "The server did not return any headers."},
    {12152, "The server response could not be parsed."},
    {12153, "The supplied header is invalid."},
    {12154, "The request made to query HTTP information is invalid."},
    {12155, "The header could not be added because it already exists."},
    {12156, "The redirection failed because either the scheme changed or all attempts made to redirect failed."},
    {12157, "The application experienced an internal error loading the SSL libraries."},
    {12158, "The function was unable to cache the file."},
    {12159, "The required protocol stack is not loaded and the application cannot start the connection."},
    {12160, "The HTTP request was not redirected."},
    {12161, "The HTTP cookie requires confirmation."},
    {12162, "The HTTP cookie was declined by the server."},
    {12163, "The Internet connection has been lost."},
    {12164, "The Web site or server indicated is unreachable."},
    {12165, "The designated proxy server cannot be reached."},
    {12166, "There was an error in the automatic proxy configuration script."},
    {12167, "The automatic proxy configuration script could not be downloaded."},
    {12168, "The redirection requires user confirmation."},
    {12169, "SSL certificate is invalid."},
    {12170, "SSL certificate was revoked."},
    {12171, "The function failed due to a security check."},
    {12172, "Initialization of the Internet support has not occurred."},
    {12173, "The request needs a single sign-on authentication."},
    {12174, "The logon failed; the server's answer holds more about it."},
};

constexpr bool SortedByCode() {
  for (size_t i = 1; i < std::size(kStatusTexts); ++i)
    if (kStatusTexts[i - 1].code >= kStatusTexts[i].code) return false;
  return true;
}
static_assert(SortedByCode(), "the status table is looked up by binary search");

// The platform's bind-status steps 1 to 48, without their common prefix.
constexpr std::array<const char*, 48> kBindStatusNames = {
    "FINDINGRESOURCE", "CONNECTING", "REDIRECTING", "BEGINDOWNLOADDATA", "DOWNLOADINGDATA",
    "ENDDOWNLOADDATA", "BEGINDOWNLOADCOMPONENTS", "INSTALLINGCOMPONENTS", "ENDDOWNLOADCOMPONENTS",
    "USINGCACHEDCOPY", "SENDINGREQUEST", "CLASSIDAVAILABLE", "MIMETYPEAVAILABLE",
    "CACHEFILENAMEAVAILABLE", "BEGINSYNCOPERATION", "ENDSYNCOPERATION", "BEGINUPLOADDATA",
    "UPLOADINGDATA", "ENDUPLOADDATA", "PROTOCOLCLASSID", "ENCODING", "VERIFIEDMIMETYPEAVAILABLE",
    "CLASSINSTALLLOCATION", "DECODING", "LOADINGMIMEHANDLER", "CONTENTDISPOSITIONATTACH",
    "FILTERREPORTMIMETYPE", "CLSIDCANINSTANTIATE", "IUNKNOWNAVAILABLE", "DIRECTBIND", "RAWMIMETYPE",
    "PROXYDETECTING", "ACCEPTRANGES", "COOKIE_SENT", "COMPACT_POLICY_RECEIVED", "COOKIE_SUPPRESSED",
    "COOKIE_STATE_UNKNOWN", "COOKIE_STATE_ACCEPT", "COOKIE_STATE_REJECT", "COOKIE_STATE_PROMPT",
    "COOKIE_STATE_LEASH", "COOKIE_STATE_DOWNGRADE", "POLICY_HREF", "P3P_HEADER",
    "SESSION_COOKIE_RECEIVED", "PERSISTENT_COOKIE_RECEIVED", "SESSION_COOKIES_ALLOWED", "CACHECONTROL",
};

}  // namespace

std::string GetStatusText(int32_t code) {
  const auto* end = std::end(kStatusTexts);
  const auto* it = std::lower_bound(std::begin(kStatusTexts), end, code,
                                    [](const StatusRow& r, int32_t c) { return r.code < c; });
  if (it == end || it->code != code) return "Unknown status code";
  return it->text;
}

std::string GetBindStatusName(int32_t status) {
  if (status < 1 || status > static_cast<int32_t>(kBindStatusNames.size())) return "";
  return kBindStatusNames[status - 1];
}

}  // namespace basVBWeb
