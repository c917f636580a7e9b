// Key-frame thumbnails: one at once (CreateThumbNail) or a list of them on a
// builder thread (ThumbCreate2, polled with ThumbTime).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/core_guard.h"
#include "core/core_trace.h"
#include "core/format/header_index.h"
#include "core/picture/key_frame_picture.h"
#include "core/picture/picture_exports.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"

namespace picture {
namespace {

// What one job builds from.
struct ThumbnailJob {
  int32_t boxWidth = 0, boxHeight = 0;
  zq::StdFile mediaFile;
  zq::StdFile timeList;
  std::string folder;
};

// The one job of the library; a new job stops the previous one, and so
// does the library's unloading or the process's exit.  Its time reads -1
// once it ended, also when there was nothing to build.
plat::JobFamily g_jobs{"zq thumbnails"};
plat::JobPosition g_time{g_jobs, "zq thumbnails", 0, -1};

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
    while (!g_jobs.StopRequested() && std::fscanf(job->timeList.get(), "%d", &t) == 1) {
      if (t < 0 || static_cast<uint32_t>(t) > hi.header.durationMs) continue;
      KeyFramePicture pic;
      const DecodeResult r = DecodeKeyFramePicture(job->mediaFile.get(), hi, t, d.dec, pic);
      if (r == DecodeResult::ReadFailed) break;
      if (r != DecodeResult::Ok) continue;
      TraceMessage("buildThumbNail %d", pic.timeMs);
      const std::string path = plat::PathJoin(job->folder, std::to_string(pic.timeMs) + ".jpg");
      WriteThumbnail(pic, path.c_str(), job->boxWidth, job->boxHeight);
      g_time = t;
      std::this_thread::yield();
    }
  }
}

// The files of a job, or nothing when there is nothing to build.
std::shared_ptr<ThumbnailJob> OpenJob(const char* mediaPath, const char* timeListPath, const char* folderName,
                                      int32_t boxWidth, int32_t boxHeight) {
  auto job = std::make_shared<ThumbnailJob>();
  job->boxWidth = boxWidth;
  job->boxHeight = boxHeight;
  job->folder = plat::PathJoin(plat::FolderOf(mediaPath ? mediaPath : ""), folderName ? folderName : "");
  std::error_code ec;
  std::filesystem::create_directories(job->folder, ec);
  job->mediaFile = zq::StdFile(mediaPath ? mediaPath : "", "rb");
  job->timeList = zq::StdFile(timeListPath ? timeListPath : "", "rb");
  if (!job->mediaFile || !job->timeList || boxWidth <= 0 || boxHeight <= 0) return nullptr;
  return job;
}

}  // namespace
}  // namespace picture

using namespace picture;

extern "C" int32_t ThumbCreate(const char* mediaPath, const char* timeListPath) {
  return ThumbCreate2(mediaPath, timeListPath, "thumbnails", 120, 90);
}

extern "C" int32_t ThumbCreate2(const char* mediaPath, const char* timeListPath,
                                const char* folderName, int32_t boxWidth, int32_t boxHeight) {
  // Nothing to build ends the job at once, as a failed load would.
  g_time.Start(
      [&]() -> plat::JobPosition::Body {
        std::shared_ptr<ThumbnailJob> job = OpenJob(mediaPath, timeListPath, folderName, boxWidth, boxHeight);
        if (!job) return {};
        return [job] {
          BuildAll(job.get());
          return int32_t{-1};
        };
      },
      plat::JobFamily::IfRunning::Stop);
  return 1;
}

// A job that ended by itself has its thread collected all the same.
extern "C" int32_t ThumbStop() { return g_jobs.Stop() == plat::JobFamily::Stopped::Running ? 1 : 0; }

extern "C" int32_t ThumbTime() { return g_time.Read(); }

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
