// The record decoder as a stage of its own: fed by an IntervalFetcher over a
// local recording, wired to a presenter and a sound output, no engine.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/format/header_index.h"
#include "player/record_decoder.h"
#include "real_recording.h"
#include "temp_dir.h"

namespace {

using namespace zqplayer;

struct DecoderRig {
  explicit DecoderRig(const std::string& path) : path_(path) {
    zq::StdFile f(path.c_str(), "rb");
    zq::HeaderAndIndex hi;
    opened = f && zq::LoadHeaderAndIndex(f.get(), hi);
    header = hi.header;
    index = hi.entries;
    count = static_cast<int32_t>(index.size());
    zqIndex& sentinel = index.emplace_back();
    sentinel.timeMs = header.durationMs;
    sentinel.offset = static_cast<uint32_t>(header.endOfData);
    FetchContext c;
    c.uri = path;
    c.cache = &cache;
    c.running = [this] { return state.running.load(); };
    c.postError = [](int32_t) {};
    fetcher.SetSource(index, count, c);
    fetcher.PutHeader(header);
    decoder.SetPictureSize(header.width, header.height);
    plat::CsLock l(presenter.lock());
    presenter.ResizeLocked(header.width, header.height);
  }
  ~DecoderRig() {
    state.running = false;
    decoder.Join();
  }
  // A seek as the engine starts it: from the key frame at or before t.
  bool Seek(int32_t t) {
    int32_t k = 0;
    while (k + 1 < count && static_cast<int32_t>(index[static_cast<size_t>(k) + 1].timeMs) <= t) ++k;
    fetcher.Restart(k);
    state.baseTime = t;
    state.decodedTime = -1;
    state.seek = t;
    state.ready.Reset();
    state.running = true;
    DecodeRun run;
    run.indexCount = count;
    run.list = &list;
    run.uri = path_;
    decoder.Start(run);
    return state.ready.Wait(10000);
  }
  std::vector<uint8_t> Surface() {
    std::vector<uint8_t> s;
    int32_t w, h;
    presenter.Copy(s, w, h);
    return s;
  }

  const std::string path_;
  bool opened = false;
  ZQ_Header header{};
  std::vector<zqIndex> index;
  int32_t count = 0;
  PlayListSet list;
  std::atomic<bool> showCursor{false}, realCursor{true};
  PlaybackState state;
  PlayerHost host;
  IntervalFetcher fetcher;
  Presenter presenter{showCursor, realCursor, {}};
  SoundOutput sound{"", false};
  CameraTrack camera;
  PieceCache cache;
  RecordDecoder decoder{
      {fetcher, presenter, sound, camera, state, host, header, index, showCursor, realCursor, [](bool) {}, cache}};
};

TEST(RecordDecoderStage, ASeekShowsItsPictureAndQueuesTheSoundFromThere) {
  playertest::RecordingShape shape;
  playertest::Recording rec;
  ASSERT_TRUE(playertest::BuildRecording(shape, rec)) << "libzqAudio.so is missing";
  testsupport::TempDir dir;
  DecoderRig rig(dir.Write("media.zq", rec.bytes));
  ASSERT_TRUE(rig.opened);
  // Targets inside a key-frame interval, on one, and at the start.
  struct Case {
    int32_t target, pictureTime;
  } cases[] = {{1024, 1024}, {704, 640}, {512, 512}, {0, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.Seek(c.target)) << c.target;
    EXPECT_EQ(rig.state.seek, -1) << c.target;
    EXPECT_EQ(rig.state.lastFrameTime, c.pictureTime) << c.target;
    EXPECT_EQ(rig.state.currentTime, c.target) << c.target;
    EXPECT_TRUE(rig.Surface() == rec.pictures.at(c.pictureTime)) << "picture after seeking to " << c.target;
    // The sound from the target on goes on into the ring until it is full
    // or the recording ends.
    rig.state.running = false;
    rig.decoder.Join();
    EXPECT_TRUE(rig.decoder.ended());
    EXPECT_GT(rig.sound.pcm().Fill(), 0) << c.target;
    EXPECT_GE(rig.state.decodedTime, c.target) << c.target;
  }
}

}  // namespace
