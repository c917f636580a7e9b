// The MP3 export: the Opus packets of the AUDIO records through the MP3
// encoder component, 32000 Hz mono in, 22050 Hz at 128 kbit/s out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "convert/export_records.h"
#include "convert/media_index.h"
#include "convert/mp3_encoder.h"
#include "convert/optimize_exports.h"
#include "convert/sound_decoder.h"
#include "core/core_guard.h"
#include "core/format/component_message.h"
#include "core/format/record_reader.h"
#include "ext/zqMP3/zqMP3.h"
#include "plat/base/dynlib.h"
#include "plat/base/handoff_queue.h"
#include "plat/base/job_family.h"
#include "plat/base/job_position.h"
#include "plat/base/job_thread.h"
#include "plat/base/library_text.h"

namespace convert {
namespace {

constexpr int kFrameSamples = 576;
constexpr int kFrameBytes = kFrameSamples * 2;
constexpr size_t kPcmBuffer = 32 * 1024;
constexpr int32_t kOutBytes = 8192;
constexpr uint32_t kMaxRecord = 64 * 1024;
// About four seconds of sound between the decoder and the encoder.
constexpr size_t kQueuedPackets = 64;
constexpr plat::LibraryMissing kMp3MissingText{"libzqMP3.so"};

plat::JobFamily gJob{"zq2mp3"};  // its run flag is the job's
plat::JobPosition gTime{gJob, "zq2mp3", kMp3NotStarted, kJobFailed};

struct Mp3Job {
  zq::StdFile source;
  zq::StdFile out;
  std::string partPath, destination;
};

// The time the job ends with.
int32_t Convert(Mp3Job& job) {
  auto index = LoadExportIndex(job.source.get());
  if (!index) return kJobFailed;
  const ZQ_Header h = index->header();
  const bool cut = index->cut;
  index.reset();
  Mp3Encoder mp3;
  if (!mp3.Open(128)) {
    if (!mp3.lib.IsLoaded()) zqcore::ShowComponentMessage(kMp3MissingText);
    return kJobFailed;
  }
  SoundDecoder sound;
  if (!sound.Load()) return kJobFailed;
  if (!sound.Open(h.codec.channels, h.codec.sampleRate, h.codec.audioKbps * 1000)) return kJobFailed;

  FILE* out = job.out.get();
  const int64_t size = zq::FileSize(job.source.get());
  ExportRecords records(job.source.get(), size, cut);
  zq::RecordReader& r = records.reader();
  std::vector<uint8_t> record, mp3Out(kMaxRecord);
  // The encoder takes the decoded sound on its own thread: the Opus
  // decoding of the next packets overlaps the MP3 encoding of these.
  plat::HandoffQueue<std::vector<uint8_t>> decoded(kQueuedPackets);
  std::atomic<bool> writeFailed{false};
  plat::JobThread encoder;
  auto encode = [&] {
    std::vector<uint8_t> pcm(kPcmBuffer), frameOut(kOutBytes);
    size_t pending = 0;
    while (auto packet = decoded.Pop()) {
      if (pending + packet->size() > pcm.size()) continue;
      std::memcpy(pcm.data() + pending, packet->data(), packet->size());
      pending += packet->size();
      size_t at = 0;
      for (; pending - at >= kFrameBytes; at += kFrameBytes) {
        const auto* s = reinterpret_cast<const int16_t*>(pcm.data() + at);
        const int got = mp3.encode(mp3.handle, s, s, kFrameSamples, frameOut.data(), kOutBytes);
        if (got > 0 && std::fwrite(frameOut.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
          writeFailed = true;
          decoded.Cancel();
          return;
        }
      }
      std::memmove(pcm.data(), pcm.data() + at, pending - at);
      pending -= at;
    }
  };
  if (!encoder.Start("zq2mp3enc", encode, [&] {
        writeFailed = true;
        decoded.Cancel();
      }))
    return kJobFailed;
  // Whatever ends this function, the encoder is let go before it is joined.
  struct CancelOnExit {
    plat::HandoffQueue<std::vector<uint8_t>>& q;
    ~CancelOnExit() { q.Cancel(); }
  } cancelOnExit{decoded};
  zq::RecordInfo info;
  while (gJob.run.load() && records.Next(info)) {
    const uint32_t len = info.length;
    if (info.tag != AUDIO || len - 5 > kMaxRecord) continue;
    // The record behind its tag and length: the time, then the packet.
    record.resize(len - 5);
    if (record.size() < 4 || !r.ReadRecordBytes(5, record.data(), record.size())) continue;
    const int n = sound.Decode(record.data() + 4, record.size() - 4);
    if (n <= 0 || static_cast<size_t>(n) > kPcmBuffer) continue;
    uint32_t t;
    std::memcpy(&t, record.data(), 4);
    gTime = static_cast<int32_t>(t + 64);
    const auto* pcm = reinterpret_cast<const uint8_t*>(sound.pcm());
    if (!decoded.Push(std::vector<uint8_t>(pcm, pcm + n))) break;
  }
  decoded.Close();
  encoder.Join();
  if (writeFailed) return kJobFailed;
  // Sound of part of a recording would pass for the whole of it.
  if (gJob.run.load() && records.Ended() != RecordsEnd::Whole) return kJobFailed;
  job.source.Close();
  if (gJob.run.load()) {
    const int got = mp3.flush(mp3.handle, mp3Out.data(), kOutBytes);
    if (got > 0 && std::fwrite(mp3Out.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
      return kJobFailed;
    // The first frame was left for the Info frame, known only now.
    const int tag = mp3.tagFrame(mp3.handle, mp3Out.data(), static_cast<int32_t>(mp3Out.size()));
    if (tag > 0 && (std::fseek(out, 0, SEEK_SET) != 0 ||
                    std::fwrite(mp3Out.data(), 1, static_cast<size_t>(tag), out) != static_cast<size_t>(tag)))
      return kJobFailed;
  }
  // A stop keeps what was written so far, as a finished job does.
  if (!job.out.Close()) return kJobFailed;
  std::error_code ec;
  std::filesystem::rename(job.partPath, job.destination, ec);
  return ec ? kJobFailed : kJobEnded;
}

int32_t WorkerMain(Mp3Job& job) {
  const int32_t end = zqcore::NoThrow("Zq2Mp3", kJobFailed, [&] { return Convert(job); });
  if (end != kJobEnded) {
    job.out.Close();
    std::error_code ec;
    std::filesystem::remove(job.partPath, ec);
  }
  DebugLog("~zq2mp3Proc");
  return end;
}

// The files of the job, opened once the previous job has left; nothing when
// one cannot be.
std::shared_ptr<Mp3Job> OpenJob(const char* source, const char* destination) {
  if (!source || !destination) return nullptr;
  DebugLog("Zq2Mp3(%s, %s)", source, destination);
  auto job = std::make_shared<Mp3Job>();
  job->source = zq::StdFile(source, "rb");
  if (!job->source) return nullptr;
  // Written beside the destination and renamed over it at the end.
  job->destination = destination;
  job->partPath = job->destination + ".part";
  job->out = zq::StdFile(job->partPath.c_str(), "wb");
  if (!job->out) return nullptr;
  return job;
}

}  // namespace
}  // namespace convert

using namespace convert;

extern "C" int32_t Zq2Mp3(const char* source, const char* destination) {
  return zqcore::NoThrow("Zq2Mp3", 0, [&] {
    const bool started = gTime.Start(
        [&]() -> plat::JobPosition::Body {
          gTime.Report(kMp3NotStarted);
          auto job = OpenJob(source, destination);
          if (!job) return {};
          return [job] { return WorkerMain(*job); };
        },
        plat::JobFamily::IfRunning::Stop);
    return started ? 1 : 0;
  });
}

extern "C" int32_t Zq2Mp3FrameTime() { return gTime.Read(); }

// The state is cleared as well: the time reads 0 afterwards.
extern "C" int32_t StopZq2Mp3() {
  gJob.Stop([] { gTime.Report(0); });
  return 1;
}
