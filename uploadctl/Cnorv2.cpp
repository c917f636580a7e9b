// The second version of the upload control (coclass norv2, library zqnorv2).
#include <new>

#include "module_path.h"
#include "norv_control.h"
#include "video_site.h"
#include "plat/base/export.h"

namespace uploadctl {
namespace {

class Cnorv2 final : public Inorv2 {
 public:
  Cnorv2() : core_(Norv2Flavour()) {}

  int32_t GetFolder(const char* url, const char* account, const char* password, const char* exParam) override {
    core_.GetFolder(url, account, password, exParam ? exParam : "");
    return S_OK;
  }
  int32_t PutFile(const char* url, const char* account, const char* password, int32_t folderId, int32_t docId,
                  const char* path) override {
    core_.PutFile(url, account, password, folderId, docId, path);
    return S_OK;
  }
  int32_t get_UploadingProgress(int32_t* pVal) override {
    if (pVal) *pVal = core_.Progress();
    return S_OK;
  }
  int32_t get_Response(std::string* pVal) override {
    if (pVal) *pVal = core_.Response();
    return S_OK;
  }
  int32_t getVersion(const char* url) override {
    core_.GetVersion(url);
    return S_OK;
  }
  int32_t CancelPutFile() override {
    core_.Cancel();
    return S_OK;
  }
  int32_t GetVersion2(const char* url, const char* account, const char* password, int32_t folderId, int32_t docId,
                      const char* ver, const char* exParam) override {
    core_.GetVersion2(url, account, password, folderId, docId, ver, exParam ? exParam : "");
    return S_OK;
  }
  int32_t Post(const char* url, const char* param) override {
    core_.Post(url, param);
    return S_OK;
  }

  int32_t LoginYouTube(const char* username, const char* password) override {
    const std::string user = username ? username : "", pw = password ? password : "";
    const auto shared = core_.shared();
    int32_t exec = kExecNoReply;
    VideoSession session = session_;
    RunWhilePumping([&] { exec = LoginVideoSite(user, pw, session, &shared->closing); });
    session_ = std::move(session);
    execStatus_ = exec;
    return S_OK;
  }
  int32_t GetYouTubeCategoryList(std::string* pVal) override {
    int32_t exec = kExecNoReply;
    std::string doc;
    const auto shared = core_.shared();
    RunWhilePumping([&] { doc = FetchCategories(&exec, &shared->closing); });
    execStatus_ = exec;
    if (pVal) *pVal = std::move(doc);
    return S_OK;
  }
  int32_t PutYouTubeFile(const char* category, const char* title, const char* keyword, const char* description,
                         const char* path, int32_t privacy) override {
    if (!category) return E_FAIL;
    const VideoSiteSettings settings = VideoSiteSettings::Read();
    auto u = std::make_shared<VideoUpload>();
    u->session = session_;
    u->developerKey = settings.developerKey;
    u->categoriesUrl = settings.categoriesUrl;
    u->category = category;
    u->title = title ? title : "";
    u->keywords = keyword ? keyword : "";
    u->description = description ? description : "";
    u->filePath = path ? path : "";
    const size_t slash = u->filePath.find_last_of("/\\");
    u->slug = slash == std::string::npos ? u->filePath : u->filePath.substr(slash + 1);
    u->privacy = privacy;
    const auto shared = core_.shared();
    shared->progress = 0;
    shared->cancel = 0;
    const plat::WindowId hwnd = core_.hWnd();
    if (!StartWorker("norv video", [u, shared, hwnd] { RunVideoUpload(*u, shared, hwnd); })) return E_FAIL;
    return S_OK;
  }
  int32_t get_YouTubeUploadingProgress(int32_t* pVal) override { return get_UploadingProgress(pVal); }
  int32_t get_YouTubeReponse(std::string* pVal) override {
    if (pVal) *pVal = core_.shared()->VideoReply();
    return S_OK;
  }
  int32_t get_ExecStatus(int32_t* pVal) override {
    if (pVal) *pVal = execStatus_;
    return S_OK;
  }
  int32_t put_ExecStatus(int32_t v) override {
    execStatus_ = v;
    return S_OK;
  }

  void Advise(InorvEvents* sink) override { core_.Advise(sink); }
  void Unadvise(InorvEvents* sink) override { core_.Unadvise(sink); }
  uint32_t hWnd() const override { return core_.hWnd(); }

 private:
  NorvControl core_;
  VideoSession session_;
  int32_t execStatus_ = 0;
};

}  // namespace
}  // namespace uploadctl

extern "C" BRV_EXPORT plat::com::ComObject* BrvCreateObject(const char* progId) {
  using namespace uploadctl;
  if (!progId) return nullptr;
  const std::string id = progId;
  if (id != kNorv2ProgId && id != kNorv2ProgIdVersion) return nullptr;
  return new (std::nothrow) Cnorv2;
}

extern "C" BRV_EXPORT int32_t DllRegisterServer() {
  const std::string path = uploadctl::ThisModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
  if (path.empty()) return 0;
  return plat::com::RegisterServer(uploadctl::kNorv2ProgIdVersion, path) &&
                 plat::com::RegisterServer(uploadctl::kNorv2ProgId, path)
             ? 1
             : 0;
}

extern "C" BRV_EXPORT int32_t DllUnregisterServer() {
  plat::com::UnregisterClass(uploadctl::kNorv2ProgIdVersion);
  plat::com::UnregisterClass(uploadctl::kNorv2ProgId);
  return 1;
}
