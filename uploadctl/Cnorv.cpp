// The first version of the upload control (coclass norv, library zqnorv):
// content-server requests only, narrower fields, no extra parameters.
#include <new>

#include "module_path.h"
#include "norv_control.h"
#include "plat/base/export.h"

namespace uploadctl {
namespace {

class Cnorv final : public Inorv {
 public:
  Cnorv() : core_(NorvFlavour()) {}

  int32_t GetFolder(const char* url, const char* account, const char* password) override {
    core_.GetFolder(url, account, password, nullptr);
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
                      const char* ver) override {
    core_.GetVersion2(url, account, password, folderId, docId, ver, nullptr);
    return S_OK;
  }
  int32_t Post(const char* url, const char* param) override {
    core_.Post(url, param);
    return S_OK;
  }
  void Advise(InorvEvents* sink) override { core_.Advise(sink); }
  void Unadvise(InorvEvents* sink) override { core_.Unadvise(sink); }
  uint32_t hWnd() const override { return core_.hWnd(); }

 private:
  NorvControl core_;
};

}  // namespace
}  // namespace uploadctl

extern "C" BRV_EXPORT plat::com::ComObject* BrvCreateObject(const char* progId) {
  using namespace uploadctl;
  if (!progId) return nullptr;
  const std::string id = progId;
  if (id != kNorvProgId && id != kNorvProgIdVersion) return nullptr;
  return new (std::nothrow) Cnorv;
}

extern "C" BRV_EXPORT int32_t DllRegisterServer() {
  const std::string path = uploadctl::ThisModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
  if (path.empty()) return 0;
  return plat::com::RegisterServer(uploadctl::kNorvProgIdVersion, path) &&
                 plat::com::RegisterServer(uploadctl::kNorvProgId, path)
             ? 1
             : 0;
}

extern "C" BRV_EXPORT int32_t DllUnregisterServer() {
  plat::com::UnregisterClass(uploadctl::kNorvProgIdVersion);
  plat::com::UnregisterClass(uploadctl::kNorvProgId);
  return 1;
}
