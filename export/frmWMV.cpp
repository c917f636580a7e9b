#include "export/frmWMV.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "export/wmv_package.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "frmWMV";
constexpr uint32_t kPollMs = 300;

std::string ConversionError() {
  return modLanguage::GetLangText(kSection, "msgConversionError", "Conversion error!");
}

}  // namespace

frmWMV::frmWMV(const appbase::ProjectSession& session)
    : CExportStepWindow(session, {kSection, "wmv", session.MediaFile() + ".wmv",
                                  {"lOptimize", "lCvtMedia", "lCvtVideo"}, kSection, "lOptimize"}) {}

bool frmWMV::RunStep2() {
  cameraCode_ = bindings::CoreLib().GetVideoAttribute ? bindings::CoreLib().GetVideoAttribute(session_.MediaFile().c_str())
                                                  : 0;
  PrepareWmvFolder(WorkFolder, cameraCode_);
  if (!WriteProjectJs()) throw std::runtime_error("Cannot write project.js in " + WorkFolder);
  modDebug::DebugStep = "ConvertToWmv";
  return RunConvertMediaStep();
}

bool frmWMV::RunStep3() {
  modDebug::DebugStep = "ConvertVideoToWmv";
  if (cameraCode_ < 1) {
    EndStep(lStep3, "", StepEnd::Skipped);
    return true;
  }
  return RunConvertVideoStep();
}

bool frmWMV::PollConversion(ui::Label& label, const std::string& key, int32_t (*time)(), int32_t (*stop)()) {
  const std::string text = modLanguage::GetLangText(kSection, key, "");
  appbase::PolledJob job;
  job.position = time;
  job.stop = [stop] { stop(); };
  job.intervalMs = kPollMs;
  // A sub-second recording has nothing to divide by; a time past the end
  // shows as the end.
  job.progress = [&](int32_t t) {
    ShowStepProgress(label, text, MediaDuration > 0 ? std::clamp(t * 100.0 / MediaDuration, 0.0, 100.0) : 0.0);
  };
  job.cancelled = [this] { return CancelRequested; };
  const appbase::JobResult r = appbase::WaitForJob(job);
  if (r.Done()) {
    ProgressBar1.SetValue(100);
    EndStep(label, text, StepEnd::Finished);
    return true;
  }
  if (r.end == appbase::JobEnd::Stopped) {
    EndStep(label, text, StepEnd::Cancelled);
    return false;
  }
  // Any failure value ends the step: none of them is a time to wait on.
  EndStep(label, text, StepEnd::Failed);
  ui::MsgBox(ConversionError());
  return false;
}

bool frmWMV::RunConvertMediaStep() {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const std::string text = modLanguage::GetLangText(kSection, "lCvtMedia", "");
  if (!api.Zq2WMV || !api.Zq2WMVTime || !api.StopZq2WMV) {
    EndStep(lStep2, text, StepEnd::Failed);
    ui::MsgBox(plat::LibraryMissingText(bindings::kConvertLibrary));
    return false;
  }
  const std::string target = plat::PathJoin(WorkFolder, "media.wmv");
  StartStep(lStep2);
  const int32_t cursorMode = static_cast<int32_t>(LeadingNumber(session_.Project().RealCursor));
  if (api.Zq2WMV(session_.MediaFile().c_str(), session_.Folder().c_str(), target.c_str(), cursorMode) == 0) {
    EndStep(lStep2, text, StepEnd::Failed);
    ui::MsgBox(ConversionError());
    return false;
  }
  return PollConversion(lStep2, "lCvtMedia", api.Zq2WMVTime, api.StopZq2WMV);
}

bool frmWMV::RunConvertVideoStep() {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const std::string text = modLanguage::GetLangText(kSection, "lCvtVideo", "");
  if (!api.ZqVideo2WMV || !api.ZqVideo2WMVTime || !api.StopZqVideo2WMV) {
    EndStep(lStep3, text, StepEnd::Failed);
    ui::MsgBox(plat::LibraryMissingText(bindings::kConvertLibrary));
    return false;
  }
  const std::string folder = plat::PathJoin(WorkFolder, "video");
  if (modGlobal::RecreateFolder(folder) != 0) throw std::runtime_error("Cannot create " + folder);
  const std::string target = plat::PathJoin(folder, "video.wmv");
  StartStep(lStep3);
  if (api.ZqVideo2WMV(session_.MediaFile().c_str(), target.c_str()) == 0) {
    EndStep(lStep3, text, StepEnd::Failed);
    ui::MsgBox(ConversionError());
    return false;
  }
  return PollConversion(lStep3, "lCvtVideo", api.ZqVideo2WMVTime, api.StopZqVideo2WMV);
}

bool frmWMV::MoveResult() {
  modDebug::DebugStep = "Move to destination folder";
  ReplaceFolder(WorkFolder, Setup().destination);
  return true;
}
