#pragma once
// The upload controls: requests to the course content server (folder and
// version queries, form posts, block uploads) and, in the second version,
// to the video-sharing site.  Hosts create one by ProgID (plat/com), call a
// method, and wait for its finish event, which arrives on the host's thread
// while it pumps messages; then they read the reply.
//
// Texts are UTF-8; a null pointer reads as an empty text except where a
// method says otherwise.  Every reply is an XML text whose errInfo element
// tells success (absent or empty) or the error code.  Members return S_OK
// unless they say otherwise.
#include <cstdint>
#include <string>

#include "plat/com/com.h"

namespace uploadctl {

inline constexpr char kNorv2ProgId[] = "Zqnorv2.norv2";
inline constexpr char kNorv2ProgIdVersion[] = "Zqnorv2.norv2.1";
inline constexpr char kNorvProgId[] = "Zqnorv.norv";
inline constexpr char kNorvProgIdVersion[] = "Zqnorv.norv.1";

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);

// Messages the workers post to the control's window (wParam 0, lParam 0).
inline constexpr uint32_t kPutFileFinishedMessage = 0x0400 + 100;
inline constexpr uint32_t kGetFolderFinishedMessage = 0x0400 + 101;
inline constexpr uint32_t kGetVersionFinishedMessage = 0x0400 + 102;
inline constexpr uint32_t kPostFinishedMessage = 0x0400 + 103;

// The event interface of both versions (_Inorv2Events, _InorvEvents); fired
// on the host's thread.
class InorvEvents {
 public:
  virtual ~InorvEvents() = default;
  virtual void OnPutFileFinished() {}
  virtual void OnGetFolderFinished() {}
  virtual void OnGetVersionFinished() {}
  virtual void OnPostFinished() {}
};

// What both versions share; each method starts one worker and returns.
class InorvBase : public plat::com::ComObject {
 public:
  virtual int32_t PutFile(const char* bstrUrl, const char* bstrAccount, const char* bstrPassword,
                          int32_t FolderID, int32_t DocID, const char* bstrPath) = 0;
  virtual int32_t get_UploadingProgress(int32_t* pVal) = 0;
  virtual int32_t get_Response(std::string* pVal) = 0;
  virtual int32_t getVersion(const char* bstrUrl) = 0;
  // Any time: the running upload stops before its next piece of data.
  virtual int32_t CancelPutFile() = 0;
  virtual int32_t Post(const char* bstrUrl, const char* bstrParam) = 0;

  // Connection point of the events; the sink must outlive its advice.
  virtual void Advise(InorvEvents* sink) = 0;
  virtual void Unadvise(InorvEvents* sink) = 0;
  // The control's own window, where the workers post their finish messages.
  virtual uint32_t hWnd() const = 0;
};

// Second version (coclass norv2).
class Inorv2 : public InorvBase {
 public:
  virtual int32_t GetFolder(const char* bstrUrl, const char* bstrAccount, const char* bstrPassword,
                            const char* bstrExParam) = 0;
  virtual int32_t GetVersion2(const char* bstrUrl, const char* bstrAccount, const char* bstrPassword,
                              int32_t FolderID, int32_t DocID, const char* bstrVer,
                              const char* bstrExParam) = 0;
  // Runs on the caller's thread; the outcome is in ExecStatus.
  virtual int32_t LoginYouTube(const char* username, const char* password) = 0;
  virtual int32_t GetYouTubeCategoryList(std::string* pVal) = 0;
  // E_FAIL and nothing else for a null Category.  A cancelled upload fires
  // no event.
  virtual int32_t PutYouTubeFile(const char* Category, const char* Title, const char* Keyword,
                                 const char* Description, const char* bstrPath, int32_t nPrivacy) = 0;
  virtual int32_t get_YouTubeUploadingProgress(int32_t* pVal) = 0;
  virtual int32_t get_YouTubeReponse(std::string* pVal) = 0;  // spelled so by the hosts
  virtual int32_t get_ExecStatus(int32_t* pVal) = 0;
  virtual int32_t put_ExecStatus(int32_t newVal) = 0;
};

// First version (coclass norv): no extra parameters, no video site.
class Inorv : public InorvBase {
 public:
  virtual int32_t GetFolder(const char* bstrUrl, const char* bstrAccount, const char* bstrPassword) = 0;
  virtual int32_t GetVersion2(const char* bstrUrl, const char* bstrAccount, const char* bstrPassword,
                              int32_t FolderID, int32_t DocID, const char* bstrVer) = 0;
};

// Settings of the video site (section kVideoSiteSection of the settings
// store), so that a deployment or a test can point them elsewhere.
inline constexpr char kVideoSiteSection[] = "uploadctl\\videoSite";
inline constexpr char kLoginUrlKey[] = "loginUrl";
inline constexpr char kUploadUrlKey[] = "uploadUrl";
inline constexpr char kCategoriesUrlKey[] = "categoriesUrl";
inline constexpr char kDeveloperKeyKey[] = "developerKey";
// Extra trusted certificates (a PEM file) for https servers, besides the
// system's; in section kUploadSection.
inline constexpr char kUploadSection[] = "uploadctl";
inline constexpr char kCaFileKey[] = "caFile";

}  // namespace uploadctl

// Registration of each library's ProgIDs with the host's control registry.
// 1 done, 0 failed.
extern "C" int32_t DllRegisterServer();
extern "C" int32_t DllUnregisterServer();
