// CEditor: the control object, its window and the start of the two jobs.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editctl/editor_iface.h"
#include "editctl/editor_trace.h"
#include "editctl/job_state.h"
#include "editctl/split_command.h"
#include "plat/base/job_threads.h"
#include "plat/base/paths.h"
#include "plat/msg/msg.h"

namespace editctl {
namespace {

// The non-empty lines of a text (LF or CR LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    std::string line = text.substr(from, to - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(std::move(line));
    from = to + 1;
  }
  return out;
}

class CEditor : public IEditor {
 public:
  CEditor() {
    window_.OnEvent = [this](uint32_t msg, uintptr_t, intptr_t) { Fire(msg); };
  }
  // Waits for the workers: their files and state stay theirs until they end.
  ~CEditor() override {
    window_.OnEvent = nullptr;
    workers_.StopAll();
  }

  int32_t Append(const char* i1, const char* i2, const char* o) override {
    auto job = std::make_shared<AppendJob>();
    job->in1 = zq::StdFile(i1, "rb");
    if (job->in1) job->in2 = zq::StdFile(i2, "rb");
    if (!job->in1 || !job->in2 || !o || !job->out.Create(o)) {
      EditorTrace("CEditor::Append file open error");
      AppendProgress() = -2;
      return S_OK;
    }
    job->hwnd = window_.hWnd();
    AppendProgress() = 0;
    Start(
        "zqAppendJob", [job] { DoAppend(*job); }, [] { AppendProgress() = -2; });
    return S_OK;
  }

  int32_t get_AppendFrameTime(int32_t* pVal) override {
    if (pVal) *pVal = AppendProgress().load();
    return S_OK;
  }

  int32_t Split(const char* filename, const char* cmdfile) override { return StartSplit(filename, cmdfile, nullptr, nullptr); }

  int32_t SplitJoin(const char* filename, const char* cmdfile, const char* pieces, const char* o) override {
    return StartSplit(filename, cmdfile, pieces ? pieces : "", o ? o : "");
  }

  int32_t CancelSplit() override {
    SplitRunFlag() = 0;
    return S_OK;
  }

  int32_t get_SplitFrameTime(int32_t* pVal) override {
    if (pVal) *pVal = SplitProgress().load();
    return S_OK;
  }

  void Advise(IEditorEvents* sink) override {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
  }
  void Unadvise(IEditorEvents* sink) override { std::erase(sinks_, sink); }
  uint32_t hWnd() const override { return window_.hWnd(); }

 private:
  // pieces and o: the join of SplitJoin; null for a plain split.
  int32_t StartSplit(const char* filename, const char* cmdfile, const char* pieces, const char* o) {
    auto job = std::make_shared<SplitJob>();
    job->source = zq::StdFile(filename, "rb");
    job->commands = zq::StdFile(cmdfile, "rb");
    char real[PATH_MAX];
    if (job->commands && ::realpath(cmdfile, real)) job->commandFolder = plat::FolderOf(real);
    job->hwnd = window_.hWnd();
    SplitProgress() = 0;
    bool joinable = true;
    if (o) {
      job->joinTarget = o;
      for (const std::string& name : Lines(pieces)) {
        const std::string path = PiecePath(job->commandFolder, name);
        // A piece that cannot be one of the file's never joins.
        if (path.empty() || std::find(job->joinPieces.begin(), job->joinPieces.end(), path) != job->joinPieces.end())
          joinable = false;
        job->joinPieces.push_back(path);
      }
      if (job->joinTarget.empty() || job->joinPieces.empty()) joinable = false;
    }
    // Nothing to split: the job ends at once, as a worker would.
    auto endAtOnce = [hwnd = job->hwnd] {
      plat::PostMessage(hwnd, kSplitFinishedMessage, 0, 0);
      SplitProgress() = -1;
    };
    if (!job->source || !job->commands || !joinable) {
      EditorTrace("CEditor::Split file open error");
      endAtOnce();
      return S_OK;
    }
    Start(
        "zqSplitJob", [job] { DoSplit(*job); }, endAtOnce);
    return S_OK;
  }

  // noThread: the job's own failure, when no thread can be had for it.
  template <typename Body, typename Fail>
  void Start(const char* name, Body body, Fail noThread) {
    if (workers_.Start(name, std::move(body))) return;
    EditorTrace("CEditor: no thread for %s", name);
    noThread();
  }

  // On the host's thread; a sink may unadvise itself while it is called.
  void Fire(uint32_t msg) {
    const std::vector<IEditorEvents*> sinks = sinks_;
    for (IEditorEvents* s : sinks) {
      if (std::find(sinks_.begin(), sinks_.end(), s) == sinks_.end()) continue;
      if (msg == kSplitFinishedMessage) s->OnSplitFinished();
      if (msg == kAppendFinishedMessage) s->OnAppendFinish();
    }
  }

  plat::com::EventWindow window_;
  std::vector<IEditorEvents*> sinks_;
  plat::JobThreads workers_;
};

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace
}  // namespace editctl

extern "C" BRV_EXPORT plat::com::ComObject* BrvCreateObject(const char* progId) {
  using namespace editctl;
  if (!progId) return nullptr;
  const std::string id = progId;
  if (id != kEditorProgId && id != kEditorProgIdVersion) return nullptr;
  return new (std::nothrow) CEditor;
}

extern "C" BRV_EXPORT int32_t DllRegisterServer() {
  const std::string path = editctl::ModulePath();
  if (path.empty()) return 0;
  return plat::com::RegisterServer(editctl::kEditorProgIdVersion, path) &&
                 plat::com::RegisterServer(editctl::kEditorProgId, path)
             ? 1
             : 0;
}

extern "C" BRV_EXPORT int32_t DllUnregisterServer() {
  plat::com::UnregisterClass(editctl::kEditorProgIdVersion);
  plat::com::UnregisterClass(editctl::kEditorProgId);
  return 1;
}
