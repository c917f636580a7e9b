#include "upload/server_replies.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "appbase/xml_utils.h"
#include "upload/server_address.h"

namespace upload {
namespace {

std::string Text(const plat::XmlDocument& d, std::string_view path) { return modXml::GetXmlText(d, path, ""); }

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

template <class T>
bool Parse(std::string_view s, T& out) {
  s = Trim(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseMegabytes(std::string_view s, double& out) {
  s = Trim(s);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && out >= 0;
}

}  // namespace

bool IsPasswordRefused(std::string_view e) { return e == "1101" || e == "1102" || e == "1103"; }

bool IsServerEnc(const plat::XmlDocument& doc) { return Text(doc, "sysinfo.enc") == "1"; }

FolderReply FolderReply::Read(const plat::XmlDocument& doc) {
  FolderReply r;
  const pugi::xml_node root = doc.DocumentElement();
  r.errInfo = Text(doc, "errInfo");
  int32_t ver = 0;
  if (Parse(std::string_view(root.attribute("zqpver").value()), ver)) {
    r.supported = ver >= 7;
    r.q7 = ver == 7;
  }
  r.privacy = Text(doc, "sysinfo.privacy") == "1";
  r.urlOverwrite = std::string(Trim(Text(doc, "sysinfo.urloverwrite"))) == "1";
  r.docUrl = Text(doc, "sysinfo.url");
  r.hasItems = static_cast<bool>(root.child("item"));
  return r;
}

VersionReply VersionReply::Read(const plat::XmlDocument& doc) {
  VersionReply r;
  r.errInfo = Text(doc, "errInfo");
  r.showInfo = Text(doc, "showInfo") == "1";
  r.wantSlides = Text(doc, "thumbnail") == "1";
  const std::string size = Text(doc, "slidesize");
  if (!size.empty()) {
    const size_t x = size.find('x');
    int32_t w = 0, h = 0;
    if (x == std::string::npos || !Parse(std::string_view(size).substr(0, x), w) ||
        !Parse(std::string_view(size).substr(x + 1), h) || w <= 0 || h <= 0 || w > 8192 || h > 8192)
      r.malformed = "slidesize=" + size;
    else
      r.slideSize = std::make_pair(w, h);
  }
  r.total = Text(doc, "quota.total");
  r.free = Text(doc, "quota.free");
  r.maxsize = Text(doc, "quota.maxsize");
  if (!r.total.empty() && !r.free.empty() && !r.maxsize.empty()) {
    r.hasQuota = true;
    if (!ParseMegabytes(r.total, r.quotaTotal) || !ParseMegabytes(r.free, r.quotaFree) ||
        !ParseMegabytes(r.maxsize, r.quotaMax))
      r.malformed = "quota total=" + r.total + " free=" + r.free + " maxsize=" + r.maxsize;
  }
  r.overwrite = Text(doc, "overwrite");
  return r;
}

long RequiredMegabytes(int64_t bytes) {
  return RoundUp(static_cast<float>(static_cast<double>(bytes) / 1024 / 1024));
}

std::string QuotaRefusal(const VersionReply& r, long requiredMB) {
  if (!r.hasQuota || !r.malformed.empty()) return {};
  const std::string req = std::to_string(requiredMB);
  if (r.quotaMax < static_cast<double>(requiredMB))
    return "Exceed the maximum upload size!, maxsize=" + r.maxsize + "MB, required=" + req + "MB";
  if (r.quotaFree < static_cast<double>(requiredMB))
    return "No enough space to upload data, total=" + r.total + "MB, free=" + r.free + "MB, required=" + req + "MB";
  return {};
}

TransferReply TransferReply::Read(const plat::XmlDocument& doc) {
  TransferReply r;
  r.errInfo = Text(doc, "errInfo");
  r.contentID = Text(doc, "contentID");
  r.contentIdValid = Parse(std::string_view(r.contentID), r.contentIdValue);
  r.folderID = Text(doc, "folderID");
  r.link = Text(doc, "link");
  return r;
}

bool IsWebLink(std::string_view link) {
  link = Trim(link);
  auto starts = [&](const char* p) { return link.size() > std::strlen(p) && strncasecmp(link.data(), p, std::strlen(p)) == 0; };
  return IsAsciiText(link) && (starts("http://") || starts("https://")) &&
         link.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace upload
