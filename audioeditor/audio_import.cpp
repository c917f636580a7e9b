#include "audioeditor/audio_import.h"

#include <QWidget>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "appbase/polled_job.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/frmProgress.h"

namespace audioeditor {

namespace fs = std::filesystem;

namespace {

std::string LowerTail(const std::string& path) {
  std::string tail = path.size() >= 3 ? path.substr(path.size() - 3) : path;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail;
}

std::string WithPercent(std::string text, int32_t p) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(p));
  return text;
}

}  // namespace

std::string ImportTrackName(const std::string& folder, const std::string& srcPath) {
  const fs::path src(srcPath);
  const std::string name = src.filename().string();
  std::error_code ec;
  std::string candidate = (fs::path(folder) / (name + ".zqa")).string();
  if (!fs::exists(candidate, ec)) return candidate;
  const std::string stem = src.stem().string(), ext = src.extension().string();
  for (int n = 2;; ++n) {
    candidate = (fs::path(folder) / (stem + "(" + std::to_string(n) + ")" + ext + ".zqa")).string();
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

std::string StepCaption(const ImportTexts& texts, const char* step) {
  std::string out = texts.stepNum;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, step);
  return out + " - " + texts.caption;
}

ImportRoad ImportRoadOf(const std::string& srcPath, int32_t constFrameRate) {
  const std::string tail = LowerTail(srcPath);
  if (tail == "wav") return ImportRoad::Wave;
  if (tail == "wma") return ImportRoad::WindowsMedia;
  if (tail == "wmv") {
    if (constFrameRate == -3) return ImportRoad::BadPath;
    if (constFrameRate == 1 || constFrameRate == -1) return ImportRoad::WindowsMedia;
  }
  return ImportRoad::NeedsTranscoding;
}

int32_t ImportAudioFile(QWidget* owner, const std::string& srcPath, const std::string& folder, std::string& zqaPath,
                        const ImportTexts& texts, const bindings::AdvEditLibrary& api, int32_t stallMs,
                        const TranscodePrograms& programs) {
  if (!api.zqImportWave || !api.zqImportWmv || !api.GetImportProgress || !api.zqaGetDuration ||
      !api.IsWmvConstFrmRate) {
    ui::MsgBox(texts.failure);
    return 0;
  }
  const int32_t rate = LowerTail(srcPath) == "wmv" ? api.IsWmvConstFrmRate(srcPath.c_str()) : 0;
  ImportRoad road = ImportRoadOf(srcPath, rate);
  if (road == ImportRoad::BadPath) {
    ui::MsgBox("Import failed! Path is not valid!");
    return 0;
  }
  zqaPath = ImportTrackName(folder, srcPath);
  std::string source = srcPath, transcoded;
  std::string caption = texts.caption;
  if (road == ImportRoad::NeedsTranscoding) {
    TranscodeTexts tt = texts.transcode;
    tt.caption = StepCaption(texts, "1/2");
    if (TranscodeWithFfmpeg(owner, srcPath, plat::TempFolder(), transcoded, tt, programs) != TranscodeResult::Done)
      return 0;
    source = transcoded;
    road = ImportRoad::Wave;
    caption = StepCaption(texts, "2/2");
  }
  // The transcoded file goes on every road out of here.
  struct RemoveOnExit {
    const std::string& path;
    ~RemoveOnExit() {
      std::error_code ec;
      if (!path.empty()) fs::remove(path, ec);
    }
  } removeTranscoded{transcoded};
  const bool wasEnabled = owner ? owner->isEnabled() : true;
  frmProgress progress(owner);
  progress.Init(caption, WithPercent(texts.progress, 0));
  progress.Show(false);
  ui::DoEvents();
  if (owner) owner->setEnabled(false);
  const auto failed = [&] {
    if (owner) owner->setEnabled(wasEnabled);
    progress.Finish();
    progress.Unload();
    std::error_code ec;
    fs::remove(zqaPath, ec);
    ui::MsgBox(texts.failure);
    return 0;
  };
  const int32_t started = road == ImportRoad::Wave ? api.zqImportWave(source.c_str(), zqaPath.c_str())
                                                   : api.zqImportWmv(source.c_str(), zqaPath.c_str(), 1);
  if (started != 1) return failed();
  const appbase::PolledJob job = appbase::PercentJob([&api] { return api.GetImportProgress(); }, stallMs, [&](int32_t p) {
    progress.ProgBar.setValue(p);
    progress.lStatus.SetCaption(WithPercent(texts.progress, p));
  });
  if (!appbase::WaitForJob(job).Done()) return failed();
  progress.ProgBar.setValue(100);
  progress.lStatus.SetCaption(WithPercent(texts.progress, 100));
  const int32_t duration = api.zqaGetDuration(zqaPath.c_str());
  // A source without sound gives nothing to place.
  if (duration <= 0) return failed();
  if (owner) owner->setEnabled(wasEnabled);
  progress.Finish();
  progress.Unload();
  return duration;
}

}  // namespace audioeditor
