#include "audioeditor/wave_samples.h"

#include <algorithm>

#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "plat/base/ticks.h"
#include "plat/ui/dialogs.h"

namespace audioeditor {
namespace {

constexpr char kSection[] = "frmAdvEditor";

std::string SamplingText(int32_t percent) {
  std::string t = modLanguage::GetLangText(kSection, "msgSampling", "Sampling... (%s%)");
  const size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, std::to_string(percent));
  return t;
}

}  // namespace

bool WaveSampler::Start(const std::string& path, int32_t startMs, int32_t endMs, int32_t nSamples, bool bUseIndex) {
  Join();
  if (endMs <= startMs || startMs < 0 || nSamples <= 0) return false;
  if (!api_.zqWaveSampling || !api_.zqGetWaveSamplingProgress) return false;
  buffer_.assign(static_cast<size_t>(nSamples), 0);
  started_ = true;
  if (api_.zqWaveSampling(path.c_str(), buffer_.data(), startMs, endMs, nSamples, bUseIndex ? 1 : 0) != 1) {
    // Refused: the progress word may be another job's.
    started_ = false;
    return false;
  }
  running_ = true;
  return true;
}

int32_t WaveSampler::Progress() const {
  if (!started_) return -1;
  const int32_t p = api_.zqGetWaveSamplingProgress();
  if (Ended(p)) running_ = false;
  return p;
}

void WaveSampler::Join() {
  // The library has no stop for a sampling: its worker reads one file to
  // its end or to the count, so waiting for it is bounded by that file.
  if (!running_) return;
  appbase::PolledJob worker;
  worker.position = [this] { return Ended(Progress()) ? -1 : 0; };
  worker.intervalMs = 5;
  // Called on the way out too: no window events run meanwhile.
  worker.wait = [](uint32_t ms) { plat::Sleep(ms); };
  appbase::WaitForJob(worker);
}

bool GetWaveSamples(const std::string& path, std::vector<int16_t>& samples, int32_t startMs, int32_t endMs,
                    int32_t nSamples, bool bUseIndex, ISamplingWindow& window, const bindings::AdvEditLibrary& api) {
  const bool wasEnabled = window.EditorEnabled();
  window.ShowProgress(modLanguage::GetLangText(kSection, "msgSampleWaves", "Sample Waves"), SamplingText(0));
  window.EnableEditor(false);
  auto done = [&](bool ok) {
    window.EnableEditor(wasEnabled);
    window.CloseProgress();
    if (!ok) ui::MsgBox(modLanguage::GetLangText(kSection, "msgSamplingFailure", "Failed to sample waves!"));
    return ok;
  };
  WaveSampler job(api);
  if (!job.Start(path, startMs, endMs, nSamples, bUseIndex)) return done(false);
  appbase::PolledJob sampling;
  sampling.position = [&job] {
    const int32_t p = job.Progress();
    return p < 0 ? p : std::min(p, 100);
  };
  sampling.doneAt = 100;
  sampling.intervalMs = 100;
  sampling.progress = [&window](int32_t p) { window.SetProgress(p, SamplingText(p)); };
  sampling.wait = [&window](uint32_t ms) { window.Pump(static_cast<int32_t>(ms)); };
  if (!appbase::WaitForJob(sampling).Done()) return done(false);
  window.SetProgress(100, SamplingText(100));
  window.Pump(300);
  samples = job.Samples();
  return done(true);
}

int32_t GetRulerInterval(int32_t spanMs, int32_t widthPx) {
  static constexpr int32_t kTable[] = {500, 1000, 5000, 10000, 30000, 60000, 300000, 600000, 1800000};
  if (spanMs <= 0) return 0;
  for (int i = 7; i >= 0; --i) {
    // Int(widthPx / (spanMs / v)) in whole numbers: no rounding at exactly 100.
    const int64_t px = int64_t{widthPx} * kTable[i] / spanMs;
    if (px < 100) return kTable[i + 1];
  }
  return kTable[0];
}

}  // namespace audioeditor
