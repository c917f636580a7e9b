#pragma once
// The hidden browser form: it drives headless Chromium over its DevTools
// pipe, loads the page at the screen size, counts down the wait after each
// completed document and saves the capture as the thumbnail.  Its event
// policy is that of a browser nobody sees: no new windows, script dialogs
// dismissed, certificate problems never proceeded past, a failed load ends
// the job with its error's text on stderr.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "appbase/json.h"
#include "thumb/command_line.h"
#include "thumb/devtools_pipe.h"
#include "thumb/page_address.h"

namespace thumb {

struct RunBounds {
  // For the browser to start and take the page's settings.
  uint32_t startMs = 30000;
  // From the navigation to the completion that arms the capture; a page
  // that has not completed by then gets no picture.
  uint32_t loadMs = 20000;
  // For the capture and the save after the wait.
  uint32_t captureMs = 10000;
};

class frmWeb {
 public:
  frmWeb(const ThumbArgs& args, const PageAddress& page, RunBounds bounds = {});
  ~frmWeb();
  frmWeb(const frmWeb&) = delete;
  frmWeb& operator=(const frmWeb&) = delete;

  // Loads the form, navigates and runs until the picture is saved or the
  // job has failed: the exit status (0 with a picture).
  int Run();

  // Asks the run to end as soon as it can (a signal handler's flag).
  static void RequestStop();

 private:
  // The form's procedures.
  bool Form_Load();
  bool Command1_Click();
  void Timer1_Timer();
  void cmdsaveAsBmp_Click();
  void Form_Unload();
  void AddToLog(const std::string& line);

  // Events of the browser.
  void vbWB1_DocumentComplete(const std::string& frameId, const std::string& url, bool topLevel);
  void vbWB1_BeforeNavigate2(const JSON::JsonObject& params);
  void vbWB1_NavigateError(const std::string& url, const std::string& errorText);
  void vbWB1_OnHTTPSecurityProblem(const std::string& url, const std::string& errorText);
  void vbWB1_OnFileDLResponse(const std::string& url, int32_t status);
  void vbWB1_ShowMessage(const JSON::JsonObject& params);
  void vbWB1_NewWindow3(const JSON::JsonObject& targetInfo);
  void vbWB1_WindowClosing();
  void OnRequestPaused(const JSON::JsonObject& params);
  void OnLoadingFailed(const JSON::JsonObject& params);

  // The DevTools conversation.
  int Send(const std::string& method, std::shared_ptr<JSON::JsonObject> params, bool onPage);
  // Sends and waits for the reply, handling events meanwhile; nothing when
  // the job ended or the browser answered with an error.
  // untilTick 0: the job's deadline.
  std::optional<JSON::JsonValue> Call(const std::string& method, std::shared_ptr<JSON::JsonObject> params,
                                      bool onPage, uint64_t untilTick = 0);
  void FailLoadBound();
  // One message (or none by untilTick): replies go to *reply when they
  // answer waitId, events are handled.
  void Pump(uint64_t untilTick, int waitId, std::optional<JSON::JsonValue>* reply, bool* answered);
  void Dispatch(const JSON::JsonObject& message);

  void Fail(const std::string& text);
  void Succeed();

  ThumbArgs args_;
  PageAddress page_;
  RunBounds bounds_;
  DevToolsPipe browser_;
  std::string profileDir_;
  std::string targetId_;
  std::string sessionId_;
  std::string mainFrameId_;
  std::map<std::string, std::string> frameUrls_;
  std::set<std::string> mainDocumentRequests_;
  bool navigating_ = false;
  int nextId_ = 0;
  uint64_t loadEnd_ = 0;   // completions after this tick arm nothing (0: not navigating)
  uint64_t deadline_ = 0;  // the whole job ends by this tick
  uint64_t timerDue_ = 0;  // Timer1: 0 while disabled
  std::optional<int> exitStatus_;
};

}  // namespace thumb
