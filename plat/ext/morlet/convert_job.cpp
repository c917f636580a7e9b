#include "plat/ext/morlet/convert_job.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "plat/base/export.h"
#include "plat/base/job_thread.h"
#include "plat/ext/morlet/morlet.h"

namespace morlet {
namespace {

std::atomic<int32_t> gTime{kEnded};
std::mutex gLock;
plat::JobThread gJob;

void RemovePart(const Job& job) {
  std::error_code ec;
  std::filesystem::remove(job.part, ec);
}

}  // namespace

bool StartJob(const char* name, const Job& job, std::function<int32_t(const Job&)> convert) {
  std::lock_guard<std::mutex> g(gLock);
  gJob.Stop();
  gTime = 0;
  const bool started = gJob.Start(name, [job, convert] {
    int32_t end = convert(job);
    if (end == kEnded) {
      std::error_code ec;
      std::filesystem::rename(job.part, job.destination, ec);
      if (ec) end = kFailed;
    }
    if (end != kEnded) RemovePart(job);
    gTime = end;
  }, [job] {
    RemovePart(job);
    gTime = kFailed;
  });
  if (!started) {
    RemovePart(job);
    gTime = kFailed;
  }
  return started;
}

void ReportTime(int32_t timeMs) {
  if (timeMs >= 0) gTime = timeMs;
}

bool StopRequested() { return gJob.StopRequested(); }

}  // namespace morlet

using namespace morlet;

extern "C" BRV_EXPORT int32_t GetConvertTime() { return gTime.load(); }

extern "C" BRV_EXPORT int32_t StopConvert() {
  std::lock_guard<std::mutex> g(gLock);
  gJob.Stop();
  if (gTime.load() >= 0) gTime = kFailed;
  return 1;
}
