#pragma once
// The library's one conversion job: every conversion writes its destination
// through "<destination>.part" on the one worker thread, reports the media
// time reached through GetConvertTime and is stopped by StopConvert.
#include <cstdint>
#include <functional>
#include <string>

namespace morlet {

struct Job {
  std::string source, destination, part;
};

// Stops a running job, then runs convert(job) on the worker thread.  The
// conversion returns kEnded once it has written job.part completely (it is
// then renamed to the destination) or an end code; on any other end the
// part file is removed.  False when no thread could be started.
bool StartJob(const char* name, const Job& job, std::function<int32_t(const Job&)> convert);
// For conversions: the media time reached, and whether to stop.
void ReportTime(int32_t timeMs);
bool StopRequested();

}  // namespace morlet
