#include "thumb/frmWeb.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "plat/base/debug_out.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/base/working_folders.h"
#include "thumb/basVBWeb.h"
#include "thumb/browser_errors.h"
#include "thumb/capture_files.h"

namespace thumb {
namespace {

volatile sig_atomic_t g_stopRequested = 0;

using JSON::JsonObject;
using JSON::JsonValue;

std::string Str(const JsonObject* o, std::string_view key) {
  if (!o) return "";
  const JsonValue* v = o->Find(key);
  const std::string* s = v ? v->AsString() : nullptr;
  return s ? *s : "";
}

double Num(const JsonObject* o, std::string_view key, double otherwise = 0) {
  if (!o) return otherwise;
  const JsonValue* v = o->Find(key);
  const double* d = v ? v->AsNumber() : nullptr;
  return d ? *d : otherwise;
}

bool Flag(const JsonObject* o, std::string_view key) {
  if (!o) return false;
  const JsonValue* v = o->Find(key);
  const bool* b = v ? v->AsBool() : nullptr;
  return b && *b;
}

JsonObject* Child(const JsonObject* o, std::string_view key) {
  if (!o) return nullptr;
  const JsonValue* v = o->Find(key);
  return v ? v->AsObject() : nullptr;
}

std::shared_ptr<JsonObject> Params(std::initializer_list<std::pair<const char*, JsonValue>> items) {
  auto o = JSON::NewObject();
  for (const auto& [k, v] : items) o->Set(k, v);
  return o;
}

bool IsHttp(std::string_view url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The form's unexpected errors, as its message boxes worded them.
std::string ProcedureError(int number, const std::string& description, const char* procedure) {
  return "Error " + std::to_string(number) + " (" + description + ") in procedure " + procedure +
         " of Form frmMain";
}

}  // namespace

void frmWeb::RequestStop() { g_stopRequested = 1; }

frmWeb::frmWeb(const ThumbArgs& args, const PageAddress& page, RunBounds bounds)
    : args_(args), page_(page), bounds_(bounds) {
  deadline_ = plat::GetTickCount64() + bounds.startMs;
}

frmWeb::~frmWeb() { Form_Unload(); }

int frmWeb::Run() {
  if (Form_Load() && Command1_Click()) {
    while (!exitStatus_) {
      const uint64_t now = plat::GetTickCount64();
      if (g_stopRequested) {
        Fail("thumb: stopped before the picture was taken");
      } else if (timerDue_ != 0 && now >= timerDue_) {
        Timer1_Timer();
      } else if (timerDue_ == 0 && now >= loadEnd_) {
        FailLoadBound();
      } else {
        Pump(timerDue_ != 0 ? timerDue_ : loadEnd_, -1, nullptr, nullptr);
      }
    }
  }
  Form_Unload();
  return exitStatus_.value_or(1);
}

bool frmWeb::Form_Load() {
  const std::string pattern = plat::MakeOwnedFolder(plat::TempFolder(), "thumb-profile-");
  if (pattern.empty()) {
    Fail(ProcedureError(errno, std::strerror(errno), "Form_Load"));
    return false;
  }
  profileDir_ = pattern;
  std::vector<std::string> argv = {
      "chromium", "--headless", "--disable-gpu", "--remote-debugging-pipe",
      "--user-data-dir=" + profileDir_, "--no-first-run", "--no-default-browser-check",
      "--disable-extensions", "--disable-sync", "--disable-background-networking",
      "--disable-component-update", "--disable-default-apps", "--disable-crash-reporter",
      "--mute-audio", "--deny-permission-prompts",
      "--window-size=" + std::to_string(args_.screenWidth) + "," + std::to_string(args_.screenHeight),
  };
  // Its sandbox refuses to start for root, as CI runs; users keep it.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("about:blank");
  std::string error;
  if (!browser_.Start(argv, &error)) {
    Fail("thumb: the browser could not be started: " + error);
    return false;
  }
  // The one page this form drives; the window the browser opens at its
  // start stays unused.
  auto created = Call("Target.createTarget", Params({{"url", "about:blank"}}), false);
  if (!created) return false;
  targetId_ = Str(created->AsObject(), "targetId");
  auto attached = Call("Target.attachToTarget", Params({{"targetId", targetId_}, {"flatten", true}}), false);
  if (!attached) return false;
  sessionId_ = Str(attached->AsObject(), "sessionId");
  mainFrameId_ = targetId_;
  frameUrls_[mainFrameId_] = "about:blank";
  auto patterns = JSON::NewArray();
  patterns->push_back(JsonValue(Params({{"urlPattern", "*"}})));
  const bool ok = Call("Browser.setDownloadBehavior", Params({{"behavior", "deny"}}), false) &&
                  Call("Target.setDiscoverTargets", Params({{"discover", true}}), false) &&
                  Call("Page.enable", JSON::NewObject(), true) &&
                  Call("Network.enable", JSON::NewObject(), true) &&
                  Call("Fetch.enable", Params({{"patterns", JsonValue(patterns)}}), true) &&
                  Call("Emulation.setDeviceMetricsOverride",
                       Params({{"width", static_cast<int>(args_.screenWidth)},
                               {"height", static_cast<int>(args_.screenHeight)},
                               {"deviceScaleFactor", 1},
                               {"mobile", false}}),
                       true);
  return ok;
}

bool frmWeb::Command1_Click() {
  if (args_.url.empty()) return false;
  navigating_ = true;
  loadEnd_ = plat::GetTickCount64() + bounds_.loadMs;
  deadline_ = loadEnd_ + static_cast<uint64_t>(args_.waitCapture) + bounds_.captureMs;
  auto result = Call("Page.navigate", Params({{"url", page_.url}}), true, loadEnd_);
  if (!result) return false;
  const JsonObject* r = result->AsObject();
  const std::string errorText = Str(r, "errorText");
  if (!errorText.empty()) {
    if (IsSecurityProblem(errorText)) vbWB1_OnHTTPSecurityProblem(page_.url, errorText);
    else vbWB1_NavigateError(page_.url, errorText);
    return false;
  }
  if (Flag(r, "isDownload")) {
    Fail("thumb: the address is a download, not a page: " + args_.url);
    return false;
  }
  if (!Str(r, "frameId").empty()) mainFrameId_ = Str(r, "frameId");
  return !exitStatus_;
}

void frmWeb::vbWB1_DocumentComplete(const std::string& frameId, const std::string& url, bool topLevel) {
  AddToLog("DocumentComplete " + frameId + " " + url + (topLevel ? " (top)" : ""));
  if (url == "about:blank") return;
  if (topLevel && url.rfind("chrome-error:", 0) == 0) {
    Fail("thumb: the page could not be loaded: " + args_.url);
    return;
  }
  // Each completion starts the countdown afresh, until the load bound.
  const uint64_t now = plat::GetTickCount64();
  if (now < loadEnd_) timerDue_ = now + static_cast<uint64_t>(args_.waitCapture);
}

void frmWeb::Timer1_Timer() {
  timerDue_ = 0;
  cmdsaveAsBmp_Click();
}

void frmWeb::cmdsaveAsBmp_Click() {
  static constexpr const char* kProc = "cmdsaveAsBmp_Click";
  auto shot = Call("Page.captureScreenshot",
                   Params({{"format", "png"}, {"captureBeyondViewport", false}, {"fromSurface", true}}), true);
  if (!shot) return;
  RgbPicture picture;
  if (!DecodeScreenshot(Str(shot->AsObject(), "data"), kMaxSide, picture)) {
    Fail(ProcedureError(481, "Invalid picture", kProc));
    return;
  }
  std::string bmpPath;
  if (const int err = WriteNewFile(IntermediateBmpPath(args_.saveas), EncodeBmp24(picture), &bmpPath); err != 0) {
    Fail(ProcedureError(err, std::strerror(err), kProc) + ": " + IntermediateBmpPath(args_.saveas));
    return;
  }
  auto* bmpResize = bindings::CoreLib().BmpResize;
  if (!bmpResize) {
    ::unlink(bmpPath.c_str());
    Fail(!bindings::CoreLibLoaded()
             ? ProcedureError(53, "File not found: libzqLib.so", kProc)
             : ProcedureError(453, "Can't find DLL entry point BmpResize in libzqLib.so", kProc));
    return;
  }
  const int32_t written = bmpResize(bmpPath.c_str(), args_.saveas.c_str(), args_.thumbWidth, args_.thumbHeight);
  ::unlink(bmpPath.c_str());
  if (written != 1) {
    Fail("thumb: the thumbnail could not be written: " + args_.saveas);
    return;
  }
  Succeed();
}

void frmWeb::Form_Unload() {
  if (browser_.Started()) {
    Send("Browser.close", JSON::NewObject(), false);
    browser_.Close(3000);
  }
  if (!profileDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(profileDir_, ec);
    plat::DisownFolder(profileDir_);
    profileDir_.clear();
  }
}

void frmWeb::AddToLog(const std::string& line) { plat::DebugOutput("thumb", "%s", line.c_str()); }

void frmWeb::vbWB1_BeforeNavigate2(const JsonObject& params) {
  const JsonObject* request = Child(&params, "request");
  const std::string id = Str(&params, "requestId");
  if (Str(&params, "type") == "Document" && Str(&params, "frameId") == mainFrameId_) mainDocumentRequests_.insert(id);
  // The transfer's steps in the trace, named as the platform names them.
  AddToLog(basVBWeb::GetBindStatusName(Child(&params, "redirectResponse") ? 3 : 1) + " " + Str(request, "url"));
}

void frmWeb::vbWB1_NavigateError(const std::string& url, const std::string& errorText) {
  Fail("NavigateError - CODE: " + basVBWeb::GetStatusText(StatusCodeOfLoadError(errorText)) + "\n" + url + ": " +
       errorText);
}

void frmWeb::vbWB1_OnHTTPSecurityProblem(const std::string& url, const std::string& errorText) {
  // Never proceeded past: the answer is always No.
  Fail("Security Problem:\n" + basVBWeb::GetStatusText(StatusCodeOfLoadError(errorText)) + "\n" + url + ": " +
       errorText);
}

void frmWeb::vbWB1_OnFileDLResponse(const std::string& url, int32_t status) {
  Fail("OnFileDLResponse - Server error. CODE: " + basVBWeb::GetStatusText(status) + "\nAborting Download...\n" +
       url + ": HTTP " + std::to_string(status));
}

void frmWeb::vbWB1_ShowMessage(const JsonObject& params) {
  // Nobody could answer a dialog: it is dismissed, its text goes to the trace.
  AddToLog("ShowMessage " + Str(&params, "type") + ": " + Str(&params, "message"));
  Send("Page.handleJavaScriptDialog", Params({{"accept", false}}), true);
}

void frmWeb::vbWB1_NewWindow3(const JsonObject& info) {
  const std::string id = Str(&info, "targetId");
  if (!navigating_ || Str(&info, "type") != "page" || id == targetId_) return;
  AddToLog("NewWindow3 " + Str(&info, "url") + " closed");
  Send("Target.closeTarget", Params({{"targetId", id}}), false);
}

void frmWeb::vbWB1_WindowClosing() { Fail("thumb: the page closed its window before the picture was taken"); }

void frmWeb::OnRequestPaused(const JsonObject& params) {
  const JsonObject* request = Child(&params, "request");
  const std::string url = Str(request, "url");
  const std::string id = Str(&params, "requestId");
  if (AllowsRequest(page_, url)) {
    Send("Fetch.continueRequest", Params({{"requestId", id}}), true);
    return;
  }
  AddToLog("refused " + url);
  Send("Fetch.failRequest", Params({{"requestId", id}, {"errorReason", "AccessDenied"}}), true);
  if (Str(&params, "resourceType") == "Document" && Str(&params, "frameId") == mainFrameId_) {
    Fail("thumb: the page may load only " +
         std::string(page_.local ? "http and https addresses and files of its own folder "
                                 : "http and https addresses ") +
         (page_.local ? "(" + page_.folder + "), " : "") + "not " + url);
  }
}

void frmWeb::OnLoadingFailed(const JsonObject& params) {
  const std::string id = Str(&params, "requestId");
  if (!mainDocumentRequests_.count(id) || Flag(&params, "canceled") || !navigating_) return;
  // Before the navigation's reply, the reply itself reports the failure.
  const std::string errorText = Str(&params, "errorText");
  if (IsSecurityProblem(errorText)) vbWB1_OnHTTPSecurityProblem(args_.url, errorText);
  else vbWB1_NavigateError(args_.url, errorText);
}

void frmWeb::Dispatch(const JsonObject& message) {
  const std::string method = Str(&message, "method");
  const JsonObject* params = Child(&message, "params");
  if (!params) return;
  const bool ours = Str(&message, "sessionId") == sessionId_;
  if (method == "Target.targetCreated") {
    if (const JsonObject* info = Child(params, "targetInfo")) vbWB1_NewWindow3(*info);
  } else if (method == "Target.detachedFromTarget" || method == "Target.targetDestroyed") {
    if (Str(params, "sessionId") == sessionId_ || Str(params, "targetId") == targetId_) vbWB1_WindowClosing();
  } else if (!ours) {
    return;
  } else if (method == "Fetch.requestPaused") {
    OnRequestPaused(*params);
  } else if (method == "Page.frameNavigated") {
    const JsonObject* frame = Child(params, "frame");
    frameUrls_[Str(frame, "id")] = Str(frame, "url");
  } else if (method == "Page.frameStoppedLoading") {
    const std::string frameId = Str(params, "frameId");
    auto it = frameUrls_.find(frameId);
    if (it != frameUrls_.end()) vbWB1_DocumentComplete(frameId, it->second, frameId == mainFrameId_);
  } else if (method == "Page.javascriptDialogOpening") {
    vbWB1_ShowMessage(*params);
  } else if (method == "Network.requestWillBeSent") {
    vbWB1_BeforeNavigate2(*params);
  } else if (method == "Network.responseReceived") {
    const JsonObject* response = Child(params, "response");
    const std::string url = Str(response, "url");
    const int32_t status = static_cast<int32_t>(Num(response, "status"));
    AddToLog(basVBWeb::GetBindStatusName(13) + " " + std::to_string(status) + " " + url);
    if (Str(params, "type") == "Document" && Str(params, "frameId") == mainFrameId_ && IsHttp(url) &&
        (status == 301 || status >= 400))
      vbWB1_OnFileDLResponse(url, status);
  } else if (method == "Network.loadingFinished") {
    AddToLog(basVBWeb::GetBindStatusName(6) + " " + Str(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    OnLoadingFailed(*params);
  }
}

int frmWeb::Send(const std::string& method, std::shared_ptr<JsonObject> params, bool onPage) {
  auto message = JSON::NewObject();
  const int id = ++nextId_;
  message->Set("id", id);
  message->Set("method", method);
  message->Set("params", JsonValue(std::move(params)));
  if (onPage) message->Set("sessionId", sessionId_);
  if (!browser_.Send(JSON::ToJsonString(JsonValue(message)), deadline_)) {
    Fail("thumb: the browser does not take commands any more (" + method + ")");
    return -1;
  }
  return id;
}

std::optional<JsonValue> frmWeb::Call(const std::string& method, std::shared_ptr<JsonObject> params, bool onPage,
                                      uint64_t untilTick) {
  if (untilTick == 0) untilTick = deadline_;
  if (exitStatus_) return std::nullopt;
  const int id = Send(method, std::move(params), onPage);
  if (id < 0) return std::nullopt;
  std::optional<JsonValue> reply;
  bool answered = false;
  while (!answered && !exitStatus_) {
    if (g_stopRequested) {
      Fail("thumb: stopped before the picture was taken");
    } else if (plat::GetTickCount64() >= untilTick) {
      if (untilTick == loadEnd_) FailLoadBound();
      else Fail("thumb: the browser did not answer in time (" + method + "): " + args_.url);
    } else {
      Pump(untilTick, id, &reply, &answered);
    }
  }
  if (exitStatus_) return std::nullopt;
  if (!reply) Fail("thumb: the browser refused " + method);
  return reply;
}

void frmWeb::Pump(uint64_t untilTick, int waitId, std::optional<JsonValue>* reply, bool* answered) {
  std::string text;
  switch (browser_.Read(untilTick, text)) {
    case DevToolsPipe::ReadResult::kTimeout:
      return;
    case DevToolsPipe::ReadResult::kClosed:
      Fail("thumb: the browser ended before the picture was taken");
      return;
    case DevToolsPipe::ReadResult::kTooLarge:
      Fail("thumb: the browser sent a message larger than " + std::to_string(kMaxMessageBytes >> 20) + " MiB");
      return;
    case DevToolsPipe::ReadResult::kMessage:
      break;
  }
  const JsonValue value = JSON::ParseJson(text);
  const JsonObject* message = value.AsObject();
  if (!message) return;
  const double id = Num(message, "id", -1);
  if (id >= 0) {
    if (static_cast<int>(id) != waitId || !reply) return;
    *answered = true;
    if (const JsonObject* error = Child(message, "error")) {
      Fail("thumb: the browser refused a command: " + Str(error, "message"));
      return;
    }
    const JsonValue* result = message->Find("result");
    if (result && result->AsObject()) *reply = *result;
    return;
  }
  Dispatch(*message);
}

void frmWeb::FailLoadBound() {
  Fail("thumb: the page did not finish loading within " + std::to_string(bounds_.loadMs / 1000) + " s: " + args_.url);
}

void frmWeb::Fail(const std::string& text) {
  if (exitStatus_) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  exitStatus_ = 1;
}

void frmWeb::Succeed() {
  if (!exitStatus_) exitStatus_ = 0;
}

}  // namespace thumb
