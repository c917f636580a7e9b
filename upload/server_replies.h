#pragma once
// What the upload dialog reads of the content server's XML replies.  Values
// the server may send malformed (picture size, quota, content id) are
// checked here, so that a bad reply ends the job instead of being guessed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plat/xml/xml_document.h"

namespace upload {

// "1101" to "1103": the server refused the password as sent.
bool IsPasswordRefused(std::string_view errInfo);
// The reply's sysinfo/enc is "1": the server wants the digest.
bool IsServerEnc(const plat::XmlDocument& doc);

struct FolderReply {
  std::string errInfo;
  bool supported = false;  // "zqpver" numeric and at least 7
  bool q7 = false;         // "zqpver" exactly 7
  bool privacy = false;
  bool urlOverwrite = false;
  std::string docUrl;
  bool hasItems = false;
  static FolderReply Read(const plat::XmlDocument& doc);
};

struct VersionReply {
  std::string errInfo;
  bool showInfo = false;
  bool wantSlides = false;
  std::optional<std::pair<int32_t, int32_t>> slideSize;
  bool hasQuota = false;
  double quotaTotal = 0, quotaFree = 0, quotaMax = 0;
  std::string total, free, maxsize;  // as sent, for the messages
  std::string overwrite;
  // Why the reply cannot be used ("" when it can): a malformed slidesize or
  // quota value.
  std::string malformed;
  static VersionReply Read(const plat::XmlDocument& doc);
};

// A megabytes figure for the quota check: the upload's size rounded up.
long RequiredMegabytes(int64_t bytes);
// The quota message, "" when the upload fits.
std::string QuotaRefusal(const VersionReply& r, long requiredMB);

struct TransferReply {
  std::string errInfo;
  std::string contentID;  // as sent
  bool contentIdValid = false;  // a whole number
  int64_t contentIdValue = 0;
  std::string folderID;
  std::string link;
  static TransferReply Read(const plat::XmlDocument& doc);
};

// A link shown and opened only when it is an http or https address.
bool IsWebLink(std::string_view link);

}  // namespace upload
