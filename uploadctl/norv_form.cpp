#include "norv_form.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>

#include "plat/base/text.h"
#include "plat/net/http.h"

namespace uploadctl {

bool AppendFieldPart(std::string& out, std::string_view name, std::string_view value) {
  if (name.size() + value.size() + kFieldFixedBytes >= kPartBufferBytes) return false;
  out += "--";
  out += kBoundary;
  out += "\r\nContent-Disposition: form-data;name=\"";
  out += name;
  out += "\"\r\n\r\n";
  out += value;
  out += "\r\n";
  return true;
}

void AppendFilePartHeader(std::string& out) {
  out += "--";
  out += kBoundary;
  out += "\r\nContent-Disposition: multipart/form-data;name=\"norvfile\"; filename=\"norvfile.zip\"\r\n"
         "Content-Transfer-encoding: Binary\r\n\r\n";
}

void AppendClosing(std::string& out, bool afterFile) {
  if (afterFile) out += "\r\n";
  out += "--";
  out += kBoundary;
  out += "--";
}

std::string ErrorReply(ReplyRoot root, long code) {
  const char* name = "putFile";
  switch (root) {
    case ReplyRoot::GetFolder: name = "getFolder"; break;
    case ReplyRoot::GetVersion: name = "getVersion"; break;
    case ReplyRoot::Post: name = "post"; break;
    case ReplyRoot::PutFile: name = "putFile"; break;
    case ReplyRoot::PutFileBare: name = "PutFile"; break;
  }
  const bool attr = root != ReplyRoot::PutFileBare;
  char buf[200];
  std::snprintf(buf, sizeof buf, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><%s%s><errInfo>%ld</errInfo></%s>", name,
                attr ? " ver=\"2.0\"" : "", code, name);
  return buf;
}

std::string DecodeReply(std::string_view bytes) {
  if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xEF)
    bytes.remove_prefix(bytes.size() < 3 ? bytes.size() : 3);
  if (plat::IsValidUtf8(bytes)) return std::string(bytes);
  return plat::Utf16ToUtf8(plat::Utf8ToUtf16(bytes));
}

bool ParseExtraParams(std::string_view text, size_t slotMax, std::vector<Pair>& out) {
  out.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) amp = text.size();
    const std::string_view piece = text.substr(pos, amp - pos);
    pos = amp + 1;
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return false;
    if (out.size() == kMaxExtraPairs) return false;
    const std::string_view name = piece.substr(0, eq), value = piece.substr(eq + 1);
    if (name.size() > slotMax || value.size() > slotMax) return false;
    out.emplace_back(name, value);
  }
  return true;
}

bool ParsePostParams(std::string_view text, size_t slotMax, std::vector<Pair>& out) {
  out.clear();
  if (text.size() > kPostParamBytes) return false;
  std::string expanded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.substr(i + 1, 2) == "3d") {
      expanded += '=';
      i += 2;
    } else if (text[i] == '%' && text.substr(i + 1, 2) == "26") {
      expanded += '&';
      i += 2;
    } else {
      expanded += text[i];
    }
  }
  std::vector<std::string> slots(1);
  for (char c : expanded) {
    if (c == '=' || c == '&') {
      slots.emplace_back();
    } else if (c != ' ') {
      slots.back() += c;
    }
  }
  for (const auto& s : slots)
    if (s.size() > slotMax) return false;
  const size_t pairs = slots.size() / 2;
  if (pairs > kMaxPostPairs) return false;
  for (size_t k = 0; k < pairs; ++k) out.emplace_back(slots[2 * k], slots[2 * k + 1]);
  return true;
}

bool FindUrlTag(std::string_view reply, std::string& tag) {
  const std::string_view head = reply.substr(0, kUrlTagScan);
  size_t lt = 0;
  for (;; ++lt) {
    lt = head.find('<', lt);
    if (lt == std::string_view::npos) return false;
    if (lt + 1 < head.size() && head[lt + 1] == 'u') break;
  }
  const size_t start = lt + 5;
  if (start >= reply.size()) return false;
  size_t end = reply.find("</", start);
  if (end == std::string_view::npos) end = reply.size();
  const std::string_view t = reply.substr(start, end - start);
  if (t.empty() || t.size() > kMaxUrlTag) return false;
  for (unsigned char c : t)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '~') return false;
  tag.assign(t);
  return true;
}

std::string ServerUrl::Url(std::string_view objectPath) const {
  std::string u = scheme + "://" + hostPort;
  if (objectPath.empty() || objectPath[0] != '/') u += '/';
  u += objectPath;
  return u;
}

bool SplitServerUrl(std::string_view url, size_t maxLen, ServerUrl& out) {
  plat::net::UrlParts parts;
  if (!plat::net::SplitUrl(std::string(url), parts)) return false;
  if (parts.scheme != "http" && parts.scheme != "https") return false;
  const size_t hostStart = url.find("://") + 3;
  const size_t slash = url.find('/', hostStart);
  out.scheme = parts.scheme;
  out.hostPort = parts.host + (parts.explicitPort ? ":" + std::to_string(parts.port) : "");
  out.path = slash == std::string_view::npos ? "" : std::string(url.substr(slash));
  if (std::string_view(url.substr(hostStart, slash == std::string_view::npos ? url.size() : slash - hostStart))
          .find_first_of("@?#") != std::string_view::npos)
    return false;  // no user names or queries in place of a host
  for (unsigned char c : out.path)
    if (c <= 0x20 || c == 0x7F) return false;
  return out.hostPort.size() <= maxLen && out.path.size() <= maxLen;
}

std::string MakeSessionId(bool withRandom) {
  const long long now = static_cast<long long>(std::time(nullptr));
  if (!withRandom) return std::to_string(now);
  std::random_device rd;
  std::uniform_int_distribution<int> first(0, 32767), second(0, 9999);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld%04d%05d", now, second(rd), first(rd));
  return buf;
}

}  // namespace uploadctl
