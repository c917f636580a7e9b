#include "core/engine/tests/leftover_fixtures.h"

#include <filesystem>

#include "core/engine/recorder_context.h"
#include "core/format/header_index.h"
#include "core/writer/file_store.h"
#include "core/writer/record_multiplexer.h"
#include "core/writer/tests/support/synthetic_recording.h"

namespace fs = std::filesystem;

namespace enginetest {
namespace {

void Prepare(RecorderContext& ctx, const std::string& media) {
  ctx.writer.mediaPath = media;
  ctx.writer.tempFolder = media + "._tmp/";
  fs::create_directories(ctx.writer.tempFolder);
  zq::StdFile f(media.c_str(), "rb");
  ZQ_Header h;
  if (f && zq::LoadHeader(f.get(), h) && h.endOfData > zq::kHeaderSize) {
    ctx.writer.outputOffset = h.endOfData - zq::kEofDelimiterSize;
    ctx.writer.startTimeMs = h.durationMs;
  }
  ctx.writer.nextPieceTimeMs = ctx.writer.startTimeMs + ctx.writer.pieceIntervalMs;
}

synth::FeedConfig Config(int32_t durationMs) {
  synth::FeedConfig cfg;
  cfg.durationMs = durationMs;
  cfg.keyEveryMs = 1024;
  cfg.cameraEveryMs = 0;
  return cfg;
}

}  // namespace

void RecordFinished(const std::string& media, int32_t durationMs) {
  RecorderContext ctx;
  Prepare(ctx, media);
  CFileStore store(ctx.writer, ctx.screen);
  store.InitInstance();
  synth::SyntheticRecording feed(ctx, Config(durationMs));
  RecordMultiplexer mux(ctx, feed.Queues(), store);
  feed.Run(mux);
  store.Close();
}

int32_t RecordKilled(const std::string& media, int32_t feedMs) {
  RecorderContext ctx;
  Prepare(ctx, media);
  CFileStore store(ctx.writer, ctx.screen);
  store.InitInstance();
  synth::SyntheticRecording feed(ctx, Config(feedMs + 5000));
  RecordMultiplexer mux(ctx, feed.Queues(), store);
  const int32_t start = static_cast<int32_t>(ctx.writer.startTimeMs);
  for (int32_t t = start; t <= start + feedMs; t += 64) {
    feed.FeedUntil(t);
    if (mux.ats() < t - 1200) mux.Run(t - 1200);
  }
  store.FlushRecords();
  return mux.ats();
}

}  // namespace enginetest
