#include "content_site.h"

#include <openssl/evp.h>

#include <algorithm>

namespace norvsite {
namespace {

constexpr char kBoundary[] = "Et0edqqs7_Qs79=$";

std::string Md5Lower(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) out += {hex[md[i] >> 4], hex[md[i] & 15]};
  return out;
}

std::string Xml(const std::string& root, const std::string& inner, const std::string& attrs = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + attrs + ">" + inner + "</" + root + ">";
}

}  // namespace

bool ContentSite::Start(const std::string& cert, const std::string& key) {
  return server.Start([this](const norvtest::RawRequest& r) { return Handle(r); }, cert, key);
}

std::string ContentSite::Host(bool tls) const {
  return (tls ? "https://127.0.0.1:" : "127.0.0.1:") + std::to_string(server.port());
}

void ContentSite::SetAccount(Account a) {
  std::lock_guard<std::mutex> l(mu_);
  account_ = std::move(a);
}
void ContentSite::SetFolders(std::string x) {
  std::lock_guard<std::mutex> l(mu_);
  folders_ = std::move(x);
}
void ContentSite::SetVersionExtra(std::string x) {
  std::lock_guard<std::mutex> l(mu_);
  versionExtra_ = std::move(x);
}
void ContentSite::SetZqpVer(std::string v) {
  std::lock_guard<std::mutex> l(mu_);
  zqpver_ = std::move(v);
}
void ContentSite::SetQ7(std::string slideSize) {
  std::lock_guard<std::mutex> l(mu_);
  zqpver_ = "7";
  slides_ = slideSize.empty() ? "" : "<thumbnail>1</thumbnail><slidesize>" + slideSize + "</slidesize>";
}
void ContentSite::SetPrivacy(bool on) {
  std::lock_guard<std::mutex> l(mu_);
  privacy_ = on;
}
void ContentSite::SetUrlOverwrite(std::string proposed, std::pair<std::string, std::string> byAddress) {
  std::lock_guard<std::mutex> l(mu_);
  urlOverwrite_ = true;
  proposedUrl_ = std::move(proposed);
  byAddress_ = std::move(byAddress);
}
void ContentSite::StopAfterBlocks(int n) {
  std::lock_guard<std::mutex> l(mu_);
  stopAfter_ = n;
}
void ContentSite::HoldBlocks() {
  server.HoldBodies([](const norvtest::RawRequest& r) { return r.target.rfind("/norv/putFile", 0) == 0; });
}
void ContentSite::HoldVersionReplies() {
  std::lock_guard<std::mutex> l(holdMu_);
  holdVersions_ = true;
}
void ContentSite::Release() {
  server.Release();
  {
    std::lock_guard<std::mutex> l(holdMu_);
    holdVersions_ = false;
  }
  holdCv_.notify_all();
}
void ContentSite::WaitWhileVersionsHeld() {
  std::unique_lock<std::mutex> l(holdMu_);
  if (!holdVersions_) return;
  ++versionsHeld_;
  holdCv_.wait_for(l, std::chrono::seconds(60), [this] { return !holdVersions_; });
}
void ContentSite::SetLink(std::string link) {
  std::lock_guard<std::mutex> l(mu_);
  link_ = std::move(link);
}
void ContentSite::SetContentId(std::string id) {
  std::lock_guard<std::mutex> l(mu_);
  contentId_ = std::move(id);
}

std::vector<Received> ContentSite::Requests() const {
  std::lock_guard<std::mutex> l(mu_);
  return received_;
}
std::vector<std::string> ContentSite::Uploads() const {
  std::lock_guard<std::mutex> l(mu_);
  return uploads_;
}
int ContentSite::CancelledSessions() const {
  std::lock_guard<std::mutex> l(mu_);
  return cancelled_;
}
bool ContentSite::SawPlainPassword() const {
  std::lock_guard<std::mutex> l(mu_);
  return sawPlain_;
}

bool ContentSite::PasswordOk(const std::string& sent) const {
  if (account_.wantsDigest) return sent == Md5Lower(Md5Lower(account_.password));
  return sent == account_.password;
}

std::string ContentSite::FolderReply(bool passOk) const {
  const std::string sys = std::string("<sysinfo><enc>") + (account_.wantsDigest ? "1" : "0") + "</enc><privacy>" +
                          (privacy_ ? "1" : "0") + "</privacy>" +
                          (urlOverwrite_ ? "<urloverwrite>1</urloverwrite><url>" + proposedUrl_ + "</url>" : "") +
                          "</sysinfo>";
  if (!passOk) return Xml("getFolder", "<errInfo>1102</errInfo>" + sys);
  // "item" elements tell the dialog that folders exist; the tree is in "folder".
  return Xml("getFolder", "<errInfo></errInfo>" + sys + "<item/><folder>" + folders_ + "</folder>",
             " zqpver=\"" + zqpver_ + "\"");
}

std::string ContentSite::VersionReply(bool passOk) const {
  if (!passOk) return Xml("getVersion", "<errInfo>1102</errInfo>");
  return Xml("getVersion", "<errInfo></errInfo>" + slides_ + versionExtra_);
}

std::string ContentSite::Block(const std::map<std::string, std::string>& form, const std::string& data,
                               const std::string& target) {
  auto field = [&](const char* n) {
    auto it = form.find(n);
    return it == form.end() ? std::string() : it->second;
  };
  const std::string sess = field("sessID"), finish = field("sessFinish");
  if (finish == "cancel") {
    ++cancelled_;
    sessions_.erase(sess);
    return norvtest::TestServer::Reply(200, "");
  }
  if (!PasswordOk(field("password"))) return norvtest::TestServer::Reply(200, Xml("putFile", "<errInfo>1102</errInfo>"));
  const int n = blocks_[sess]++;
  if (stopAfter_ > 0 && n >= stopAfter_) return norvtest::TestServer::Reply(503, "gone");
  // After the first block the path carries the tag the server gave.
  const std::string tag = "T" + std::to_string(n > 0 ? 1 : 0);
  const bool pathOk = n == 0 ? target == "/norv/putFile/"
                             : target == "/norv/putFile" + tag + "/" || target == "/norv/putFile/" + tag + "/";
  if (!pathOk) return norvtest::TestServer::Reply(404, "wrong path " + target);
  sessions_[sess] += data;
  if (finish != "yes") return norvtest::TestServer::Reply(200, "<url>T1</url><errInfo></errInfo>");
  uploads_.push_back(sessions_[sess]);
  sessions_.erase(sess);
  // Content sent again under its id is replaced, and keeps the id.
  const std::string asked = field("contentID");
  const bool replaces = !asked.empty() && asked != "0" && asked.find_first_not_of("0123456789") == std::string::npos;
  // Content given by its address (asked about in the version query) is
  // replaced where the server keeps it.
  const bool byAddress = asked == "-1" && field("folderID") == "-1" && !askedUrl_.empty();
  const std::string id = !contentId_.empty() ? contentId_
                         : byAddress          ? byAddress_.second
                         : replaces           ? asked
                                              : std::to_string(nextContent_++);
  const std::string folder = byAddress ? byAddress_.first : field("folderID");
  std::string inner = "<errInfo></errInfo><contentID>" + id + "</contentID><folderID>" + folder + "</folderID>";
  if (!link_.empty()) inner += "<link>" + link_ + id + "</link>";
  return norvtest::TestServer::Reply(200, Xml("putFile", inner));
}

std::string ContentSite::Handle(const norvtest::RawRequest& r) {
  if (r.target == "/norv/getVersion/") WaitWhileVersionsHeld();
  std::lock_guard<std::mutex> l(mu_);
  std::vector<norvtest::FormField> fields;
  if (r.method != "POST" || !norvtest::ParseForm(r.body, kBoundary, fields))
    return norvtest::TestServer::Reply(400, "bad form");
  Received rec{r.target, {}};
  std::string data;
  for (const auto& f : fields) {
    if (f.isFile)
      data = f.value;
    else
      rec.form[f.name] = f.value;
  }
  received_.push_back(rec);
  const std::string pw = rec.form.count("password") ? rec.form["password"] : "";
  if (!pw.empty() && pw == account_.password) sawPlain_ = true;
  const bool passOk = rec.form["account"] == account_.name && PasswordOk(pw);
  if (r.target == "/norv/getfolder/") return norvtest::TestServer::Reply(200, FolderReply(passOk));
  if (r.target == "/norv/getVersion/") {
    askedUrl_ = urlOverwrite_ && rec.form.count("url") ? rec.form["url"] : "";
    return norvtest::TestServer::Reply(200, VersionReply(passOk));
  }
  if (r.target.rfind("/norv/putFile", 0) == 0) return Block(rec.form, data, r.target);
  return norvtest::TestServer::Reply(404, "");
}

}  // namespace norvsite
