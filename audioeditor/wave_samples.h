#pragma once
// The values a waveform segment draws, fetched by the advanced-edit
// library's worker while a progress window shows the share done, and the
// tick spacing of the time ruler.
#include <cstdint>
#include <string>
#include <vector>

#include "appbase/bindings/advedit_library.h"

namespace audioeditor {

// One sampling job.  The job writes only into the sampler's own buffer, and
// the sampler outlives the job: Join (and the destructor) waits until the
// library's worker has ended.  UI thread only.
class WaveSampler {
 public:
  explicit WaveSampler(const bindings::AdvEditLibrary& api) : api_(api) {}
  ~WaveSampler() { Join(); }
  WaveSampler(const WaveSampler&) = delete;
  WaveSampler& operator=(const WaveSampler&) = delete;

  // False, with nothing started, for an empty or backward range, no values
  // asked for, an unbound library or a job of the library still running.
  bool Start(const std::string& path, int32_t startMs, int32_t endMs, int32_t nSamples, bool bUseIndex);
  // The library's 0..100, -1 failed; -1 when no job was started.
  int32_t Progress() const;
  bool Running() const { return running_; }
  void Join();
  // The values; those past the range's own sample count stay 0.
  const std::vector<int16_t>& Samples() const { return buffer_; }

 private:
  bool Ended(int32_t p) const { return p < 0 || p >= 100; }
  const bindings::AdvEditLibrary& api_;
  std::vector<int16_t> buffer_;
  mutable bool running_ = false;
  bool started_ = false;
};

// The window around a sampling: the editor window's state and the progress
// window.  The window issue shows frmProgress through it.
class ISamplingWindow {
 public:
  virtual ~ISamplingWindow() = default;
  virtual bool EditorEnabled() const = 0;
  virtual void EnableEditor(bool enabled) = 0;
  virtual void ShowProgress(const std::string& caption, const std::string& text) = 0;
  virtual void SetProgress(int32_t percent, const std::string& text) = 0;
  // Finishes and unloads the progress window.
  virtual void CloseProgress() = 0;
  // Sleeps ms with window messages pumped.
  virtual void Pump(int32_t ms) = 0;
};

// True when all values were fetched into samples (nSamples of them).  A
// failure says "Failed to sample waves!" and answers false.
bool GetWaveSamples(const std::string& path, std::vector<int16_t>& samples, int32_t startMs, int32_t endMs,
                    int32_t nSamples, bool bUseIndex, ISamplingWindow& window,
                    const bindings::AdvEditLibrary& api = bindings::AdvEditLib());

// The smallest ruler interval at least 100 pixels wide (500 at the finest,
// 1800000 at the coarsest); 0 for a span that is not positive.
int32_t GetRulerInterval(int32_t spanMs, int32_t widthPx);

}  // namespace audioeditor
