// Rules of the engine's parts that need no media: the ring, the placement,
// play-list mappings, source names, the cache key and the authorisation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "player/authorise_media.h"
#include "player/media_source.h"
#include "player/play_list.h"
#include "player/player_types.h"
#include "player/screen_decoder.h"
#include "player/seek_plan.h"
#include "player/seek_snapshots.h"
#include "player/vring_buffer.h"

using namespace zqplayer;

TEST(VRingBuffe, NeverHoldsMoreThanSizeLessTwo) {
  VRingBuffe ring(1000);
  std::vector<uint8_t> in(1000), out(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(ring.Put(in.data(), 999), 0);  // 1000 free: 999 does not fit
  EXPECT_EQ(ring.Fill(), 0);
  EXPECT_EQ(ring.Put(in.data(), 998), 998);
  EXPECT_EQ(ring.Fill(), 998);
  EXPECT_EQ(ring.Get(out.data(), 999), 0);  // more than the fill: nothing taken
  EXPECT_EQ(ring.Fill(), 998);
  EXPECT_EQ(ring.Get(out.data(), 600), 600);
  EXPECT_EQ(std::memcmp(out.data(), in.data(), 600), 0);
  // Wraps at the end of the buffer.
  EXPECT_EQ(ring.Put(in.data() + 100, 500), 500);
  EXPECT_EQ(ring.Get(out.data(), 898), 898);
  EXPECT_EQ(std::memcmp(out.data(), in.data() + 600, 398), 0);
  EXPECT_EQ(std::memcmp(out.data() + 398, in.data() + 100, 500), 0);

  VRingBuffe loose(100, VRingBuffe::kShortRead | VRingBuffe::kShortWrite);
  EXPECT_EQ(loose.Put(in.data(), 150), 98);
  EXPECT_EQ(loose.Get(out.data(), 150), 98);
}

TEST(KeepRatio, PlacementInTheArea) {
  struct Case {
    int32_t w, h, W, H;
    int32_t pw, ph, x, y;
  } cases[] = {
      {1024, 768, 800, 600, 800, 600, 0, 0},   {1280, 1024, 800, 600, 748, 600, 26, 0},
      {1024, 770, 800, 600, 800, 600, 0, 0},   {640, 480, 800, 600, 640, 480, 80, 60},
      {1920, 1080, 800, 600, 800, 448, 0, 76}, {64, 48, 64, 48, 64, 48, 0, 0},
  };
  for (const auto& c : cases) {
    const Placement p = KeepRatio(c.w, c.h, c.W, c.H, false);
    EXPECT_EQ(p.width, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, c.ph) << c.w << "x" << c.h;
    EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
  }
}

TEST(ScaleRect, HalvingAveragesNeighbours) {
  // 4 x 2 picture of grey levels 0, 100, 200, 250 (both rows alike).
  const uint8_t levels[4] = {0, 100, 200, 250};
  std::vector<uint8_t> src(4 * 2 * 3), dst(2 * 1 * 3, 7);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) std::memset(&src[(y * 4 + x) * 3], levels[x], 3);
  ScaleRect(src.data(), 4, 2, dst.data(), 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(dst[0], 50);
  EXPECT_EQ(dst[3], 225);
}

TEST(ScreenDecoder, RefusesBlocksOutsideThePictureAndBrokenData) {
  ScreenDecoder d;
  ASSERT_TRUE(d.SetPictureSize(8, 8));
  EXPECT_FALSE(d.SetPictureSize(5000, 8));
  d.SetPlacement(KeepRatio(8, 8, 8, 8, false));
  const uint8_t junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ScreenBlock outside{24, 0, ZQ_COMPRESS_ZLIB, 0, 4, 4, 8, 7};
  EXPECT_FALSE(d.Compose(outside, junk, sizeof junk));
  ScreenBlock inside{24, 0, ZQ_COMPRESS_ZLIB, 0, 0, 0, 3, 3};
  EXPECT_FALSE(d.Compose(inside, junk, sizeof junk));
  ScreenBlock camera{24, 0, ZQ_COMPRESS_XVID, 0, 0, 0, 3, 3};
  EXPECT_FALSE(d.Compose(camera, junk, sizeof junk));
  for (uint8_t v : d.image()) ASSERT_EQ(v, 0);
}

TEST(PlayList, MappingsOfTheThreeKinds) {
  PlayListSet p;
  p.sources = {"/m/media.zq"};
  // moving [0,1000) from 2000; frozen [1000,1500) at 3000; cut marker at 1500
  // composing [3000,3500); moving [1501,2501) from 3500.
  p.frames = {{0, 1000, 2000, 3000, 0}, {1000, 1500, 3000, 3000, 1}, {1500, 1501, 3000, 3500, 0}, {1501, 2501, 3500, 4500, 0}};
  ASSERT_TRUE(p.Active());
  EXPECT_EQ(p.TimelineToSource(250), 2250);
  EXPECT_EQ(p.TimelineToSource(1200), 3000);
  EXPECT_EQ(p.TimelineToSource(1500), 3499);
  EXPECT_EQ(p.TimelineToSource(2000), 3999);
  EXPECT_EQ(p.TimelineToSource(9999), 4500);
  EXPECT_EQ(p.SourceToTimeline(2100), 100);
  EXPECT_EQ(p.SourceToTimeline(3200), 1500);  // inside the cut marker
  EXPECT_EQ(p.SourceToTimeline(4000), 2001);
  EXPECT_EQ(p.SourceToTimeline(5000), 2501);
  EXPECT_EQ(p.SegmentOfSource(3000), 2);      // the frozen one holds no source time
  EXPECT_EQ(p.SegmentOfSource(1999), -1);
  EXPECT_EQ(p.Duration(), 2501);

  PlayListSet one;
  one.sources = {"/m/media.zq"};
  one.frames = {{0, 1000, 0, 1000, 0}};
  EXPECT_FALSE(one.Active());
}

TEST(PlayList, SourcesTextAndVolume) {
  EXPECT_EQ(SplitSources("?a.zq??b.zqa?c.zqa?"), (std::vector<std::string>{"a.zq", "b.zqa", "c.zqa"}));
  EXPECT_EQ(SplitSources(std::string(300, 'x'))[0].size(), 255u);

  struct Case {
    int16_t in;
    int32_t vol;
    int16_t out;
  } cases[] = {{1000, 50, 500},   {-1000, 50, -500}, {20000, 200, 32767}, {-20000, 200, -32767},
               {16383, 200, 32767}, {16382, 200, 32764}, {1234, 100, 1234}, {1234, 0, 0},       {1234, -20, 0}};
  for (const auto& c : cases) {
    int16_t s = c.in;
    ScaleSamples(&s, 1, c.vol);
    EXPECT_EQ(s, c.out) << c.in << " at " << c.vol;
  }
}

TEST(Sources, ResolveAndKinds) {
  struct Case {
    const char* name;
    bool absolute;
    const char* container;
    const char* uri;
  } cases[] = {
      {"http://h/a/media.zq", false, "", "http://h/a/media.zq"},
      {"/abs/path/media.zq", true, "", "/abs/path/media.zq"},
      {"file:///home/u/My%20Lessons/media.zq", false, "", "/home/u/My Lessons/media.zq"},
      {"file:///home/u/My%20Lessons/media.zq", true, "", "/home/u/My%20Lessons/media.zq"},
      {"file://server/share/media.zq", false, "", "//server/share/media.zq"},
      {"media.zq", false, "http://host/course/page.html", "http://host/course/media.zq"},
      {"/other/media.zq", false, "http://host/course/page.html", "http://host/other/media.zq"},
      {"lesson/media.zq", false, "file:///home/u/site/index.html", "/home/u/site/lesson/media.zq"},
      {"media.zq", false, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveSource(c.name, c.absolute, c.container), c.uri) << c.name << " in " << c.container;

  EXPECT_TRUE(IsLocalSource("/a/media.zq"));
  struct Live {
    const char* url;
    bool live;
  } lives[] = {{"http://h:800/x/media.zq", true},       {"http://h:8000/x/media.zq", false},
               {"http://h:8001/x/media.zq", false},     {"http://h/Brivanta.Live/media.zq", true},
               {"http://h/Brivanta.Conference.Server?id=1", true}, {"http://h/x/media.zq", false},
               {"/local/Brivanta.Live/media.zq", false}};
  for (const auto& l : lives) EXPECT_EQ(IsLiveSource(l.url), l.live) << l.url;

  EXPECT_EQ(SplitFileName("http://h/c/media.zq", -1), "http://h/c/0.bin");
  EXPECT_EQ(SplitFileName("/c/media.zq", 0), "/c/1.bin");
  EXPECT_EQ(SplitFileName("/c/media.zq", 6), "/c/7.bin");
}

TEST(PieceCache, KeyedBySourceAndRange) {
  std::string folder;
  {
    PieceCache cache;
    folder = cache.folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("zqp", 0), 0u);
    const std::vector<uint8_t> a(4096, 'a');
    ASSERT_TRUE(cache.Write("http://h/one/media.zq", 0, 4096, a.data()));
    std::vector<uint8_t> got(4096);
    EXPECT_TRUE(cache.Read("http://h/one/media.zq", 0, 4096, got.data()));
    EXPECT_EQ(got, a);
    EXPECT_FALSE(cache.Read("http://h/two/media.zq", 0, 4096, got.data()));
    EXPECT_FALSE(cache.Read("http://h/one/media.zq", 0, 4095, got.data()));
    EXPECT_FALSE(cache.Read("http://h/one/media.zq", 1, 4096, got.data()));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(AuthoriseMedia, TargetAnswerAndConstants) {
  EXPECT_EQ(AuthoriseTarget("/courses/a b/media.zq?x=1", 42), "/auth_media_zq.php?path=courses/a%20b/media.zq&seed=42");
  EXPECT_EQ(AuthoriseTarget("/a%20b/c&d.zq", 7), "/auth_media_zq.php?path=a%20b/c%26d.zq&seed=7");
  AuthConstants k;
  ASSERT_TRUE(ParseAuthConstants(kDefaultAuthConstants, k));
  AuthConstants other{k.mix + 1, k.step, k.mul};
  EXPECT_NE(AuthoriseAnswer(7, 0x12345678, k), AuthoriseAnswer(8, 0x12345678, k));
  EXPECT_NE(AuthoriseAnswer(7, 0x12345678, k), AuthoriseAnswer(7, 0x12345679, k));
  EXPECT_NE(AuthoriseAnswer(7, 0x12345678, k), AuthoriseAnswer(7, 0x12345678, other));
  for (const char* bad : {"", "1,2", "1,2,3,4", "a,2,3", "1,,3", "-1,2,3", "1,2,99999999999"})
    EXPECT_FALSE(ParseAuthConstants(bad, k)) << bad;
}

TEST(ErrorText, CodesAndStatuses) {
  char buf[64];
  EXPECT_STREQ(ErrorText(0, buf, sizeof buf), "Error: File access error.");
  EXPECT_STREQ(ErrorText(2, buf, sizeof buf), "Error: HTTP server does not\nsupport byte-range access.");
  EXPECT_STREQ(ErrorText(4, buf, sizeof buf), "Error: No Audio Device.");
  EXPECT_STREQ(ErrorText(77, buf, sizeof buf), "Error: Not enough memory.");
  EXPECT_STREQ(ErrorText(404, buf, sizeof buf), "Error: HTTP Status Code 404");
}

namespace {

// One block of a seek's stretch: kind, combine mode and rectangle (rows
// counted as the blocks count them), or a sound record when kind < 0.
struct Piece {
  int kind;
  uint8_t combine;
  uint16_t left, top, right, bottom;
};
constexpr int kSound = -1;

std::vector<uint8_t> Records(const std::vector<Piece>& pieces) {
  std::vector<uint8_t> out;
  uint32_t t = 0;
  for (const Piece& p : pieces) {
    std::vector<uint8_t> rec;
    if (p.kind == kSound) {
      rec.assign(9 + 8, 0);
      rec[0] = AUDIO;
    } else {
      ScreenBlock b{24, p.combine, static_cast<uint8_t>(p.kind), 0, p.left, p.top, p.right, p.bottom};
      rec.assign(9 + sizeof b + 4, 0);
      rec[0] = FRAME;
      std::memcpy(rec.data() + 9, &b, sizeof b);
    }
    const uint32_t len = static_cast<uint32_t>(rec.size());
    std::memcpy(rec.data() + 1, &len, 4);
    std::memcpy(rec.data() + 5, &t, 4);
    out.insert(out.end(), rec.begin(), rec.end());
    t += 64;
  }
  return out;
}

}  // namespace

TEST(SeekPlan, OnlyBlocksTheTargetStillShowsAreDecoded) {
  constexpr uint8_t kPlain = 0, kAdd = zq::kCombineAdd;
  const Piece full{ZQ_COMPRESS_ZLIB, kPlain, 0, 0, 7, 7}, left{ZQ_COMPRESS_ZLIB, kPlain, 0, 0, 3, 7},
      right{ZQ_COMPRESS_ZLIB, kPlain, 4, 0, 7, 7}, sound{kSound, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int32_t target;
    bool jpeg;
    std::vector<bool> skipped;  // per record up to the sound that ends the seek
  } cases[] = {
      {"a whole picture painted over", {full, full, sound}, 128, true, {true, false}},
      {"covered by two halves", {full, left, right, sound}, 192, true, {true, false, false}},
      {"half covered", {full, left, sound}, 128, true, {false, false}},
      {"covered again and again", {left, right, full, left, sound}, 256, true, {true, true, false, false}},
      {"an added block shows what lies beneath", {full, {ZQ_COMPRESS_ZLIB, kAdd, 0, 0, 7, 7}, sound}, 128, true,
       {false, false}},
      {"a raw block is never decoded", {full, {ZQ_COMPRESS_RAW, kPlain, 0, 0, 7, 7}, sound}, 128, true,
       {false, false}},
      {"JPEG covers only where it decodes", {full, {ZQ_COMPRESS_JPEG, kPlain, 0, 0, 7, 7}, sound}, 128, false,
       {false, false}},
      {"JPEG that decodes covers", {full, {ZQ_COMPRESS_JPEG, kPlain, 0, 0, 7, 7}, sound}, 128, true, {true, false}},
      {"MPEG-4 blocks predict from each other", {{ZQ_COMPRESS_XVID, kPlain, 0, 0, 7, 7}, full, sound}, 128, true,
       {false, false}},
      {"a block outside the picture covers nothing", {full, {ZQ_COMPRESS_ZLIB, kPlain, 0, 0, 8, 7}, sound}, 128, true,
       {false, false}},
      // Sound before the target does not end the seek; blocks after the
      // sound that does are played, not planned.
      {"only up to the sound of the target", {full, sound, full, sound, full}, 192, true, {true, false, false}},
  };
  SeekPlan plan;
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Records(c.pieces);
    plan.Make(bytes.data(), bytes.size(), c.target, 8, 8, c.jpeg);
    ASSERT_EQ(plan.records(), c.skipped.size()) << c.what;
    for (size_t i = 0; i < c.skipped.size(); ++i) EXPECT_EQ(plan.Skip(i), c.skipped[i]) << c.what << ", record " << i;
  }
  // A snapshot stands for every record before it, covered or not; the
  // plan takes the last snapshot the seek reaches.
  struct StartCase {
    const char* what;
    std::vector<Piece> pieces;
    int32_t target;
    std::vector<size_t> starts;
    size_t start;
    std::vector<bool> skipped;
  } starts[] = {
      {"before the snapshot", {full, left, right, left, sound}, 256, {2}, 2, {true, true, false, false}},
      {"the last one reached", {full, left, sound, left, sound}, 256, {1, 3, 9}, 3, {true, true, false, false}},
      {"none reached", {full, left, sound}, 128, {5}, 0, {false, false}},
      {"at the end", {full, left, sound}, 128, {2}, 2, {true, true}},
  };
  for (const StartCase& c : starts) {
    const std::vector<uint8_t> bytes = Records(c.pieces);
    plan.Make(bytes.data(), bytes.size(), c.target, 8, 8, true, c.starts);
    EXPECT_EQ(plan.start(), c.start) << c.what;
    ASSERT_EQ(plan.records(), c.skipped.size()) << c.what;
    for (size_t i = 0; i < c.skipped.size(); ++i) EXPECT_EQ(plan.Skip(i), c.skipped[i]) << c.what << ", record " << i;
  }
  // A cut record ends the plan where the decoder would stop.
  std::vector<uint8_t> bytes = Records({full, full, sound});
  plan.Make(bytes.data(), bytes.size() - 30, 128, 8, 8, true);
  EXPECT_EQ(plan.records(), 1u);
  EXPECT_FALSE(plan.Skip(0));
}

// Snapshots past the budget thin out: every second one of each piece goes
// and the spacing doubles, so the whole file keeps snapshots.
TEST(SeekSnapshots, ThinOutAtTheBudgetAndRestoreWhatIsKept) {
  constexpr int32_t w = 16, h = 8;
  SeekSnapshots store;
  std::vector<std::vector<uint8_t>> pictures;
  auto add = [&](int32_t piece, size_t record) {
    std::vector<uint8_t> pic(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(piece * 31 + record * 7 + i);
    Snapshot s;
    s.record = record;
    s.width = w;
    s.height = h;
    uLongf len = compressBound(static_cast<uLong>(pic.size()));
    s.packed.resize(len);
    EXPECT_EQ(compress2(s.packed.data(), &len, pic.data(), static_cast<uLong>(pic.size()), 9), Z_OK);
    s.packed.resize(len);
    const size_t bytes = s.packed.size();
    EXPECT_TRUE(store.Add(piece, std::move(s)));
    return bytes;
  };
  const size_t one = add(0, 10);
  store.Clear();
  store.SetBudget(one * 9);  // the pictures pack to much the same size
  for (int32_t piece = 0; piece < 3; ++piece)
    for (size_t r = 1; r <= 6; ++r) add(piece, r * 10);
  EXPECT_LE(store.bytes(), one * 9);
  EXPECT_GE(store.spacing(), 4);
  for (int32_t piece = 0; piece < 3; ++piece) {
    const std::vector<size_t> kept = store.RecordsOf(piece, w, h);
    ASSERT_FALSE(kept.empty()) << piece;
    EXPECT_EQ(kept.front(), 10u) << piece;  // the first of each piece stays
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    std::vector<uint8_t> got(static_cast<size_t>(w) * h * 3);
    for (const size_t r : kept) {
      ASSERT_TRUE(store.Restore(piece, r, got.data(), w, h));
      EXPECT_EQ(got[5], static_cast<uint8_t>(piece * 31 + r * 7 + 5));
    }
    EXPECT_FALSE(store.Restore(piece, 20, got.data(), w, h)) << "thinned out";
    EXPECT_FALSE(store.Restore(piece, kept.front(), got.data(), w, h + 1)) << "another size";
  }
  EXPECT_TRUE(store.RecordsOf(7, w, h).empty());
}
