// Opening, seeking, frame steps, locks and play lists of local recordings,
// decoded with the real codecs; no sound output is needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "player/seek_plan.h"
#include "player/snapshot_maker.h"
#include "player_rig.h"
#include "real_recording.h"
#include "temp_dir.h"

namespace {

using namespace playertest;
using zqplayer::PlayerEngine;

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildRecording(shape_, rec_)) << "libzqAudio.so is missing";
    path_ = dir_.Write("media.zq", rec_.bytes);
  }
  std::string Write(const std::string& name, const std::string& bytes) { return dir_.Write(name, bytes); }

  RecordingShape shape_;
  Recording rec_;
  testsupport::TempDir dir_;
  std::string path_;
};

TEST_F(DecodeTest, SeekStartsAtTheNextMultipleOf64AndShowsTheComposedPicture) {
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path_), zqplayer::kStateOpen);
  struct Case {
    int32_t target, base, pictureTime;
  } cases[] = {{1000, 1024, 1024}, {600, 640, 640}, {700, 704, 640}, {0, 0, 0}, {-5, 0, 0}, {1980, 1984, 1920}, {2040, 2048, 1920}};
  for (const auto& c : cases) {
    const int before = rig.Count(zqplayer::SeekFinishMessage);
    ASSERT_EQ(e.SetPos(c.target), 1);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Count(zqplayer::SeekFinishMessage) > before; }, 10000)) << c.target;
    EXPECT_EQ(e.baseTime(), c.base) << c.target;
    // Past the last sound the clock stays at the last sound decoded.
    EXPECT_EQ(e.currentTime(), std::min(c.base, 1984)) << c.target;
    EXPECT_EQ(e.lastFrameTime(), c.pictureTime) << c.target;
    EXPECT_TRUE(rig.Surface() == rec_.pictures.at(c.pictureTime)) << "picture after seeking to " << c.target;
    EXPECT_EQ(e.playState(), zqplayer::PS_STOP);  // SetPos does not play
  }
}

// The recorder writes cursor pictures as bottom-up 24-bit rows padded to 4
// bytes; the key frame's picture (8 x 8, hot spot 1,1, top two rows clear)
// must land black on the screen where the cursor track puts it.
TEST_F(DecodeTest, TheRecordedCursorIsDrawnAtItsPoint) {
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(path_), zqplayer::kStateOpen);
  const int before = rig.Count(zqplayer::SeekFinishMessage);
  ASSERT_EQ(e.SetPos(512), 1);
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.Count(zqplayer::SeekFinishMessage) > before; }, 10000));
  const std::vector<uint8_t> shown = rig.Surface();
  const std::vector<uint8_t>& picture = rec_.pictures.at(512);
  ASSERT_EQ(shown.size(), picture.size());
  const int W = shape_.width, H = shape_.height;
  // The cursor track puts the point at (512 / 64 % W, 5) by then; the hot spot
  // is taken off and the two clear rows show the picture.
  const int left = 512 / 64 % W - 1, top = 5 - 1 + 2;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const size_t at = (static_cast<size_t>(H - 1 - y) * W + x) * 3;
      const bool underCursor = x >= left && x < left + 8 && y >= top && y < top + 6;
      const uint8_t* px = shown.data() + at;
      if (underCursor)
        ASSERT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0) << "no cursor at " << x << "," << y;
      else
        ASSERT_TRUE(std::memcmp(px, picture.data() + at, 3) == 0) << "picture changed at " << x << "," << y;
    }
  }
}

TEST_F(DecodeTest, ScaledIntoASmallerArea) {
  PlayerRig rig(48, 48);
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path_), zqplayer::kStateOpen);
  ASSERT_EQ(e.doSetPos(512, true, false), 1);
  const zqplayer::Placement p = e.placement();
  EXPECT_EQ(p.width, 48);
  EXPECT_EQ(p.height, 36);
  EXPECT_EQ(p.y, 6);
  std::vector<uint8_t> want(48 * 36 * 3);
  zqplayer::ScaleRect(rec_.pictures.at(512).data(), 64, 48, want.data(), 48, 36, 0, 0, 48, 36);
  const std::vector<uint8_t> s = rig.Surface();
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const uint8_t* got = &s[(y * 48 + x) * 3];
      if (y < 6 || y >= 42) {
        ASSERT_EQ(got[0] | got[1] | got[2], 0) << "band outside the picture at " << x << "," << y;
      } else {
        ASSERT_EQ(std::memcmp(got, &want[((y - 6) * 48 + x) * 3], 3), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(DecodeTest, Mpeg4KeyFramesDecodeCloseToTheirPictures) {
  RecordingShape shape = shape_;
  shape.xvidKeys = true;
  Recording r;
  ASSERT_TRUE(BuildRecording(shape, r));
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(Write("xvid.zq", r.bytes)), zqplayer::kStateOpen);
  for (const int32_t t : {0, 512, 1024}) {
    ASSERT_EQ(e.doSetPos(t, true, false), 1);
    const std::vector<uint8_t> s = rig.Surface();
    const std::vector<uint8_t>& want = r.pictures.at(t);
    ASSERT_EQ(s.size(), want.size());
    double diff = 0;
    for (size_t i = 0; i < s.size(); ++i) diff += std::abs(int{s[i]} - int{want[i]});
    EXPECT_LT(diff / s.size(), 12.0) << "key frame at " << t;  // lossy, but this picture
  }
}

TEST_F(DecodeTest, NothingHappensBeforeOpen) {
  PlayerRig rig;
  EXPECT_EQ(rig.engine().SetPos(100), 0);
  EXPECT_EQ(rig.engine().Play(), 0);
  EXPECT_EQ(rig.engine().GotoNextFrame(), -2);
  EXPECT_EQ(rig.engine().playState(), zqplayer::PS_STOP);
}

TEST_F(DecodeTest, FrameStepsMoveBetweenFramesAndStopAtTheEnds) {
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path_), zqplayer::kStateOpen);
  ASSERT_EQ(e.doSetPos(0, true, false), 1);
  EXPECT_EQ(e.GotoPrevFrame(), -1);
  EXPECT_EQ(e.GotoNextFrame(), 128);
  EXPECT_TRUE(rig.Surface() == rec_.pictures.at(128));
  EXPECT_EQ(e.GotoNextFrame(), 256);
  EXPECT_EQ(e.GotoPrevFrame(), 128);
  EXPECT_TRUE(rig.Surface() == rec_.pictures.at(128));
  ASSERT_EQ(e.doSetPos(1920, true, false), 1);
  EXPECT_EQ(e.lastFrameTime(), 1920);
  EXPECT_EQ(e.GotoNextFrame(), -1);
  EXPECT_FALSE(e.running());
}

TEST_F(DecodeTest, LockedFileAsksOnceAndRefusesAWrongPassword) {
  RecordingShape locked = shape_;
  locked.password = "twenty-characters-pw";
  Recording r;
  ASSERT_TRUE(BuildRecording(locked, r));
  const std::string path = Write("locked.zq", r.bytes);
  struct Case {
    std::optional<std::string> answer;
    int32_t state;
  } cases[] = {{"twenty-characters-pw", zqplayer::kStateOpen},
               {"twenty-characters-pw-12345", zqplayer::kStateOpen},  // the first 20 count
               {"twenty-characters-p", zqplayer::kStateWrongPassword},
               {"", zqplayer::kStateWrongPassword},
               {std::nullopt, zqplayer::kStateWrongPassword}};
  for (const auto& c : cases) {
    PlayerRig rig;
    rig.password = c.answer;
    EXPECT_EQ(rig.engine().SetFile(path), c.state) << c.answer.value_or("(no prompt)");
    EXPECT_EQ(rig.asked, 1);
    if (c.state == zqplayer::kStateWrongPassword) {
      EXPECT_EQ(rig.engine().openErrorText(), "Wrong password! Please check your input and try again.");
    }
  }
  PlayerRig plain;
  EXPECT_EQ(plain.engine().SetFile(path_), zqplayer::kStateOpen);
  EXPECT_EQ(plain.asked, 0);
}

TEST_F(DecodeTest, VersionAndAudioRules) {
  struct Case {
    uint16_t version, kbps;
    int32_t state;
    const char* box;
  } cases[] = {
      {0x0800, 32, zqplayer::kStateOpen, nullptr},
      {0x0801, 96, zqplayer::kStateOpen, "Your zqplayer version is older than the file. Please update it."},
      {0x0900, 32, zqplayer::kStateClosed, "The file is incompatible.(version: 9.0) Please install corresponding zqplayer!"},
      {0x7FFF, 32, zqplayer::kStateClosed, "The file is incompatible.(version: 127.255) Please install corresponding zqplayer!"},
      {0x0800, 40, zqplayer::kStateClosed, "Audio information error!"},
  };
  for (const auto& c : cases) {
    std::string bytes = rec_.bytes;
    ZQ_Header h;
    std::memcpy(&h, bytes.data(), sizeof h);
    h.version = c.version;
    h.codec.audioKbps = c.kbps;
    std::memcpy(bytes.data(), &h, sizeof h);
    const std::string path = Write("v.zq", bytes);
    PlayerRig rig;
    EXPECT_EQ(rig.engine().SetFile(path), c.state) << std::hex << c.version;
    if (c.box) {
      ASSERT_EQ(rig.boxes.size(), 1u) << std::hex << c.version;
      EXPECT_EQ(rig.boxes[0], c.box);
    } else {
      EXPECT_TRUE(rig.boxes.empty());
    }
  }
  PlayerRig missing;
  EXPECT_EQ(missing.engine().SetFile(dir_.File("none.zq")), zqplayer::kStateNoHeader);
}

// Damaged records end the decode with the file-access error; nothing
// crashes or hangs.
TEST_F(DecodeTest, DamagedRecordsGiveTheErrorState) {
  size_t at = zq::kHeaderSize;
  // The head of the third record.
  for (int i = 0; i < 2; ++i) {
    uint32_t len;
    std::memcpy(&len, rec_.bytes.data() + at + 1, 4);
    at += len;
  }
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"unknown tag", [&](std::string& b) { b[at] = 0x42; }},
      {"huge length", [&](std::string& b) { const uint32_t n = 0xFFFFFF0u; std::memcpy(&b[at + 1], &n, 4); }},
      {"length below the head", [&](std::string& b) { const uint32_t n = 3; std::memcpy(&b[at + 1], &n, 4); }},
      {"cut short", [&](std::string& b) { b.resize(b.size() / 2); }},
      {"a key-frame interval of gigabytes", [&](std::string& b) {
         ZQ_Header h;
         std::memcpy(&h, b.data(), sizeof h);
         h.endOfData = 0xF0000000u;
         h.index[1].offset = 0xE0000000u;
         std::memcpy(b.data(), &h, sizeof h);
       }},
  };
  for (const auto& c : cases) {
    std::string bytes = rec_.bytes;
    c.damage(bytes);
    const std::string path = Write("damaged.zq", bytes);
    PlayerRig rig;
    ASSERT_EQ(rig.engine().SetFile(path), zqplayer::kStateOpen) << c.what;
    rig.engine().SetPos(0);
    ASSERT_TRUE(rig.PumpUntil([&] { return !rig.errorTexts.empty(); }, 10000)) << c.what;
    EXPECT_EQ(rig.errorTexts[0], "Error: File access error.") << c.what;
    EXPECT_FALSE(rig.engine().running()) << c.what;
  }
}

TEST_F(DecodeTest, IndexEntriesPastTheHeaderComeFromTheContinuation) {
  for (const int keys : {200, 201, 230}) {
    RecordingShape shape = shape_;
    shape.durationMs = keys * 64;
    shape.keyEveryMs = 64;
    Recording r;
    ASSERT_TRUE(BuildRecording(shape, r));
    PlayerRig rig;
    PlayerEngine& e = rig.engine();
    e.SetShowCursor(false);
    ASSERT_EQ(e.SetFile(Write("keys.zq", r.bytes)), zqplayer::kStateOpen);
    ASSERT_EQ(e.index().size(), static_cast<size_t>(keys) + 1) << keys;  // and the sentinel
    const int32_t last = (keys - 1) * 64;
    EXPECT_EQ(+e.index()[static_cast<size_t>(keys) - 1].timeMs, static_cast<uint32_t>(last));
    ASSERT_EQ(e.doSetPos(last, true, false), 1);
    EXPECT_TRUE(rig.Surface() == r.pictures.at(last)) << keys;
  }
}

TEST_F(DecodeTest, HeaderCountsBeyondTheFileAreCut) {
  std::string bytes = rec_.bytes;
  ZQ_Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  h.indexCount = 5000;  // no continuation exists
  h.index[2].offset = 0xFFFFFF00u;
  std::memcpy(bytes.data(), &h, sizeof h);
  PlayerRig rig;
  ASSERT_EQ(rig.engine().SetFile(Write("counts.zq", bytes)), zqplayer::kStateOpen);
  EXPECT_EQ(+rig.engine().header().indexCount, 200);
  ASSERT_EQ(rig.engine().index().size(), 3u);  // two good entries and the sentinel
  EXPECT_EQ(+rig.engine().index().back().offset, static_cast<uint32_t>(h.endOfData));
}

// A play list of two moving segments that keeps the media's timeline: the
// second audio segment at volume 50 halves every sample, a silent one is
// zero, and a one-segment list is not active.
TEST_F(DecodeTest, PlayListVolumesScaleTheDecodedSound) {
  RecordingShape loud = shape_;
  loud.level = 9000;
  Recording r;
  ASSERT_TRUE(BuildRecording(loud, r));
  const std::string path = Write("loud.zq", r.bytes);

  auto decode = [&](const std::vector<zqplayer::FrameSegRecord>& frames,
                    const std::vector<zqplayer::AudioSegRecord>& audio) {
    PlayerRig rig;
    rig.keepPcm = true;
    PlayerEngine& e = rig.engine();
    EXPECT_EQ(e.SetFile(path), zqplayer::kStateOpen);
    if (!frames.empty()) {
      e.SetPlayList(path, 1, audio.data(), static_cast<int32_t>(audio.size()), frames.data(),
                    static_cast<int32_t>(frames.size()));
      e.RefreshPlayList();
    }
    e.doSetPos(0, true, false);
    EXPECT_TRUE(rig.PumpUntil([&] { return rig.Pcm().size() >= 32; }, 10000));
    std::map<int32_t, std::vector<int16_t>> byTime;
    for (auto& [t, pcm] : rig.Pcm()) byTime[t] = pcm;
    return byTime;
  };
  const auto plain = decode({}, {});
  ASSERT_EQ(plain.size(), 32u);
  const std::vector<zqplayer::FrameSegRecord> frames = {{0, 1024, 0, 1024, 0}, {1024, 2048, 1024, 2048, 0}};
  const auto halved = decode(frames, {{0, 1024, 0, 0, 1024, 100}, {1024, 1536, 0, 1024, 1536, 50}, {1536, 2048, -1, 0, 0, 100}});
  ASSERT_EQ(halved.size(), 32u);
  int checked = 0;
  for (const auto& [t, pcm] : plain) {
    const auto& h = halved.at(t);
    ASSERT_EQ(h.size(), pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
      const int want = t < 1024 ? pcm[i] : t < 1536 ? pcm[i] * 50 / 100 : 0;
      ASSERT_EQ(h[i], want) << "t=" << t << " sample " << i;
      checked += pcm[i] != 0;
    }
  }
  EXPECT_GT(checked, 10000);  // the sound was not silence to begin with

  const auto single = decode({{0, 2048, 0, 2048, 0}}, {{0, 2048, 0, 0, 2048, 50}});
  EXPECT_EQ(single, plain);
}

TEST_F(DecodeTest, RefreshWithoutAPendingListKeepsTheActiveOne) {
  PlayerRig rig;
  PlayerEngine& e = rig.engine();
  ASSERT_EQ(e.SetFile(path_), zqplayer::kStateOpen);
  const zqplayer::FrameSegRecord frames[] = {{0, 500, 0, 500, 0}, {500, 1000, 1500, 2000, 0}};
  e.SetPlayList("?" + path_ + "?", 7, nullptr, 0, frames, 2);
  EXPECT_EQ(e.RefreshPlayList(), 1);
  EXPECT_EQ(e.RefreshPlayList(), 0);
  EXPECT_EQ(e.duration(), 1000);
}

}  // namespace

namespace {

// The picture the recording shows at a seek's base: that of its last FRAME
// at or before it.
int32_t PictureTimeAt(const Recording& rec, int32_t base) {
  int32_t at = -1;
  for (const int32_t t : rec.frameTimes)
    if (t <= base) at = t;
  return at;
}

// Seeks to every point of a table; each shows the picture all blocks from
// the key frame on make, pixel for pixel.
void ExpectSeeksShowTheWholeDecode(PlayerRig& rig, const Recording& rec, int32_t durationMs) {
  PlayerEngine& e = rig.engine();
  std::vector<int32_t> targets = {0, 1, 63, 6080, 6143, 6144, 6145, 6208, 12200};
  for (int32_t t = 100; t < durationMs - 64; t += 131) targets.push_back(t);
  for (const int32_t target : targets) {
    const int before = rig.Count(zqplayer::SeekFinishMessage);
    ASSERT_EQ(e.SetPos(target), 1);
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.Count(zqplayer::SeekFinishMessage) > before; }, 10000)) << target;
    const int32_t base = target < 1 ? 0 : (target + 63) / 64 * 64;
    const int32_t shown = PictureTimeAt(rec, base);
    EXPECT_EQ(e.lastFrameTime(), shown) << target;
    EXPECT_TRUE(rig.Surface() == rec.pictures.at(shown)) << "picture after seeking to " << target;
  }
}

RecordingShape WanderShape() {
  RecordingShape shape;
  shape.width = 96;
  shape.height = 64;
  shape.durationMs = 12288;
  shape.keyEveryMs = 6144;
  shape.frameEveryMs = 64;
  shape.wander = true;
  shape.cursor = false;
  return shape;
}

}  // namespace

// Once the worker has made its snapshots, a seek starts from the nearest one;
// at every point of a table the picture is still the one all blocks from the
// key frame on make, pixel for pixel.
TEST(SeekSnapshots, SeeksFromSnapshotsShowWhatTheWholeDecodeShows) {
  const RecordingShape shape = WanderShape();
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec)) << "libzqAudio.so is missing";
  testsupport::TempDir dir;
  const std::string path = dir.Write("wander.zq", rec.bytes);
  PlayerRig rig(shape.width, shape.height);
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  ASSERT_TRUE(rig.PumpUntil([&] { return e.snapshotsComplete(); }, 20000));
  // Two pictures' worth of blocks between snapshots: several in each piece.
  EXPECT_GE(e.snapshots().count(), 4u);
  ExpectSeeksShowTheWholeDecode(rig, rec, shape.durationMs);
}

// Without snapshots (the worker held back) a seek decodes only the blocks
// its target still shows: still the whole decode's picture.  The wandering
// blocks are half the picture's side, so that later ones cover earlier ones
// wholly (left undecoded) or in part (decoded).
TEST(SeekSnapshots, SeeksWithoutSnapshotsShowWhatTheWholeDecodeShows) {
  RecordingShape shape = WanderShape();
  shape.blockDivisor = 2;
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec)) << "libzqAudio.so is missing";
  testsupport::TempDir dir;
  const std::string path = dir.Write("wander.zq", rec.bytes);
  {
    // The fixture has both kinds before the end of its first piece.
    zq::StdFile f(path.c_str(), "rb");
    zq::HeaderAndIndex h;
    ASSERT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), h) && h.entries.size() >= 2);
    const std::string piece = rec.bytes.substr(h.entries[0].offset, h.entries[1].offset - h.entries[0].offset);
    zqplayer::SeekPlan plan;
    plan.Make(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), 6080, shape.width, shape.height, true);
    size_t skipped = 0, kept = 0, i = 0;
    zq::RecordReader records(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
    for (zq::RecordInfo info; i < plan.records() && records.Next(info); ++i)
      if (info.tag == FRAME) ++(plan.Skip(i) ? skipped : kept);
    EXPECT_GE(skipped, 20u);
    EXPECT_GE(kept, 10u);
  }
  PlayerRig rig(shape.width, shape.height);
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  e.HoldSnapshots(true);
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  ExpectSeeksShowTheWholeDecode(rig, rec, shape.durationMs);
  EXPECT_EQ(e.snapshots().count(), 0u) << "the held worker made snapshots";
}

// The snapshots of a recording opened before come from the user's cache
// at the open, and seeks from them still show the whole decode's picture.
TEST(SeekSnapshots, AReopenedRecordingSeeksFromItsCachedSnapshotsAtOnce) {
  testsupport::TempDir cacheHome;
  const char* was = std::getenv("XDG_CACHE_HOME");
  const std::string old = was ? was : "";
  setenv("XDG_CACHE_HOME", cacheHome.path().c_str(), 1);
  const RecordingShape shape = WanderShape();
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec)) << "libzqAudio.so is missing";
  testsupport::TempDir dir;
  const std::string path = dir.Write("wander.zq", rec.bytes);
  size_t made = 0;
  {
    PlayerRig rig(shape.width, shape.height);
    PlayerEngine& e = rig.engine();
    ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
    ASSERT_TRUE(rig.PumpUntil([&] { return e.snapshotsComplete(); }, 20000));
    made = e.snapshots().count();
    EXPECT_GE(made, 4u);
  }
  PlayerRig rig(shape.width, shape.height);
  PlayerEngine& e = rig.engine();
  e.SetShowCursor(false);
  ASSERT_EQ(e.SetFile(path), zqplayer::kStateOpen);
  EXPECT_TRUE(e.snapshotsComplete()) << "not warm at the open";
  EXPECT_EQ(e.snapshots().count(), made);
  EXPECT_EQ(e.snapshots().bytes(), 0u) << "the cached pictures are read when a seek needs them";
  ExpectSeeksShowTheWholeDecode(rig, rec, shape.durationMs);
  if (was)
    setenv("XDG_CACHE_HOME", old.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

// The snapshot worker works on its own copy of the index: the caller's may
// change or go while it runs, and a maker that goes stops its worker first.
TEST(SeekSnapshots, WorkerKeepsItsOwnIndexAndStopsBeforeItGoes) {
  const RecordingShape shape = WanderShape();
  Recording rec;
  ASSERT_TRUE(BuildRecording(shape, rec)) << "libzqAudio.so is missing";
  testsupport::TempDir dir;
  const std::string path = dir.Write("wander.zq", rec.bytes);
  zq::HeaderAndIndex h;
  {
    zq::StdFile f(path.c_str(), "rb");
    ASSERT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), h) && h.count() >= 2);
  }
  zqIndex sentinel{};
  sentinel.timeMs = h.header.durationMs;
  sentinel.offset = static_cast<uint32_t>(h.header.endOfData);
  zqplayer::PieceCache cache;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto maker = std::make_unique<zqplayer::SnapshotMaker>(cache);
    {
      std::vector<zqIndex> index = h.entries;
      index.push_back(sentinel);
      maker->Start(index, h.count(), path, true, true, true);
      // A second start while the first runs begins again.
      maker->Start(index, h.count(), path, true, true, true);
      std::fill(index.begin(), index.end(), zqIndex{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 24, 0xFFFF, 0xFFFF, 0, 0});
    }
    if (round == 2) {
      for (int i = 0; i < 1000 && !maker->complete(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(maker->complete());
      EXPECT_GE(maker->snapshots().count(), 4u);
    }
    // Rounds 0 and 1 end while the worker is still at work.
  }
}
