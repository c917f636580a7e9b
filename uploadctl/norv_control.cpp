#include "norv_control.h"

#include <algorithm>
#include <cstring>

namespace uploadctl {

NorvControl::NorvControl(const Flavour& flavour) : flavour_(flavour) {
  window_.OnEvent = [this](uint32_t msg, uintptr_t, intptr_t) { Fire(msg); };
}

NorvControl::~NorvControl() {
  window_.OnEvent = nullptr;
  shared_->cancel = 1;
  shared_->closing = 1;
}

void NorvControl::Advise(InorvEvents* sink) {
  if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void NorvControl::Unadvise(InorvEvents* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }

// On the host's thread; a sink may unadvise itself while it is called.
void NorvControl::Fire(uint32_t msg) {
  const std::vector<InorvEvents*> sinks = sinks_;
  for (InorvEvents* s : sinks) {
    if (std::find(sinks_.begin(), sinks_.end(), s) == sinks_.end()) continue;
    switch (msg) {
      case kPutFileFinishedMessage: s->OnPutFileFinished(); break;
      case kGetFolderFinishedMessage: s->OnGetFolderFinished(); break;
      case kGetVersionFinishedMessage: s->OnGetVersionFinished(); break;
      case kPostFinishedMessage: s->OnPostFinished(); break;
      default: break;
    }
  }
}

bool NorvControl::SetUrl(ServerCall& call, const char* url) {
  return url && std::strlen(url) < 1024 && SplitServerUrl(url, flavour_.urlPartMax, call.url);
}

bool NorvControl::SetText(std::string& field, const char* text, size_t max) {
  field = text ? text : "";
  return field.size() <= max;
}

void NorvControl::GetFolder(const char* url, const char* account, const char* password, const char* exParam) {
  ServerCall c;
  c.kind = ServerCall::Kind::Folder;
  if (exParam) exParamFits_ = SetText(exParam_, exParam, flavour_.exParamMax);
  // Every field is taken, also after one that does not fit.
  const bool urlOk = SetUrl(c, url);
  const bool accountOk = SetText(c.account, account, flavour_.textMax);
  const bool passwordOk = SetText(c.password, password, flavour_.textMax);
  c.accepted = urlOk && accountOk && passwordOk && exParamFits_;
  c.exParam = exParam_;
  Start(std::move(c));
}

void NorvControl::PutFile(const char* url, const char* account, const char* password, int32_t folderId,
                          int32_t docId, const char* path) {
  ServerCall c;
  c.kind = ServerCall::Kind::Upload;
  const bool urlOk = SetUrl(c, url);
  const bool accountOk = SetText(c.account, account, flavour_.textMax);
  const bool passwordOk = SetText(c.password, password, flavour_.textMax);
  const bool pathOk = SetText(c.filePath, path, flavour_.filePathMax * 4);
  c.accepted = urlOk && accountOk && passwordOk && exParamFits_ && pathOk;
  if (!c.url.path.empty() && c.url.path.back() == '/') c.url.path.pop_back();
  c.folderId = std::to_string(folderId);
  c.contentId = std::to_string(docId);
  c.exParam = exParam_;
  shared_->progress = 0;
  shared_->cancel = 0;
  Start(std::move(c));
}

void NorvControl::GetVersion(const char* url) {
  ServerCall c;
  c.kind = ServerCall::Kind::PlainVersion;
  c.accepted = SetUrl(c, url);
  Start(std::move(c));
}

void NorvControl::GetVersion2(const char* url, const char* account, const char* password, int32_t folderId,
                              int32_t docId, const char* ver, const char* exParam) {
  ServerCall c;
  if (exParam) exParamFits_ = SetText(exParam_, exParam, flavour_.exParamMax);
  const bool urlOk = SetUrl(c, url);
  const bool accountOk = SetText(c.account, account, flavour_.textMax);
  const bool passwordOk = SetText(c.password, password, flavour_.textMax);
  const bool verOk = SetText(c.ver, ver, flavour_.verMax);
  c.accepted = urlOk && accountOk && passwordOk && verOk && exParamFits_;
  c.kind = c.account.empty() ? ServerCall::Kind::PlainVersion : ServerCall::Kind::Version;
  c.folderId = std::to_string(folderId);
  c.contentId = std::to_string(docId);
  c.exParam = exParam_;
  Start(std::move(c));
}

void NorvControl::Post(const char* url, const char* param) {
  ServerCall c;
  c.kind = ServerCall::Kind::PostForm;
  const bool urlOk = SetUrl(c, url);
  const bool paramsOk = ParsePostParams(param ? param : "", flavour_.slotMax, c.postPairs);
  c.accepted = urlOk && paramsOk;
  Start(std::move(c));
}

void NorvControl::Start(ServerCall call) {
  auto job = std::make_shared<ServerCall>(std::move(call));
  const Flavour f = flavour_;
  const auto shared = shared_;
  const plat::WindowId hwnd = window_.hWnd();
  if (!StartWorker("norv worker", [f, job, shared, hwnd] { RunServerCall(f, *job, shared, hwnd); }))
  {
    ServerCall refused;
    refused.kind = job->kind;
    refused.accepted = false;
    RunServerCall(f, refused, shared, hwnd);
  }
}

}  // namespace uploadctl
