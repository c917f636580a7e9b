// The tests' servers as a program, for the acceptance scenarios:
//   norv_site content KEEP_DIR [tls]   the course content server
//   norv_site video KEEP_DIR           the video-sharing site (TLS)
// It prints "ready URL" once it answers, then takes one command a line on
// standard input and answers each with one line:
//   hold [version] | release | held   hold upload bodies (or the version
//                                     replies), let them go, count
//   account NAME PASSWORD DIGEST      (content) the account and its kind
//   overwrite VALUE                   (content) the version reply's overwrite
//   q7 [WxH]                          (content) a previous-edition server,
//                                     slide pictures of WxH wanted
//   dump                              writes what was received into KEEP_DIR
//   quit
// With TLS the test authority's certificate and, for the video site, its
// addresses go into the settings store of the account it runs in, as an
// administrator would point the upload control at them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "content_site.h"
#include "plat/settings/settings_store.h"
#include "uploadctl/norv_iface.h"
#include "video_site.h"

namespace {

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool TrustTestAuthority(const norvtest::TestCertificates& certs) {
  return plat::SettingsStore::Write(uploadctl::kUploadSection, uploadctl::kCaFileKey, certs.caFile);
}

int RunContent(const std::string& keep, bool tls) {
  norvsite::ContentSite site;
  norvtest::TestCertificates certs;
  site.SetFolders("<f><id>12</id><pid>0</pid><name>Lectures</name><uploadable>0</uploadable></f>"
                  "<f><id>13</id><pid>12</pid><name>Week 1</name><uploadable>1</uploadable></f>"
                  "<f><id>14</id><pid>12</pid><name>Week 2</name><uploadable>1</uploadable></f>"
                  "<f><id>20</id><pid>0</pid><name>Drafts</name><uploadable>1</uploadable></f>");
  site.SetLink("http://127.0.0.1/course/view?id=");
  if (tls && (!certs.Make(keep, "content-") || !TrustTestAuthority(certs))) return 2;
  if (!(tls ? site.Start(certs.certFile, certs.keyFile) : site.Start())) return 2;
  std::cout << "ready " << (tls ? "https://" : "http://") << "127.0.0.1:" << site.server.port() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") break;
    if (cmd == "hold") {
      std::string what;
      in >> what;
      if (what == "version")
        site.HoldVersionReplies();
      else
        site.HoldBlocks();
      std::cout << "ok" << std::endl;
    } else if (cmd == "release") {
      site.Release();
      std::cout << "ok" << std::endl;
    } else if (cmd == "held") {
      std::cout << site.HeldCount() << std::endl;
    } else if (cmd == "account") {
      norvsite::Account a;
      std::string digest;
      in >> a.name >> a.password >> digest;
      a.wantsDigest = digest != "0";
      site.SetAccount(a);
      std::cout << "ok" << std::endl;
    } else if (cmd == "overwrite") {
      std::string v;
      in >> v;
      site.SetVersionExtra(v.empty() ? "" : "<overwrite>" + v + "</overwrite>");
      std::cout << "ok" << std::endl;
    } else if (cmd == "q7") {
      std::string size;
      in >> size;
      site.SetQ7(size);
      std::cout << "ok" << std::endl;
    } else if (cmd == "dump") {
      std::string requests = "[";
      for (const auto& r : site.Requests()) {
        if (requests.size() > 1) requests += ",\n";
        requests += "{\"path\":" + Json(r.path) + ",\"form\":{";
        bool first = true;
        for (const auto& [k, v] : r.form) {
          requests += (first ? "" : ",") + Json(k) + ":" + Json(v);
          first = false;
        }
        requests += "}}";
      }
      bool ok = WriteFile(keep + "/requests.json", requests + "]\n");
      const auto uploads = site.Uploads();
      for (size_t i = 0; i < uploads.size(); ++i)
        ok = WriteFile(keep + "/upload-" + std::to_string(i + 1) + ".bin", uploads[i]) && ok;
      std::cout << (ok ? "uploads " : "failed ") << uploads.size() << " cancelled " << site.CancelledSessions()
                << " plain " << (site.SawPlainPassword() ? 1 : 0) << std::endl;
    } else {
      std::cout << "unknown " << cmd << std::endl;
    }
  }
  return 0;
}

int RunVideo(const std::string& keep) {
  norvsite::VideoSite site;
  norvtest::TestCertificates certs;
  if (!certs.Make(keep, "video-") || !TrustTestAuthority(certs)) return 2;
  if (!site.Start(certs.certFile, certs.keyFile)) return 2;
  using namespace uploadctl;
  using S = norvsite::VideoSite;
  if (!plat::SettingsStore::Write(kVideoSiteSection, kLoginUrlKey, site.Url(S::kLoginPath)) ||
      !plat::SettingsStore::Write(kVideoSiteSection, kUploadUrlKey, site.Url(S::kUploadPath)) ||
      !plat::SettingsStore::Write(kVideoSiteSection, kCategoriesUrlKey, site.Url(S::kCategoriesPath)) ||
      !plat::SettingsStore::Write(kVideoSiteSection, kDeveloperKeyKey, "TEST-KEY-1"))
    return 2;
  std::cout << "ready " << site.Url("/") << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") break;
    if (cmd == "hold") {
      site.HoldUploads();
      std::cout << "ok" << std::endl;
    } else if (cmd == "release") {
      site.Release();
      std::cout << "ok" << std::endl;
    } else if (cmd == "held") {
      std::cout << site.HeldCount() << std::endl;
    } else if (cmd == "dump") {
      const auto uploads = site.Uploads();
      bool ok = true;
      for (size_t i = 0; i < uploads.size(); ++i) {
        const std::string base = keep + "/video-" + std::to_string(i + 1);
        ok = WriteFile(base + ".atom", uploads[i].atom) && WriteFile(base + ".bin", uploads[i].video) &&
             WriteFile(base + ".json", "{\"authorization\":" + Json(uploads[i].authorization) +
                                           ",\"developerKey\":" + Json(uploads[i].developerKey) +
                                           ",\"slug\":" + Json(uploads[i].slug) + "}\n") &&
             ok;
      }
      std::cout << (ok ? "uploads " : "failed ") << uploads.size() << " logins " << site.Logins() << " elsewhere "
                << (site.SawPasswordOutsideLogin() ? 1 : 0) << std::endl;
    } else {
      std::cout << "unknown " << cmd << std::endl;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "", keep = argc > 2 ? argv[2] : "";
  if (keep.empty() || (mode != "content" && mode != "video")) {
    std::cerr << "usage: norv_site content|video KEEP_DIR [tls]\n";
    return 1;
  }
  if (mode == "content") return RunContent(keep, argc > 3 && std::string(argv[3]) == "tls");
  return RunVideo(keep);
}
