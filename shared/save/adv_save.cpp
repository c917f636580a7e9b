#include "shared/save/adv_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "appbase/polled_job.h"
#include "plat/base/file_io.h"
#include "plat/base/ticks.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "shared/projects/frmProgress.h"

namespace audioeditor {

namespace {

std::string WithPercent(std::string text, int32_t p) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(p));
  return text;
}

bool SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool DoZqAdvSave(QWidget* owner, const std::string& outFolder, const std::string& srcText, int32_t nSrc,
                 const std::vector<::AudioSegRecord>& audio, const std::vector<::FrameSegRecord>& frames,
                 const AdvSaveTexts& texts, const bindings::AdvEditLibrary& api, int32_t stallMs) {
  const bool wasEnabled = owner ? owner->isEnabled() : true;
  frmProgress progress(owner);
  progress.Init(texts.caption, WithPercent(texts.progress, 0));
  progress.Show(false);
  if (owner) owner->setEnabled(false);
  const auto finish = [&] {
    if (owner) owner->setEnabled(wasEnabled);
    progress.Finish();
    progress.Unload();
  };
  if (!api.zqAdvSave || !api.zqGetSavePercent ||
      api.zqAdvSave(outFolder.c_str(), srcText.c_str(), nSrc, audio.data(), static_cast<int32_t>(audio.size()),
                    frames.data(), static_cast<int32_t>(frames.size())) != 1) {
    finish();
    ui::MsgBox(texts.failure);
    return false;
  }
  // A job that stops moving is as good as failed: the new file is not used.
  const appbase::PolledJob job = appbase::PercentJob([&api] { return api.zqGetSavePercent(); }, stallMs, [&](int32_t p) {
    progress.ProgBar.setValue(p);
    progress.lStatus.SetCaption(WithPercent(texts.progress, p));
  });
  if (!appbase::WaitForJob(job).Done()) {
    finish();
    ui::MsgBox(texts.failure);
    return false;
  }
  progress.ProgBar.setValue(100);
  progress.lStatus.SetCaption(WithPercent(texts.progress, 100));
  finish();
  return true;
}

bool ReplaceFileRetry(const std::string& source, const std::string& target, int tries, int waitMs,
                      const std::function<bool(const std::string& copy)>& prepare) {
  namespace fs = std::filesystem;
  const std::string copy = target + ".adv.new";
  for (int i = 0; i < tries; ++i) {
    std::error_code ec;
    fs::remove(copy, ec);
    bool ok = fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec) && !ec;
    // A copy refused by prepare is refused again: no retry.
    if (ok && prepare && !prepare(copy)) {
      fs::remove(copy, ec);
      return false;
    }
    // The copy has the bits of the temporary file: the user's file keeps its own.
    if (ok) plat::KeepModeOf(target, copy);
    ok = ok && SyncFile(copy);
    if (ok) {
      fs::rename(copy, target, ec);
      ok = !ec;
    }
    if (ok) {
      SyncFolderOf(target);
      fs::remove(source, ec);
      return true;
    }
    fs::remove(copy, ec);
    ui::DoEvents();
    plat::Sleep(static_cast<uint32_t>(std::max(0, waitMs)));
  }
  return false;
}

}  // namespace audioeditor
