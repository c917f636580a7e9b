#include "video_site.h"

#include <algorithm>

namespace norvsite {
namespace {

constexpr char kAtomHead[] = "--Br1vanta\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n";
constexpr char kVideoHead[] = "--Br1vanta\r\nContent-Type: video/wmv\r\nContent-Transfer-Encoding: binary\r\n\r\n";
constexpr char kClosing[] = "\r\n--Br1vanta--";
constexpr char kToken[] = "TOKEN-7f3a";

// The value of one field of an x-www-form-urlencoded body, decoded.
std::string FormValue(const std::string& body, const std::string& name) {
  size_t at = 0;
  while (at <= body.size()) {
    const size_t end = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, end - at);
    if (pair.rfind(name + "=", 0) == 0) {
      std::string out;
      const std::string v = pair.substr(name.size() + 1);
      for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size()) {
          out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += v[i] == '+' ? ' ' : v[i];
        }
      }
      return out;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

bool VideoSite::Start(const std::string& cert, const std::string& key) {
  return server.Start([this](const norvtest::RawRequest& r) { return Handle(r); }, cert, key);
}

void VideoSite::SetAccount(std::string user, std::string password) {
  std::lock_guard<std::mutex> l(mu_);
  user_ = std::move(user);
  password_ = std::move(password);
}

void VideoSite::SetCategories(std::vector<std::pair<std::string, bool>> terms) {
  std::lock_guard<std::mutex> l(mu_);
  terms_ = std::move(terms);
}

void VideoSite::HoldUploads() {
  server.HoldBodies([](const norvtest::RawRequest& r) { return r.target == kUploadPath; });
}

std::vector<VideoReceived> VideoSite::Uploads() const {
  std::lock_guard<std::mutex> l(mu_);
  return uploads_;
}
int VideoSite::Logins() const {
  std::lock_guard<std::mutex> l(mu_);
  return logins_;
}
bool VideoSite::SawPasswordOutsideLogin() const {
  std::lock_guard<std::mutex> l(mu_);
  return passwordElsewhere_;
}

std::string VideoSite::CategoriesXml() const {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><app:categories xmlns:app=\"http://www.w3.org/2007/app\" "
      "xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:yt=\"http://gdata.youtube.com/schemas/2007\" fixed=\"yes\">";
  for (const auto& [term, assignable] : terms_) {
    x += "<atom:category term=\"" + term + "\" label=\"" + term + "\">";
    if (assignable) x += "<yt:assignable/>";
    x += "</atom:category>";
  }
  return x + "</app:categories>";
}

std::string VideoSite::Handle(const norvtest::RawRequest& r) {
  std::lock_guard<std::mutex> l(mu_);
  if (r.target != kLoginPath && !password_.empty() &&
      (r.head.find(password_) != std::string::npos || r.body.find(password_) != std::string::npos))
    passwordElsewhere_ = true;
  if (r.target == kLoginPath && r.method == "POST") {
    ++logins_;
    if (FormValue(r.body, "Email") != user_ || FormValue(r.body, "Passwd") != password_)
      return norvtest::TestServer::Reply(200, "Error=BadAuthentication\n");
    return norvtest::TestServer::Reply(200, std::string("Auth=") + kToken + "\nLSID=y\n");
  }
  if (r.target == kCategoriesPath && r.method == "GET") return norvtest::TestServer::Reply(200, CategoriesXml());
  if (r.target == kUploadPath && r.method == "POST") {
    if (r.Header("Authorization") != std::string("GoogleLogin auth=") + kToken)
      return norvtest::TestServer::Reply(401, "<errors><error><code>NoToken</code></error></errors>");
    const std::string& b = r.body;
    const size_t vh = b.find(kVideoHead);
    const size_t close = b.rfind(kClosing);
    if (b.rfind(kAtomHead, 0) != 0 || vh == std::string::npos || close == std::string::npos || close < vh ||
        close + sizeof kClosing - 1 != b.size())
      return norvtest::TestServer::Reply(400, "<errors><error><code>BadBody</code></error></errors>");
    VideoReceived v;
    v.atom = b.substr(sizeof kAtomHead - 1, vh - (sizeof kAtomHead - 1));
    v.video = b.substr(vh + sizeof kVideoHead - 1, close - vh - (sizeof kVideoHead - 1));
    v.authorization = r.Header("Authorization");
    v.developerKey = r.Header("X-GData-Key");
    v.slug = r.Header("Slug");
    uploads_.push_back(std::move(v));
    const std::string id = "vid" + std::to_string(uploads_.size());
    return norvtest::TestServer::Reply(
        201, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><entry xmlns=\"http://www.w3.org/2005/Atom\" "
             "xmlns:media=\"http://search.yahoo.com/mrss/\"><id>" + id +
                 "</id><media:group><media:player url=\"" + server.Url("/watch?v=" + id, true) +
                 "\"/></media:group></entry>");
  }
  return norvtest::TestServer::Reply(404, "");
}

}  // namespace norvsite
