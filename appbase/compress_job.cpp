#include "appbase/compress_job.h"

#include <filesystem>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/project_file.h"
#include "plat/base/paths.h"

namespace appbase {

CompressRequest CompressRequestFor(const ProjectSession& session) {
  CompressRequest request;
  request.media = session.MediaFile();
  request.projectFolder = session.Folder();
  request.projectFileName = session.ProjectFileName();
  request.photoFile = session.Project().PhotoFile;
  return request;
}

std::string OptimizedFileOf(const std::string& media) { return media + ".o"; }
std::string RepackedFileOf(const std::string& media) { return media + ".o.o"; }

namespace {

const char* MissingLibrary(const CompressRequest& r, const bindings::ConvertLibrary& api,
                           const bindings::CoreLibrary& core) {
  if (!api.Optimize || !api.OptimizedFrameTime || !api.StopOptimize || (r.skipCompressed && !api.GetOptimizeLevel) ||
      (r.repack && (!api.XvidStart || !api.XvidTime || !api.XvidStop)))
    return bindings::kConvertLibrary;
  if (!core.verifyWholeZqFile || !core.SetExtendDataInProject) return bindings::kCoreLibrary;
  return nullptr;
}

// One pass of a library job on `step`, from its start to its end.
JobResult RunPass(const CompressRequest& r, CompressStep step, std::function<bool()> start, int32_t (*position)(),
                  int32_t (*stop)()) {
  if (r.stepStarted) r.stepStarted(step);
  PolledJob job;
  job.start = std::move(start);
  job.position = position;
  job.stop = [stop] { stop(); };
  job.intervalMs = r.intervalMs;
  job.stallLimitMs = r.stallLimitMs;
  if (r.progress) job.progress = [&r, step](int32_t p) { r.progress(step, p); };
  job.cancelled = r.cancelled;
  return WaitForJob(job);
}

}  // namespace

CompressOutcome RunCompressJob(const CompressRequest& r) {
  const bindings::ConvertLibrary& api = bindings::ConvertLib();
  const bindings::CoreLibrary& core = bindings::CoreLib();
  CompressOutcome out;
  if (const char* missing = MissingLibrary(r, api, core)) {
    out.code = kCompressLibraryMissing;
    out.missingLibrary = missing;
    return out;
  }
  if (r.skipCompressed && api.GetOptimizeLevel(r.media.c_str()) != 0) {
    out.end = JobEnd::Done;
    out.alreadyCompressed = true;
    return out;
  }
  if (r.checkDiskSpace) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(r.media, ec);
    if (!modGlobal::CheckDiskSpace(plat::FolderOf(r.media), ec ? 0.0 : 2.0 * static_cast<double>(bytes), false)) {
      out.code = kCompressNoSpace;
      return out;
    }
  }
  const std::string optimized = OptimizedFileOf(r.media), repacked = RepackedFileOf(r.media);
  // Whichever way the job ends, even by a throw, what it made on the way
  // goes; once moved, the copy is the recording and no longer there.
  struct RemoveOnExit {
    const std::string &a, &b;
    ~RemoveOnExit() {
      modGlobal::RemoveFile(a);
      modGlobal::RemoveFile(b);
    }
  } cleanUp{optimized, repacked};
  auto end = [&](JobEnd how, CompressStep step, int32_t code) {
    out.end = how;
    out.step = step;
    out.code = code;
    return out;
  };
  const std::string& media = r.media;
  JobResult pass = RunPass(
      r, CompressStep::Optimize, [&] { return api.Optimize(media.c_str(), optimized.c_str()) != 0; },
      api.OptimizedFrameTime, api.StopOptimize);
  if (!pass.Done()) return end(pass.end, CompressStep::Optimize, pass.code);

  std::string copy = optimized;
  if (r.repack) {
    pass = RunPass(
        r, CompressStep::Repack, [&] { return api.XvidStart(optimized.c_str(), repacked.c_str()) != 0; }, api.XvidTime,
        api.XvidStop);
    if (!pass.Done()) return end(pass.end, CompressStep::Repack, pass.code);
    modGlobal::RemoveFile(optimized);
    copy = repacked;
  }

  if (r.stepStarted) r.stepStarted(CompressStep::Verify);
  if (!plat::IsFile(copy) || core.verifyWholeZqFile(copy.c_str()) != 1)
    return end(JobEnd::Failed, CompressStep::Verify, 0);

  // A copy without the project would lose it once it took the recording's place.
  if (r.stepStarted) r.stepStarted(CompressStep::Embed);
  const std::string& folder = r.projectFolder;
  const std::string project = plat::PathJoin(folder, r.projectFileName);
  const std::string cursor = plat::PathJoin(folder, "icons/cursor.gif");
  // The photo's name comes from the project: it must name a file of the folder.
  const std::string photo = plat::PathInFolder(folder, r.photoFile);
  const std::string points = plat::PathJoin(folder, "inteIndex.txt");
  if (core.SetExtendDataInProject(copy.c_str(), project.c_str(), cursor.c_str(), photo.c_str(), points.c_str()) != 0)
    return end(JobEnd::Failed, CompressStep::Embed, 0);

  if (r.stepStarted) r.stepStarted(CompressStep::Replace);
  if (!modGlobal::ReplaceFileWith(copy, media, r.quietReplace)) return end(JobEnd::Failed, CompressStep::Replace, 0);
  return end(JobEnd::Done, CompressStep::Replace, 0);
}

}  // namespace appbase
