// Throughput of the file production path: records through the rings, the
// multiplexer and the writer (pieces and merges included), and the merge
// copy against a plain copy of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/recorder_context.h"
#include "core/writer/file_store.h"
#include "core/writer/file_merge.h"
#include "core/writer/record_multiplexer.h"
#include "core/writer/stream_buffer.h"
#include "core/writer/stream_items.h"
#include "plat/base/paths.h"

namespace fs = std::filesystem;

namespace {

std::string BenchFolder(const char* name) {
  const std::string dir = plat::PathJoin(plat::TempFolder(), std::string("brv-bench-") + name + "-" +
                                                                 std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// One recording of a 1920 x 1080 screen: each pass queues one 64 ms AUDIO
// record, one cursor node and one screen block (a key frame every 32 passes)
// and runs the multiplexer.
class PassRecording {
 public:
  PassRecording(const std::string& media) {
    ctx_.writer.mediaPath = media;
    ctx_.writer.tempFolder = media + "._tmp/";
    fs::create_directories(ctx_.writer.tempFolder);
    ctx_.writer.nextPieceTimeMs = 60000;
    ctx_.screen.bitsPerPixel = 32;
    ctx_.screen.width = 1920;
    ctx_.screen.height = 1080;
    ctx_.screen.kScreen = std::make_unique<CScreenStreamBuffer>(streamcap::kScreen);
    ctx_.cursor.kCursor = std::make_unique<CCursorStreamBuffer>(streamcap::kCursor);
    ctx_.screen.kScreen->InitInstance();
    ctx_.cursor.kCursor->InitInstance();
    audio_.InitInstance();
    ctx_.cursor.cursorPictures = std::make_unique<CursorPicturePool>();
    store_ = std::make_unique<CFileStore>(ctx_.writer, ctx_.screen);
    store_->InitInstance();
    mux_ = std::make_unique<RecordMultiplexer>(ctx_, MuxQueues{&audio_, ctx_.screen.kScreen.get(), ctx_.cursor.kCursor.get(), nullptr},
                                               *store_);
    key_.assign(sizeof(ScreenItemHead) + 256 * 1024, 0x11);
    block_.assign(sizeof(ScreenItemHead) + 8 * 1024, 0x22);
    audioRec_.assign(zq::kRecordHeadSize + 160, 0x33);
  }
  ~PassRecording() {
    ctx_.writer.header.durationMs = static_cast<uint32_t>(mux_->ats());
    store_->Close();
  }

  void Pass() {
    const int32_t t = pass_ * 64;
    std::vector<uint8_t>& item = pass_ % 32 == 0 ? key_ : block_;
    ScreenItemHead h{};
    h.itemFlags = pass_ % 32 == 0 ? zq::kItemKeyFrame : 0;
    h.itemSize = static_cast<uint32_t>(item.size());
    h.timeMs = static_cast<uint32_t>(t);
    h.block.bitsPerPixel = 32;
    h.block.flags = pass_ % 32 == 0 ? zq::kBlockKeyFrame : 0;
    h.block.right = pass_ % 32 == 0 ? 1919 : 99;
    h.block.bottom = pass_ % 32 == 0 ? 1079 : 99;
    std::memcpy(item.data(), &h, sizeof h);
    ctx_.screen.kScreen->Write(item.data(), item.size());
    CursorNode n{t, static_cast<int16_t>(pass_ % 1920), 500, pass_ == 0, 0};
    ctx_.cursor.kCursor->Write(&n, sizeof n);
    const RecordHead a{AUDIO, static_cast<uint32_t>(audioRec_.size()), static_cast<uint32_t>(t)};
    std::memcpy(audioRec_.data(), &a, sizeof a);
    audio_.Write(audioRec_.data(), audioRec_.size());
    ctx_.screen.newestFrameTimeMs = t;
    mux_->Run(t + 64);
    ++pass_;
  }

 private:
  RecorderContext ctx_;
  CRecordStreamBuffer audio_{streamcap::kAudioRecords};
  std::unique_ptr<CFileStore> store_;
  std::unique_ptr<RecordMultiplexer> mux_;
  std::vector<uint8_t> key_, block_, audioRec_;
  int32_t pass_ = 0;
};

// A whole recording is the timed job: every pass, the piece switches with
// their merges and the final Close (the last merge and its sync).
void BM_RecordsThroughRingMuxAndWriter(benchmark::State& state) {
  const std::string dir = BenchFolder("records");
  const int passes = static_cast<int>(state.range(0));
  int file = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::sync();  // no backlog of the last round's dirty pages
    const std::string media = plat::PathJoin(dir, "m" + std::to_string(file++) + ".zq");
    state.ResumeTiming();
    {
      PassRecording rec(media);
      for (int i = 0; i < passes; ++i) rec.Pass();
    }  // Close
  }
  fs::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * passes * 3);  // audio, cursor and screen each pass
}
// 4096 passes: about 4.4 minutes of recording in five pieces.
BENCHMARK(BM_RecordsThroughRingMuxAndWriter)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);

// A piece of `bytes` record bytes and an empty recording to merge it into,
// both on disk already (a piece is written over a minute, so it is mostly
// written back by the time it is merged).
void MakeMergePair(const std::string& piece, const std::string& target, size_t bytes) {
  ZQ_Header h{};
  h.version = zq::kVersion;
  h.endOfData = zq::kHeaderSize + bytes + zq::kEofDelimiterSize;
  std::vector<uint8_t> data(bytes, 0x5A);
  FILE* f = std::fopen(piece.c_str(), "wb");
  std::fwrite(&h, sizeof h, 1, f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fwrite(zq::kEofDelimiter, 1, zq::kEofDelimiterSize, f);
  std::fflush(f);
  ::fdatasync(::fileno(f));
  std::fclose(f);
  h.endOfData = zq::kHeaderSize + zq::kEofDelimiterSize;
  f = std::fopen(target.c_str(), "wb");
  std::fwrite(&h, sizeof h, 1, f);
  std::fwrite(zq::kEofDelimiter, 1, zq::kEofDelimiterSize, f);
  std::fflush(f);
  ::fdatasync(::fileno(f));
  std::fclose(f);
}

// The baseline: the piece's records read and written in 1 MiB blocks behind
// the header of a target made as the merge's is, synced once.
bool PlainCopy(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY);
  std::vector<char> buf(1 << 20);
  bool ok = in >= 0 && out >= 0 && ::lseek(in, zq::kHeaderSize, SEEK_SET) == zq::kHeaderSize &&
            ::lseek(out, zq::kHeaderSize, SEEK_SET) == zq::kHeaderSize;
  for (ssize_t n; ok && (n = ::read(in, buf.data(), buf.size())) > 0;) ok = ::write(out, buf.data(), n) == n;
  ok = ok && ::fdatasync(out) == 0;
  ::close(in);
  ::close(out);
  return ok;
}

// Both sides start from the same files on disk, a synced piece and a synced
// empty recording made outside the timed part, and end with the records
// synced behind the target's header and the piece gone.
void BM_MergeAgainstPlainCopy(benchmark::State& state) {
  const std::string dir = BenchFolder("merge");
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const std::string piece = dir + "/TMP0001.zq", target = dir + "/m.zq";
  WriterLimits limits;
  limits.freeBytes = [](const std::string&) { return int64_t{1} << 40; };
  double mergeSec = 0, copySec = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    MakeMergePair(piece, target, bytes);
    ::sync();
    auto t0 = Clock::now();
    FaultSlot notes;
    if (!MergePieceFile(piece, target, limits, notes)) state.SkipWithError("merge failed");
    auto t1 = Clock::now();
    fs::remove(target);
    MakeMergePair(piece, target, bytes);
    ::sync();
    auto t2 = Clock::now();
    // The merge deletes the piece it took in: so does the copy.
    if (!PlainCopy(piece, target) || !fs::remove(piece)) state.SkipWithError("copy failed");
    auto t3 = Clock::now();
    fs::remove(target);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    mergeSec += std::chrono::duration<double>(t1 - t0).count();
    copySec += std::chrono::duration<double>(t3 - t2).count();
  }
  fs::remove_all(dir);
  const double mib = static_cast<double>(bytes) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["merge_MiBps"] = mib / mergeSec;
  state.counters["copy_MiBps"] = mib / copySec;
  state.counters["ratio"] = copySec / mergeSec;  // merge speed / copy speed; target >= 0.8
}
// The reported time is the merge's.
BENCHMARK(BM_MergeAgainstPlainCopy)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(16)->UseManualTime();
BENCHMARK(BM_MergeAgainstPlainCopy)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

}  // namespace
