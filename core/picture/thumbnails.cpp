// Key-frame thumbnails: one at once (CreateThumbNail) or a list of them on a
// builder thread (ThumbCreate2, polled with ThumbTime).
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/picture/key_frame_picture.h"
#include "core/picture/picture_exports.h"
#include "plat/base/job_thread.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"

namespace picture {
namespace {

// The one job of the library; a new job clears it.  The builder's run flag
// is the job's: the builder clears it when it ends, a stop clears it to end
// the builder, and so does the library's unloading or the process's exit.
struct ThumbnailJob {
  std::atomic<int32_t> progress{0};
  int32_t boxWidth = 0, boxHeight = 0;
  zq::StdFile mediaFile;
  zq::StdFile timeList;
  std::string folder;
  plat::JobThread builder;  // last: joined before the files above go
};

ThumbnailJob g_job;
std::mutex g_jobMutex;  // exports that start or stop the job

// The decoders of one job, loaded for it and released after it.
struct JobDecoders {
  zqcore::JpegComponent jpeg;
  KeyFrameDecoders dec;
  JobDecoders() {
    if (jpeg.Load(zqcore::JpegComponent::Side::Decompress) == plat::BindStatus::Ok) {
      dec.jpeg = &jpeg;
    }
    dec.jxr = CreateJxrFactories();
  }
  ~JobDecoders() { ReleaseJxrFactories(dec.jxr); }
};

void BuildAll(ThumbnailJob* job) {
  zq::HeaderAndIndex hi;
  if (zq::LoadHeaderAndIndex(job->mediaFile.get(), hi)) {
    JobDecoders d;
    int t = 0;
    while (job->builder.run.load() && std::fscanf(job->timeList.get(), "%d", &t) == 1) {
      if (t < 0 || static_cast<uint32_t>(t) > hi.header.durationMs) continue;
      KeyFramePicture pic;
      const DecodeResult r = DecodeKeyFramePicture(job->mediaFile.get(), hi, t, d.dec, pic);
      if (r == DecodeResult::ReadFailed) break;
      if (r != DecodeResult::Ok) continue;
      TraceMessage("buildThumbNail %d", pic.timeMs);
      const std::string path = plat::PathJoin(job->folder, std::to_string(pic.timeMs) + ".jpg");
      WriteThumbnail(pic, path.c_str(), job->boxWidth, job->boxHeight);
      job->progress = t;
      std::this_thread::yield();
    }
  }
}

// The job's end, also after a failure.
void EndJob(ThumbnailJob* job) {
  job->mediaFile.Close();
  job->timeList.Close();
  job->builder.run = 0;
  job->progress = -1;
}

int32_t StopLocked() {
  if (!g_job.builder.Joinable()) return 0;
  g_job.builder.Stop();
  return 1;
}

}  // namespace
}  // namespace picture

using namespace picture;

extern "C" int32_t ThumbCreate(const char* mediaPath, const char* timeListPath) {
  return ThumbCreate2(mediaPath, timeListPath, "thumbnails", 120, 90);
}

extern "C" int32_t ThumbCreate2(const char* mediaPath, const char* timeListPath,
                                const char* folderName, int32_t boxWidth, int32_t boxHeight) {
  std::lock_guard lock(g_jobMutex);
  StopLocked();
  g_job.progress = 0;
  g_job.boxWidth = boxWidth;
  g_job.boxHeight = boxHeight;
  g_job.folder = plat::PathJoin(plat::FolderOf(mediaPath ? mediaPath : ""),
                                folderName ? folderName : "");
  std::error_code ec;
  std::filesystem::create_directories(g_job.folder, ec);
  g_job.mediaFile = zq::StdFile(mediaPath ? mediaPath : "", "rb");
  g_job.timeList = zq::StdFile(timeListPath ? timeListPath : "", "rb");
  if (!g_job.mediaFile || !g_job.timeList || boxWidth <= 0 || boxHeight <= 0) {
    // Nothing to build: the job ends at once, as a failed load would.
    EndJob(&g_job);
    return 1;
  }
  ThumbnailJob* job = &g_job;
  const bool started = g_job.builder.Start(
      "zq thumbnails", [job] { BuildAll(job); },
      [] { TraceMessage("ThumbCreate2 builder failed"); }, [job] { EndJob(job); });
  if (!started) EndJob(&g_job);
  return 1;
}

extern "C" int32_t ThumbStop() {
  std::lock_guard lock(g_jobMutex);
  if (!g_job.builder.run.load()) {
    // A job that ended by itself still needs its thread collected.
    g_job.builder.Join();
    return 0;
  }
  return StopLocked();
}

extern "C" int32_t ThumbTime() { return g_job.progress.load(); }

extern "C" int32_t CreateThumbNail(const char* mediaPath, const char* jpegPath, int32_t timeMs,
                                   int32_t boxWidth, int32_t boxHeight) {
  if (!mediaPath || !jpegPath || boxWidth <= 0 || boxHeight <= 0) return 0;
  return zqcore::NoThrow("CreateThumbNail", 0, [&] {
    // Read-only: making a picture must never be able to change the recording.
    zq::StdFile f(mediaPath, "rb");
    if (!f) return 0;
    zq::HeaderAndIndex hi;
    if (!zq::LoadHeaderAndIndex(f.get(), hi)) return 0;
    JobDecoders d;
    KeyFramePicture pic;
    if (DecodeKeyFramePicture(f.get(), hi, timeMs, d.dec, pic) != DecodeResult::Ok) return 0;
    return WriteThumbnail(pic, jpegPath, boxWidth, boxHeight) ? 1 : 0;
  });
}
