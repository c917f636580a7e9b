#include "ext/morlet/convert_job.h"

#include <filesystem>
#include <utility>

#include "ext/morlet/morlet.h"
#include "plat/base/export.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"

namespace morlet {
namespace {

plat::JobFamily gJob{"morlet"};
plat::JobPosition gTime{gJob, "morlet", kEnded, kFailed};

void RemovePart(const Job& job) {
  std::error_code ec;
  std::filesystem::remove(job.part, ec);
}

int32_t Run(const Job& job, const std::function<int32_t(const Job&)>& convert) {
  int32_t end = kFailed;
  try {
    end = convert(job);
  } catch (...) {
    RemovePart(job);
    throw;
  }
  if (end == kEnded) {
    std::error_code ec;
    std::filesystem::rename(job.part, job.destination, ec);
    if (ec) end = kFailed;
  }
  if (end != kEnded) RemovePart(job);
  return end;
}

}  // namespace

bool StartJob(const char* name, const Job& job, std::function<int32_t(const Job&)> convert) {
  const bool started = gTime.Start(
      [&]() -> plat::JobPosition::Body { return [job, convert = std::move(convert)] { return Run(job, convert); }; },
      plat::JobFamily::IfRunning::Stop, name);
  if (!started) RemovePart(job);
  return started;
}

void ReportTime(int32_t timeMs) {
  if (timeMs >= 0) gTime = timeMs;
}

bool StopRequested() { return gJob.StopRequested(); }

}  // namespace morlet

using namespace morlet;

extern "C" BRV_EXPORT int32_t GetConvertTime() { return gTime.Read(); }

extern "C" BRV_EXPORT int32_t StopConvert() {
  gJob.Stop([] {
    if (gTime.Read() >= 0) gTime = kFailed;
  });
  return 1;
}
