#pragma once
// The video-sharing site: login with the account service, the category
// document, and the upload of one video with its Atom entry in a
// multipart/related request.  Hosts, upload URL and developer key are
// settings (kVideoSiteSection); the password and the token go only to
// https servers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "norv_shared.h"

namespace uploadctl {

inline constexpr char kVideoBoundary[] = "Br1vanta";
inline constexpr char kSourceName[] = "Brivanta";
inline constexpr size_t kLoginBodyMax = 1039;

struct VideoSiteSettings {
  std::string loginUrl, uploadUrl, categoriesUrl, developerKey;
  static VideoSiteSettings Read();
};

// Exec status values.
inline constexpr int32_t kExecNoReply = -1;
inline constexpr int32_t kExecDone = 1;
inline constexpr int32_t kExecRefused = 2;

// What a login leaves in the control.
struct VideoSession {
  std::string token;
  std::string uploadUrl;
};

// Every byte but letters, digits and '()*-._ becomes %XX.
std::string UrlEncodeLogin(std::string_view text);
// & < > " ' as entities, for texts inside the Atom entry.
std::string XmlEscape(std::string_view text);

// Blocking (the control runs them on a worker of their own); stop polled
// while they run.  Returns the exec status.  A refused login keeps
// the session as it was.
int32_t LoginVideoSite(std::string_view user, std::string_view password, VideoSession& session,
                       const std::atomic<int32_t>* stop = nullptr);
// The categories document (empty on failure) and the exec status.
std::string FetchCategories(int32_t* exec, const std::atomic<int32_t>* stop = nullptr);

struct VideoUpload {
  VideoSession session;
  std::string developerKey, categoriesUrl;
  std::string category, title, keywords, description, slug;
  int32_t privacy = 0;
  std::string filePath;
};
std::string BuildAtomPart(const VideoUpload& u);
inline constexpr char kVideoPartHeader[] =
    "--Br1vanta\r\nContent-Type: video/wmv\r\nContent-Transfer-Encoding: binary\r\n\r\n";
inline constexpr char kVideoClosing[] = "\r\n--Br1vanta--";

// The upload worker's body.  Stores the reply or error reply in the video
// reply and posts the finish message, except after a cancel, when it ends
// without either.
void RunVideoUpload(const VideoUpload& u, const std::shared_ptr<ControlShared>& shared, plat::WindowId hwnd);

}  // namespace uploadctl
