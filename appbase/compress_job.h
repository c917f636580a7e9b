#pragma once
// The compression of a recording in place: re-compression, the re-packing of
// its moving sections as Xvid, the check of the copy, the project stored in
// it again, then the copy in the recording's place.  Until that move the
// recording is untouched, and whichever way the job ends no intermediate
// file stays behind.  The dialogs that compress (the compression dialog, the
// upload, the export step windows) each show its progress and its end.
#include <cstdint>
#include <functional>
#include <string>

#include "appbase/polled_job.h"
#include "appbase/project_session.h"

namespace appbase {

enum class CompressStep { Check, Optimize, Repack, Verify, Embed, Replace };

// Check's codes: an entry of a library is missing (the outcome names it);
// the recording's drive has not room for the two copies (the user was told).
inline constexpr int32_t kCompressLibraryMissing = -1000;
inline constexpr int32_t kCompressNoSpace = -1001;

struct CompressRequest {
  std::string media;                            // the recording
  std::string projectFolder;                    // holds the files stored into the copy
  std::string projectFileName = "project.zqp";  // in projectFolder
  std::string photoFile;                        // the project's photo, a name in projectFolder
  bool repack = true;                           // false: re-compression only
  // A recording compressed before is left as it is: Done, alreadyCompressed.
  bool skipCompressed = false;
  // The recording's drive must hold two copies of it (its message shown).
  bool checkDiskSpace = false;
  bool quietReplace = true;  // false: a failed move shows its own message
  uint32_t intervalMs = 300;
  // A pass whose position stays the same this long hangs: it is stopped and fails.
  uint64_t stallLimitMs = 120000;
  std::function<void(CompressStep)> stepStarted;
  std::function<void(CompressStep, int32_t position)> progress;
  std::function<bool()> cancelled;
};

struct CompressOutcome {
  JobEnd end = JobEnd::Failed;
  CompressStep step = CompressStep::Check;  // the step it ended in
  // Failed: the pass's failure value, kJobNotStarted, kJobStalled, or a
  // Check code; verification, storing and the move fail with 0.
  int32_t code = 0;
  const char* missingLibrary = nullptr;
  bool alreadyCompressed = false;
  bool Done() const { return end == JobEnd::Done; }
};

// A request for the session's recording, storing the session's project
// files into the copy; the rest as the defaults say.
CompressRequest CompressRequestFor(const ProjectSession& session);

std::string OptimizedFileOf(const std::string& media);  // media + ".o"
std::string RepackedFileOf(const std::string& media);   // media + ".o.o"

// Runs the whole job through the binding tables of the export and the core
// library, on the calling (window) thread.
CompressOutcome RunCompressJob(const CompressRequest& request);

}  // namespace appbase
