#include "video_site.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "net_exchange.h"
#include "norv_form.h"
#include "norv_trace.h"
#include "plat/base/text.h"
#include "plat/settings/settings_store.h"
#include "uploadctl/norv_iface.h"

namespace uploadctl {
namespace {

using K = ExchangeResult::Kind;

constexpr char kAtomNs[] = "http://www.w3.org/2005/Atom";
constexpr char kMediaNs[] = "http://search.yahoo.com/mrss/";
constexpr char kSiteNs[] = "http://gdata.youtube.com/schemas/2007";

bool IsHttps(const std::string& url) {
  ServerUrl u;
  return SplitServerUrl(url, 259, u) && u.scheme == "https";
}

// Header values must stay one line.
bool OneLine(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

VideoSiteSettings VideoSiteSettings::Read() {
  VideoSiteSettings s;
  s.loginUrl = plat::SettingsStore::Read(kVideoSiteSection, kLoginUrlKey,
                                         "https://www.google.com/youtube/accounts/ClientLogin");
  s.uploadUrl = plat::SettingsStore::Read(kVideoSiteSection, kUploadUrlKey,
                                          "https://uploads.gdata.youtube.com/feeds/api/users/default/uploads");
  s.categoriesUrl = plat::SettingsStore::Read(kVideoSiteSection, kCategoriesUrlKey,
                                              "http://gdata.youtube.com/schemas/2007/categories.cat");
  s.developerKey = plat::SettingsStore::Read(kVideoSiteSection, kDeveloperKeyKey, "");
  return s;
}

std::string UrlEncodeLogin(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || (c != 0 && std::strchr("'()*-._", c))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string XmlEscape(std::string_view text) { return plat::XmlEscape(text); }

int32_t LoginVideoSite(std::string_view user, std::string_view password, VideoSession& session,
                       const std::atomic<int32_t>* stop) {
  const VideoSiteSettings settings = VideoSiteSettings::Read();
  // The password goes only to a verified TLS peer.
  if (!IsHttps(settings.loginUrl)) return kExecNoReply;
  const std::string body = "Email=" + UrlEncodeLogin(user) + "&Passwd=" + UrlEncodeLogin(password) +
                           "&service=youtube&source=" + kSourceName;
  if (body.size() > kLoginBodyMax) return kExecNoReply;

  Exchange x;
  x.url = settings.loginUrl;
  x.http10 = false;
  x.stallTimeoutMs = 60000;
  x.headers = {"Content-Type:application/x-www-form-urlencoded", "Expect:"};
  if (stop) x.abort = [stop] { return stop->load() != 0; };
  x.bodyLength = static_cast<int64_t>(body.size());
  size_t pos = 0;
  x.body = [&](char* buf, size_t max) {
    const size_t n = std::min(max, body.size() - pos);
    std::memcpy(buf, body.data() + pos, n);
    pos += n;
    return n;
  };
  const ExchangeResult r = RunExchange(x);
  if (r.kind != K::Replied) return kExecNoReply;
  if (r.body.find("Error=") != std::string::npos) return kExecRefused;
  std::string line = r.body.substr(0, r.body.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t eq = line.find('=');
  std::string token = eq == std::string::npos ? line : line.substr(eq + 1);
  // The token goes into a header of its own.
  if (!OneLine(token)) return kExecRefused;
  session.token = std::move(token);
  session.uploadUrl = settings.uploadUrl;
  return kExecDone;
}

std::string FetchCategories(int32_t* exec, const std::atomic<int32_t>* stop) {
  const VideoSiteSettings settings = VideoSiteSettings::Read();
  ServerUrl u;
  if (!SplitServerUrl(settings.categoriesUrl, 259, u)) {
    *exec = kExecNoReply;
    return "";
  }
  Exchange x;
  x.url = settings.categoriesUrl;
  x.method = "GET";
  x.http10 = false;
  x.stallTimeoutMs = 60000;
  if (stop) x.abort = [stop] { return stop->load() != 0; };
  const ExchangeResult r = RunExchange(x);
  if (r.kind != K::Replied) {
    *exec = kExecNoReply;
    return "";
  }
  *exec = kExecDone;
  return DecodeReply(r.body);
}

std::string BuildAtomPart(const VideoUpload& u) {
  std::string s = "--Br1vanta\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n";
  s += "<?xml version=\"1.0\"?>\r\n";
  s += std::string("<entry xmlns=\"") + kAtomNs + "\" \txmlns:media=\"" + kMediaNs + "\" \txmlns:yt=\"" + kSiteNs +
       "\">\r\n";
  s += "<media:group>\r\n";
  s += "<media:title type=\"plain\">" + XmlEscape(u.title) + "</media:title>\r\n";
  s += "<media:description type=\"plain\">" + XmlEscape(u.description) + "</media:description>\r\n";
  s += "<media:category scheme=\"" + XmlEscape(u.categoriesUrl) + "\">" + XmlEscape(u.category) +
       "</media:category>\r\n";
  s += "<media:keywords>" + XmlEscape(u.keywords) + "</media:keywords>\r\n";
  if (u.privacy != 0) s += "<yt:private/>\r\n";
  s += "</media:group>\r\n";
  s += "</entry>\r\n\r\n";
  return s;
}

namespace {

std::string RunVideoUploadReply(const VideoUpload& u, ControlShared& s, bool* cancelled) {
  ServerUrl url;
  if (u.session.uploadUrl.empty() || !SplitServerUrl(u.session.uploadUrl, 259, url))
    return ErrorReply(ReplyRoot::PutFile, 2101);
  // The token goes only to a verified TLS peer; header values stay one line.
  if (url.scheme != "https" || !OneLine(u.session.token) || !OneLine(u.developerKey) || !OneLine(u.slug))
    return ErrorReply(ReplyRoot::PutFile, 2102);

  std::FILE* file = std::fopen(u.filePath.c_str(), "rb");
  if (!file) return ErrorReply(ReplyRoot::PutFile, 1002);
  long long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || size > 0xFFFFFFFFll || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return ErrorReply(ReplyRoot::PutFile, 1002);
  }
  const uint64_t fileSize = static_cast<uint64_t>(size);
  const std::string atom = BuildAtomPart(u);
  const std::string head = atom + kVideoPartHeader;
  const std::string closing = kVideoClosing;

  std::vector<char> block(524288);
  size_t blockLen = 0, blockPos = 0;
  uint64_t sentBefore = 0;  // file bytes of the blocks before this one
  uint64_t pos = 0;         // body bytes handed over
  bool readFailed = false;

  Exchange x;
  x.url = url.Url(url.path);
  x.http10 = false;
  x.stallTimeoutMs = 300000;
  x.minBytesPerSecond = 0;
  x.headers = {"Authorization: GoogleLogin auth=" + u.session.token, "X-GData-Key: key=" + u.developerKey,
               "Slug: " + u.slug, std::string("Content-Type: multipart/related; boundary=") + kVideoBoundary,
               "Expect:"};
  x.bodyLength = static_cast<int64_t>(head.size() + fileSize + closing.size());
  // The cancel is heeded only while file data is still to go: once all of
  // it was written the site's reply comes with its event.
  x.abort = [&] { return pos < head.size() + fileSize && s.cancel.load() != 0; };
  x.body = [&](char* buf, size_t max) -> size_t {
    if (pos < head.size()) {
      const size_t n = std::min<size_t>(max, head.size() - pos);
      std::memcpy(buf, head.data() + pos, n);
      pos += n;
      return n;
    }
    if (pos < head.size() + fileSize) {
      if (s.cancel.load()) return plat::net::kBodyAbort;
      if (blockPos == blockLen) {
        sentBefore += blockLen;
        blockLen = static_cast<size_t>(std::min<uint64_t>(block.size(), fileSize - sentBefore));
        blockPos = 0;
        if (std::fread(block.data(), 1, blockLen, file) != blockLen) {
          readFailed = true;
          return plat::net::kBodyAbort;
        }
      }
      const size_t n = std::min({max, size_t{1024}, blockLen - blockPos});
      std::memcpy(buf, block.data() + blockPos, n);
      blockPos += n;
      pos += n;
      s.RaiseProgress(static_cast<int32_t>((sentBefore + blockPos) * 100 / fileSize));
      return n;
    }
    const size_t off = static_cast<size_t>(pos - head.size() - fileSize);
    const size_t n = std::min(max, closing.size() - off);
    std::memcpy(buf, closing.data() + off, n);
    pos += n;
    return n;
  };
  const ExchangeResult r = RunExchange(x);
  std::fclose(file);
  if (r.kind == K::Aborted && !readFailed && s.cancel.load() && pos < head.size() + fileSize) {
    *cancelled = true;
    return "";
  }
  if (fileSize == 0 && r.kind == K::Replied) s.RaiseProgress(100);
  switch (r.kind) {
    case K::OpenFailed:
      return ErrorReply(ReplyRoot::PutFile, 2102);
    case K::Replied:
      if (r.status != 200 && r.status != 201) return ErrorReply(ReplyRoot::PutFile, r.status);
      if (r.body.empty()) return ErrorReply(ReplyRoot::PutFileBare, 2106);
      return DecodeReply(r.body);
    default:
      if (r.written < static_cast<int64_t>(atom.size())) return ErrorReply(ReplyRoot::PutFile, 2103);
      if (r.written < static_cast<int64_t>(head.size())) return ErrorReply(ReplyRoot::PutFile, 2104);
      return ErrorReply(ReplyRoot::PutFile, 2105);
  }
}

}  // namespace

void RunVideoUpload(const VideoUpload& u, const std::shared_ptr<ControlShared>& shared, plat::WindowId hwnd) {
  bool cancelled = false;
  std::string reply;
  try {
    reply = RunVideoUploadReply(u, *shared, &cancelled);
  } catch (...) {
    reply = ErrorReply(ReplyRoot::PutFile, 2105);
  }
  if (cancelled) return;
  shared->SetVideoReply(std::move(reply));
  plat::PostMessage(hwnd, kPutFileFinishedMessage, 0, 0);
}

}  // namespace uploadctl
