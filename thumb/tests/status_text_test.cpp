#include <gtest/gtest.h>

#include "thumb/basVBWeb.h"
#include "thumb/browser_errors.h"

namespace {

using basVBWeb::GetBindStatusName;
using basVBWeb::GetStatusText;

constexpr int32_t Moniker(uint32_t c) { return static_cast<int32_t>(c); }

TEST(ThumbStatusText, TheTextsTheMessagesShow) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {
      {404, "Object not found."},
      {400, "Invalid syntax"},
      {500, "Internal server error."},
      {505, "HTTP version not supported."},
      {449, "Retry after doing the appropriate action."},
      {12037, "SSL certificate date that was received from the server is bad. The certificate is expired."},
      {12045, "The function is unfamiliar with the Certificate Authority that generated the server's certificate."},
      {12055, "The SSL certificate contains errors."},
      {12056, "The SSL certificate contains errors."},
      {12057, "The SSL certificate contains errors."},
      {12169, "SSL certificate is invalid."},
      {12171, "The function failed due to a security check."},
      {0, "Unknown status code"},
      {-1, "Unknown status code"},
      {12006, "Unknown status code"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetStatusText(c.code), c.text) << c.code;
}

// Exactly the listed codes have a text of their own, each a short sentence.
TEST(ThumbStatusText, KnownCodesAreExactlyTheListedRanges) {
  struct Range {
    int64_t from, to;
  };
  const Range listed[] = {
      {100, 101},     {200, 206},     {300, 305},     {307, 307},     {400, 415},     {449, 449},
      {500, 505},     {12001, 12005}, {12007, 12034}, {12036, 12050}, {12052, 12057}, {12110, 12112},
      {12130, 12138}, {12150, 12174}, {0x800C0002, 0x800C0010},       {0x800C0014, 0x800C0018},
      {0x800C0100, 0x800C0100},       {0x800C0200, 0x800C0200},       {0x800C0300, 0x800C0300},
  };
  auto isListed = [&](int64_t c) {
    for (const Range& r : listed)
      if (c >= r.from && c <= r.to) return true;
    return false;
  };
  int known = 0;
  auto check = [&](int64_t code) {
    const std::string text = GetStatusText(Moniker(static_cast<uint32_t>(code)));
    const bool has = text != "Unknown status code";
    EXPECT_EQ(has, isListed(code)) << std::hex << code << ": " << text;
    if (has) {
      ++known;
      EXPECT_FALSE(text.empty());
      EXPECT_LT(text.size(), 200u) << code;
    }
  };
  for (int64_t c = 0; c < 13000; ++c) check(c);
  for (int64_t c = 0x800C0000; c < 0x800C0400; ++c) check(c);
  EXPECT_EQ(known, 153);
}

TEST(ThumbStatusText, BindStatusNames) {
  struct Case {
    int32_t status;
    const char* name;
  } cases[] = {
      {1, "FINDINGRESOURCE"}, {2, "CONNECTING"},       {3, "REDIRECTING"}, {13, "MIMETYPEAVAILABLE"},
      {34, "COOKIE_SENT"},    {48, "CACHECONTROL"},    {0, ""},            {49, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetBindStatusName(c.status), c.name) << c.status;
  for (int32_t s = 1; s <= 48; ++s) EXPECT_FALSE(GetBindStatusName(s).empty()) << s;
}

TEST(ThumbStatusText, BrowserLoadErrorsAsStatusCodes) {
  struct Case {
    const char* error;
    int32_t code;
    bool security;
  } cases[] = {
      {"net::ERR_CONNECTION_REFUSED", 12029, false},
      {"net::ERR_NAME_NOT_RESOLVED", 12007, false},
      {"net::ERR_TIMED_OUT", 12002, false},
      {"net::ERR_CERT_AUTHORITY_INVALID", 12045, true},
      {"net::ERR_CERT_DATE_INVALID", 12037, true},
      {"net::ERR_CERT_COMMON_NAME_INVALID", 12038, true},
      {"net::ERR_CERT_WEAK_KEY", 12055, true},
      {"net::ERR_SSL_PROTOCOL_ERROR", 12157, true},
      {"net::ERR_FILE_NOT_FOUND", Moniker(0x800C0006), false},
      {"net::ERR_SOMETHING_NEW", 0, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumb::StatusCodeOfLoadError(c.error), c.code) << c.error;
    EXPECT_EQ(thumb::IsSecurityProblem(c.error), c.security) << c.error;
    // Every mapped code has a text of its own.
    if (c.code != 0) {
      EXPECT_NE(GetStatusText(c.code), "Unknown status code") << c.error;
    }
  }
}

}  // namespace
