#pragma once
// A video-sharing site on 127.0.0.1 over TLS that speaks the upload
// control's protocol: the account service's login (form fields Email and
// Passwd, "Auth=" token or "Error=BadAuthentication"), the category
// document, and the upload of one video as multipart/related with its Atom
// entry.  It keeps the Atom entry and the video bytes of every upload and
// answers with an entry naming the video's page.
#include <mutex>
#include <string>
#include <vector>

#include "norv_test_server.h"

namespace norvsite {

struct VideoReceived {
  std::string atom;   // the entry as sent
  std::string video;  // the file's bytes
  std::string authorization, developerKey, slug;
};

class VideoSite {
 public:
  ~VideoSite() { server.Stop(); }
  bool Start(const std::string& cert, const std::string& key);
  std::string Url(const std::string& path) const { return server.Url(path, true); }

  static constexpr char kLoginPath[] = "/accounts/ClientLogin";
  static constexpr char kUploadPath[] = "/feeds/api/users/default/uploads";
  static constexpr char kCategoriesPath[] = "/schemas/2007/categories.cat";

  void SetAccount(std::string user, std::string password);
  // The category document's terms; assignable ones carry "yt:assignable".
  void SetCategories(std::vector<std::pair<std::string, bool>> terms);
  // Upload bodies are held after 4 KiB until Release.
  void HoldUploads();
  void Release() { server.Release(); }
  int HeldCount() const { return server.HeldCount(); }

  std::vector<VideoReceived> Uploads() const;
  int Logins() const;
  bool SawPasswordOutsideLogin() const;
  std::string CategoriesXml() const;

  norvtest::TestServer server;

 private:
  std::string Handle(const norvtest::RawRequest& r);

  mutable std::mutex mu_;
  std::string user_ = "ann@example.org", password_ = "v1deo-Pass";
  std::vector<std::pair<std::string, bool>> terms_{{"Film", true}, {"Education", true}, {"Shows", false},
                                                   {"Tech", true}};
  std::vector<VideoReceived> uploads_;
  int logins_ = 0;
  bool passwordElsewhere_ = false;
};

}  // namespace norvsite
