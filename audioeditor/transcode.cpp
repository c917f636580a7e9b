#include "audioeditor/transcode.h"

#include <stdlib.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "appbase/polled_job.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/wmedia/program_run.h"
#include "shared/projects/frmProgress.h"

namespace audioeditor {

namespace fs = std::filesystem;

namespace {

// A path given to ffmpeg as a plain file: no protocol or option is read
// from the name the user chose.
std::string AsFile(const std::string& path) { return "file:" + path; }

std::string WithPercent(std::string text, int32_t p) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(p));
  return text;
}

std::string TailOf(const std::string& path, std::streamoff bytes) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  const std::streamoff size = f.tellg();
  const std::streamoff from = std::max<std::streamoff>(0, size - bytes);
  f.seekg(from);
  std::string out(static_cast<size_t>(size - from), '\0');
  f.read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(f.gcount()));
  return out;
}

// A fresh, empty file "_zq_XXXXXX.wav" in folder; empty when none can be made.
std::string FreshWavName(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string name = plat::PathJoin(folder, "_zq_XXXXXX.wav");
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

}  // namespace

SourceFacts ProbeSource(const std::string& path, const TranscodePrograms& programs) {
  SourceFacts facts;
  std::string out;
  if (!plat::wmedia::ReadProgramOutput({programs.ffprobe, "-v", "error", "-show_entries",
                                        "format=duration:stream=codec_type", "-of", "default=nw=1", AsFile(path)},
                                       out, 1 << 16, 20000))
    return facts;
  facts.readable = true;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "codec_type=audio") facts.hasAudio = true;
    if (line == "codec_type=video") facts.hasVideo = true;
    if (line.rfind("duration=", 0) == 0) {
      try {
        facts.durationMs = static_cast<int64_t>(std::stod(line.substr(9)) * 1000.0);
      } catch (const std::exception&) {
        facts.durationMs = 0;  // "N/A": progress then shows no percentage
      }
    }
  }
  return facts;
}

int64_t LastProgressMs(const std::string& progressText) {
  const std::string key = "out_time_us=";
  size_t at = progressText.rfind(key);
  // The last line may be cut off by the writer: take the last whole one.
  while (at != std::string::npos) {
    const size_t end = progressText.find('\n', at);
    if (end != std::string::npos) {
      try {
        const long long us = std::stoll(progressText.substr(at + key.size(), end - at - key.size()));
        return us < 0 ? -1 : us / 1000;
      } catch (const std::exception&) {
        return -1;
      }
    }
    if (at == 0) break;
    at = progressText.rfind(key, at - 1);
  }
  return -1;
}

TranscodeResult TranscodeWithFfmpeg(QWidget* owner, const std::string& srcPath, const std::string& tempFolder,
                                    std::string& outPath, const TranscodeTexts& texts,
                                    const TranscodePrograms& programs) {
  outPath.clear();
  const SourceFacts facts = ProbeSource(srcPath, programs);
  if (!facts.readable || !facts.hasAudio) {
    ui::MsgBox(facts.readable && facts.hasVideo ? texts.noAudio : texts.unsupported, ui::vbOKOnly, texts.messageTitle);
    return TranscodeResult::Refused;
  }
  const std::string wav = FreshWavName(tempFolder);
  if (wav.empty()) {
    ui::MsgBox(texts.failure);
    return TranscodeResult::Failed;
  }
  const std::string progressFile = wav + ".progress";
  const auto cleanUp = [&] {
    std::error_code ec;
    fs::remove(wav, ec);
    fs::remove(progressFile, ec);
  };
  plat::Process ffmpeg;
  plat::StartOptions hidden;
  hidden.hidden = true;
  if (!ffmpeg.Start({programs.ffmpeg,
                     "-nostdin",
                     "-v",
                     "error",
                     "-y",
                     "-i",
                     AsFile(srcPath),
                     "-map",
                     "0:a:0",
                     "-vn",
                     "-sn",
                     "-dn",
                     "-ac",
                     "1",
                     "-ar",
                     std::to_string(kTranscodeRate),
                     "-c:a",
                     "pcm_s16le",
                     "-f",
                     "wav",
                     "-progress",
                     AsFile(progressFile),
                     AsFile(wav)},
                    hidden)) {
    cleanUp();
    ui::MsgBox(texts.failure);
    return TranscodeResult::Failed;
  }
  const bool wasEnabled = owner ? owner->isEnabled() : true;
  frmProgress progress(owner);
  progress.Init(texts.caption, WithPercent(texts.progress, 0));
  progress.AllowCancel(texts.cancel);
  progress.Show(false);
  ui::DoEvents();
  if (owner) owner->setEnabled(false);
  // A window stays usable under its disabled owner only when enabled itself.
  progress.setEnabled(true);
  const auto close = [&] {
    if (owner) owner->setEnabled(wasEnabled);
    progress.Finish();
    progress.Unload();
  };
  int32_t shown = -1;
  appbase::PolledJob job;
  // Its exit code tells how the program ended.
  job.position = [&] { return ffmpeg.IsRunning() ? 0 : -1; };
  job.stop = [&] {
    ffmpeg.Terminate();
    ffmpeg.Wait(5000);
  };
  job.intervalMs = 100;
  job.progress = [&](int32_t) {
    const int64_t doneMs = LastProgressMs(TailOf(progressFile, 4096));
    if (facts.durationMs > 0 && doneMs >= 0) {
      const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(doneMs * 100 / facts.durationMs, 0, 100));
      if (p != shown) {
        shown = p;
        progress.ProgBar.setValue(p);
        progress.lStatus.SetCaption(WithPercent(texts.progress, p));
      }
    }
  };
  job.cancelled = [&] { return progress.CancelAsked(); };
  if (appbase::WaitForJob(job).end == appbase::JobEnd::Stopped) {
    close();
    cleanUp();
    return TranscodeResult::Cancelled;
  }
  const uint32_t code = ffmpeg.ExitCode();
  close();
  std::error_code ec;
  const uintmax_t size = fs::file_size(wav, ec);
  std::error_code ignored;
  fs::remove(progressFile, ignored);
  // A WAV of its header alone holds no sound to import.
  if (code != 0 || ec || size <= 44) {
    cleanUp();
    ui::MsgBox(texts.failure);
    return TranscodeResult::Failed;
  }
  outPath = wav;
  return TranscodeResult::Done;
}

}  // namespace audioeditor
