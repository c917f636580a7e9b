// The import exports: WAV and Windows Media files into audio-track files,
// on the import family's worker, polled through GetImportProgress.
#include <cstring>
#include <string>

#include "advedit/adv_exports.h"
#include "advedit/adv_trace.h"
#include "advedit/adv_types.h"
#include "advedit/import_exports.h"
#include "advedit/wave_import.h"
#include "advedit/wmv_import.h"
#include "plat/base/job_family.h"
#include "plat/base/job_progress.h"

namespace advedit {
namespace {

bool TakeImportPath(const char* p, std::string& out) {
  if (!p) return false;
  const size_t n = strnlen(p, kMaxPath + 1);
  if (n == 0 || n > kMaxPath) return false;
  out.assign(p, n);
  return true;
}

ProgressFn Phase(int i) {
  return [i](int32_t v) { ImportProgress().SetPhase(i, v); };
}

}  // namespace
}  // namespace advedit

using namespace advedit;

extern "C" {

int32_t zqImportWave(const char* wavPath, const char* trackPath) {
  std::string wav, track;
  if (!TakeImportPath(wavPath, wav) || !TakeImportPath(trackPath, track)) {
    if (!ImportJobs().Running()) ImportProgress().Fail();
    return 0;
  }
  const bool started = ImportJobs().Start(
      [] { ImportProgress().Start({60, 35, 5}); },
      [wav, track] {
        const int32_t ms = ImportWaveFile(wav, track, AudioBitrate() > 0 ? AudioBitrate() : 32, Phase(0), Phase(1));
        ImportJobs().Finish([ms] {
          if (ms <= 0) {
            ImportProgress().Fail();
            return;
          }
          ImportProgress().Finish();
        });
      },
      [] { ImportProgress().Fail(); });
  return started ? 1 : 0;
}

int32_t zqImportWmv(const char* sourcePath, const char* trackPath, int32_t mode) {
  std::string src, track;
  if (!TakeImportPath(sourcePath, src) || !TakeImportPath(trackPath, track)) {
    if (!ImportJobs().Running()) ImportProgress().Fail();
    return 0;
  }
  const bool audioOnly = mode == 1;
  const bool started = ImportJobs().Start(
      [audioOnly] {
        if (audioOnly)
          ImportProgress().Start({45, 50, 0, 5});
        else
          ImportProgress().Start({15, 15, 60, 10});
      },
      [src, track, audioOnly] {
        WmvImportProgress p;
        // The last step reaches 100 only with the job's end (Finish below),
        // so that a poller who sees 100 may start the next import at once.
        for (int i = 0; i < 3; ++i) p.phase[i] = Phase(i);
        const int32_t r = ImportWmvFile(src, track, audioOnly, AudioBitrate() > 0 ? AudioBitrate() : 32, p);
        ImportJobs().Finish([r, audioOnly] {
          if (r < 0) {
            ImportProgress().Fail(r == -2 ? -2 : -1);
            return;
          }
          // A file without pictures has no camera step to wait for.
          if (!audioOnly && ImportProgress().Phase(2) < 100) ImportProgress().SetPhase(2, 100);
          ImportProgress().Finish();
        });
      },
      [] { ImportProgress().Fail(); });
  return started ? 1 : 0;
}

int32_t IsWmvConstFrmRate(const char* path) {
  if (!path) return -3;
  const size_t n = strnlen(path, 261);
  if (n == 0 || n > 260) return -3;
  return advedit::IsWmvConstFrmRate(std::string(path, n));
}

}  // extern "C"
