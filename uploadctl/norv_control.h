#pragma once
// What both control classes share: the window and its event sinks, the
// state the workers write, the fields the calls store, and the start of the
// content-server workers.  Lives on the host's thread.
#include <memory>
#include <string>
#include <vector>

#include "content_server.h"
#include "norv_shared.h"
#include "plat/com/com.h"
#include "uploadctl/norv_iface.h"

namespace uploadctl {

class NorvControl {
 public:
  explicit NorvControl(const Flavour& flavour);
  // Stops a running upload at its next piece; the workers keep what they
  // use alive and their messages to the gone window are dropped.
  ~NorvControl();

  void Advise(InorvEvents* sink);
  void Unadvise(InorvEvents* sink);
  uint32_t hWnd() const { return window_.hWnd(); }

  // The methods of both interfaces; a null exParam leaves the stored extra
  // parameters alone (the first version has none).
  void GetFolder(const char* url, const char* account, const char* password, const char* exParam);
  void PutFile(const char* url, const char* account, const char* password, int32_t folderId, int32_t docId,
               const char* path);
  void GetVersion(const char* url);
  void GetVersion2(const char* url, const char* account, const char* password, int32_t folderId, int32_t docId,
                   const char* ver, const char* exParam);
  void Post(const char* url, const char* param);
  void Cancel() { shared_->cancel = 1; }
  int32_t Progress() const { return shared_->progress.load(); }
  std::string Response() const { return shared_->Response(); }

  const std::shared_ptr<ControlShared>& shared() const { return shared_; }
  const Flavour& flavour() const { return flavour_; }
  // Starts the worker of call, or ends it at once with its failure reply
  // when no thread can be made.
  void Start(ServerCall call);

 private:
  void Fire(uint32_t msg);
  // Fills the fields of a call from the arguments; false when one does not fit.
  bool SetUrl(ServerCall& call, const char* url);
  bool SetText(std::string& field, const char* text, size_t max);

  Flavour flavour_;
  std::shared_ptr<ControlShared> shared_ = std::make_shared<ControlShared>();
  plat::com::EventWindow window_;
  std::vector<InorvEvents*> sinks_;
  std::string exParam_;  // kept from GetFolder / GetVersion2 for every later PutFile
  bool exParamFits_ = true;
};

}  // namespace uploadctl
