// Xvid re-packing judged by the core's whole-file check and by the export
// frame decoder: the pictures of the new file against the source's, read
// from the start and from a key frame as after a seek; plus the run rules.
#include "convert/xvid_repack_exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "convert/frame_decoder.h"
#include "convert/xvid_runs.h"
#include "core/format/header_index.h"
#include "core/format/media_exports.h"
#include "core/format/record_reader.h"
#include "export_job.h"
#include "moving_picture_fixture.h"
#include "plat/base/file_io.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace convert;

constexpr int W = 640, H = 480;

using convtest::VideoRun;

// Segment 1: a video of 15 blocks whose rectangle wobbles, and a text change
// beside it; segment 2: only four video blocks; segment 3: a video of eight
// blocks of the first one's size at another place.
const VideoRun kRuns[] = {{64, 960, 200, 100, true}, {1088, 1280, 40, 40, false}, {2112, 2560, 320, 200, false}};
constexpr int kVideoW = 240, kVideoH = 180;

std::string MovingPictureRecording() {
  convtest::MovingPictureShape s;
  s.runs.assign(std::begin(kRuns), std::end(kRuns));
  const std::string bytes = convtest::MovingPictureRecording(s);
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

struct Picture {
  uint32_t time;
  std::vector<uint8_t> pixels;
};

struct Walk {
  std::vector<Picture> pictures;  // after each group of FRAMEs of one time
  std::map<uint32_t, uint8_t> kinds;  // FRAME kinds by time (the first of each)
};

// Decodes the file's FRAME records from `from` on with a fresh decoder.
Walk Decode(const std::string& path, uint64_t from = zq::kHeaderSize) {
  Walk out;
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  EXPECT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), hi)) << path;
  if (!f) return out;
  FrameBuffers bufs(W, H);
  FrameDecoder decoder;
  EXPECT_EQ(decoder.Load(), 1);
  zq::RecordReader records(f.get(), from, hi.header.endOfData);
  const PictureFormat fmt{hi.header.version, 24, W, H};
  bool pending = false;
  uint32_t pendingTime = 0;
  auto flush = [&] {
    if (pending) out.pictures.push_back({pendingTime, std::vector<uint8_t>(bufs.current.pixels, bufs.current.pixels + W * H * 3)});
    pending = false;
  };
  zq::RecordInfo ri;
  while (records.Next(ri)) {
    const uint32_t t = uint32_t(ri.timeMs);
    if (ri.tag != FRAME || (pending && t != pendingTime)) flush();
    if (ri.tag != FRAME) continue;
    std::string payload(records.payloadSize(), '\0');
    EXPECT_TRUE(records.ReadPayload(payload.data(), payload.size()));
    ScreenBlock b;
    std::memcpy(&b, payload.data(), sizeof b);
    const std::string data = payload.substr(sizeof b);
    out.kinds.emplace(t, b.compressionKind);
    bufs.block.block = b;
    EXPECT_TRUE(decoder.ApplyFrameBlock(fmt, fmt, bufs.scratch, bufs.current, bufs.block,
                                        reinterpret_cast<const uint8_t*>(data.data()), data.size(), bufs.yuv))
        << path << " at " << t;
    pending = true;
    pendingTime = t;
  }
  flush();
  return out;
}

// PSNR inside the rectangle and the largest difference outside it.
void Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const ScreenBlock& area, double* psnr,
             int* outside) {
  double se = 0;
  size_t n = 0;
  *outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (size_t(y) * W + x) * 3 + c;
        const int d = int(a[i]) - int(b[i]);
        if (x >= area.left && x <= area.right && y >= area.top && y <= area.bottom) {
          se += d * d;
          ++n;
        } else {
          *outside = std::max(*outside, std::abs(d));
        }
      }
  *psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// The run areas the rules give: the union of the run, sides made multiples
// of 8 by moving the low edge.
ScreenBlock AreaOf(const VideoRun& v) {
  ScreenBlock a{24, 0, 0, 0, uint16_t(v.left), uint16_t(v.top - 4), uint16_t(v.left + kVideoW - 1),
                uint16_t(v.top + kVideoH - 1)};
  return a;
}

int32_t RunJob(const std::string& source, const std::string& target) {
  EXPECT_EQ(XvidStart(source.c_str(), target.c_str()), 1);
  const std::vector<int32_t> seen = convtest::PollUntilEnd(XvidTime);
  EXPECT_EQ(XvidStop(), 1);
  return seen.back();
}

ZQ_Header HeaderOf(const std::string& path, std::vector<zqIndex>* entries = nullptr) {
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  EXPECT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), hi));
  if (entries) *entries = hi.entries;
  return hi.header;
}

std::vector<std::string> Files(const testsupport::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(XvidRepack, MovingPicturesBecomeXvidRunsThatVerifyAndDecodeWithinTolerance) {
  testsupport::TempDir dir;
  const std::string source = dir.Write("media.zq", MovingPictureRecording()), target = dir.File("xvid.zq");
  ASSERT_EQ(verifyWholeZqFile(source.c_str()), 1);
  EXPECT_EQ(XvidStart(source.c_str(), target.c_str()), 1);
  // One job at a time.
  EXPECT_EQ(XvidStart(source.c_str(), dir.File("second.zq").c_str()), 0);
  const std::vector<int32_t> seen = convtest::PollUntilEnd(XvidTime);
  ASSERT_EQ(seen.back(), kJobEnded);
  // Media times up to the duration.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end() - 1));
  EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 3072);
  EXPECT_EQ(XvidStop(), 1);
  EXPECT_EQ(XvidStop(), 0);
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"media.zq", "xvid.zq"}));

  EXPECT_EQ(verifyWholeZqFile(target.c_str()), 1);
  std::vector<zqIndex> entries;
  const ZQ_Header h = HeaderOf(target, &entries);
  EXPECT_EQ(h.version, zq::kVersion);
  EXPECT_EQ(h.attributes & kAttrXvidBlocks, kAttrXvidBlocks);
  ASSERT_EQ(entries.size(), 3u);
  const uint8_t flags[] = {kIndexXvidScanned | kIndexXvidBlocks, kIndexXvidScanned,
                           kIndexXvidScanned | kIndexXvidBlocks};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].cameraFlags, flags[i]) << "segment " << i;

  const Walk src = Decode(source), out = Decode(target);
  ASSERT_EQ(src.pictures.size(), out.pictures.size());
  // The runs' blocks are Xvid, each run starting with a key picture; the
  // short run stays JPEG.
  for (const VideoRun& v : kRuns)
    for (uint32_t t = v.from; t <= v.to; t += 64) {
      const uint8_t want = &v == &kRuns[1] ? ZQ_COMPRESS_JPEG : t == v.from ? ZQ_COMPRESS_XVID : ZQ_COMPRESS_XVID2;
      EXPECT_EQ(out.kinds.at(t), want) << t;
    }
  for (size_t i = 0; i < src.pictures.size(); ++i) {
    const uint32_t t = src.pictures[i].time;
    ASSERT_EQ(out.pictures[i].time, t);
    const VideoRun* v = t >= 2048 ? &kRuns[2] : t < 1024 ? &kRuns[0] : &kRuns[1];
    double psnr;
    int outside;
    Compare(src.pictures[i].pixels, out.pictures[i].pixels, AreaOf(*v), &psnr, &outside);
    EXPECT_EQ(outside, 0) << "at " << t;
    EXPECT_GT(psnr, 30.0) << "at " << t;
  }

  // From the third key frame on, as a player does after a seek.
  const Walk seek = Decode(target, entries[2].offset);
  const Walk srcSeek = Decode(source, HeaderOf(source).index[2].offset);
  ASSERT_EQ(seek.pictures.size(), srcSeek.pictures.size());
  ASSERT_FALSE(seek.pictures.empty());
  for (size_t i = 0; i < seek.pictures.size(); ++i) {
    double psnr;
    int outside;
    Compare(srcSeek.pictures[i].pixels, seek.pictures[i].pixels, AreaOf(kRuns[2]), &psnr, &outside);
    EXPECT_EQ(outside, 0) << "at " << seek.pictures[i].time;
    EXPECT_GT(psnr, 30.0) << "at " << seek.pictures[i].time;
  }

  // A second run finds every segment scanned and copies the file.
  const std::string again = dir.File("again.zq");
  ASSERT_EQ(RunJob(target, again), kJobEnded);
  std::string a, b;
  ASSERT_TRUE(plat::ReadWholeFile(target, a));
  ASSERT_TRUE(plat::ReadWholeFile(again, b));
  EXPECT_TRUE(a == b);
}

// Offset of the first record with this tag and time.
size_t RecordAt(const std::string& b, uint8_t tag, uint32_t time) {
  for (size_t pos = zq::kHeaderSize; pos + zq::kRecordHeadSize <= b.size();) {
    RecordHead rh;
    std::memcpy(&rh, b.data() + pos, sizeof rh);
    if (rh.tag == tag && rh.timeMs == time) return pos;
    if (rh.tag == EOF_DELIMITER || rh.length < zq::kRecordHeadSize) break;
    pos += rh.length;
  }
  ADD_FAILURE() << "no record " << int(tag) << " at " << time;
  return 0;
}

TEST(XvidRepack, FailuresLeaveNoTargetAndKeepAnOldOne) {
  testsupport::TempDir dir;
  const std::string good = MovingPictureRecording();
  const std::string target = dir.Write("out.zq", "old");
  XvidStop();
  EXPECT_EQ(XvidStop(), 0);

  EXPECT_EQ(XvidStart(dir.File("none.zq").c_str(), target.c_str()), 0);
  EXPECT_EQ(XvidTime(), kJobFailed);
  const std::string source = dir.Write("media.zq", good);
  EXPECT_EQ(XvidStart(source.c_str(), dir.File("no/such/folder/out.zq").c_str()), 0);
  EXPECT_EQ(XvidStart(nullptr, target.c_str()), 0);

  ZQ_Header h;
  std::memcpy(&h, good.data(), sizeof h);
  // Past nine video blocks of the first segment, a record claims more bytes
  // than its segment holds.
  std::string longRecord = good;
  const uint32_t huge = 0x7FFFFFF;
  std::memcpy(longRecord.data() + RecordAt(good, AUDIO, 640) + 1, &huge, 4);
  std::string badOffset = good;
  const uint32_t past = uint32_t(good.size() + 100);
  std::memcpy(badOffset.data() + offsetof(ZQ_Header, index) + sizeof(zqIndex) + 4, &past, 4);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 5000)},
      {"record past its segment", longRecord},
      {"entry past the end", badOffset},
      {"not a media file", std::string(5000, 'x')},
  };
  for (const Case& c : cases) {
    const std::string src = dir.Write("bad.zq", c.bytes);
    ASSERT_EQ(RunJob(src, target), kJobFailed) << c.what;
    EXPECT_EQ(dir.Read("out.zq"), "old") << c.what;
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"bad.zq", "media.zq", "out.zq"})) << c.what;
  }

  // A stopped job leaves no target behind.
  EXPECT_EQ(XvidStart(source.c_str(), target.c_str()), 1);
  EXPECT_EQ(XvidStop(), 1);
  EXPECT_EQ(XvidTime(), kJobEnded);
  EXPECT_EQ(dir.Read("out.zq"), "old");
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"bad.zq", "media.zq", "out.zq"}));
}

RepackCandidate C(uint32_t t, int l, int top, int w, int h) {
  RepackCandidate c;
  c.time = t;
  c.recordedLeft = c.left = l;
  c.recordedTop = c.top = top;
  c.right = l + w - 1;
  c.bottom = top + h - 1;
  return c;
}

TEST(XvidRuns, CandidatesGroupsAndAreas) {
  struct Fit {
    int pictureW, pictureH, left, top, w, h;
    uint8_t kind, flags;
    bool candidate;
  };
  const Fit fits[] = {
      {1366, 768, 1241, 0, 120, 90, ZQ_COMPRESS_JPEG, 0, false},  // right edge 1360: no room to align
      {1366, 768, 1238, 0, 120, 90, ZQ_COMPRESS_JPEG, 0, true},   // right edge 1357
      {1024, 768, 0, 0, 119, 90, ZQ_COMPRESS_JPEG, 0, false},
      {1024, 768, 0, 0, 120, 89, ZQ_COMPRESS_JPEGXR, 0, false},
      {1024, 768, 0, 0, 120, 90, ZQ_COMPRESS_JPEGXR, 0, true},
      {1024, 768, 0, 0, 640, 480, ZQ_COMPRESS_ZLIB, 0, false},
      {1024, 768, 0, 0, 640, 480, ZQ_COMPRESS_JPEG, zq::kBlockKeyFrame, false},
      {1024, 768, 600, 0, 640, 480, ZQ_COMPRESS_JPEG, 0, false},  // outside the picture
  };
  for (const Fit& f : fits) {
    const ScreenBlock b{24, 0, f.kind, f.flags, uint16_t(f.left), uint16_t(f.top), uint16_t(f.left + f.w - 1),
                        uint16_t(f.top + f.h - 1)};
    EXPECT_EQ(IsRunCandidate(b, f.pictureW, f.pictureH), f.candidate) << f.left << " " << f.w << "x" << f.h;
  }

  // Four are not enough; six at one place are one run.
  std::vector<RepackCandidate> four(4, C(0, 100, 100, 640, 480));
  EXPECT_FALSE(GroupCandidates(four));
  std::vector<RepackCandidate> six;
  for (uint32_t i = 0; i < 6; ++i) six.push_back(C(64 * i, 100, 100, 640, 480));
  ASSERT_TRUE(GroupCandidates(six));
  const uint32_t runs[] = {5, 5, 4, 3, 2, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(six[i].run, runs[i]) << i;
    EXPECT_EQ(six[i].group, 1u) << i;
  }
  // 2001 ms apart: two groups, though the rectangles are equal.
  std::vector<RepackCandidate> gap;
  for (uint32_t t : {0u, 64u, 128u, 2129u, 2193u}) gap.push_back(C(t, 0, 0, 200, 200));
  EXPECT_FALSE(GroupCandidates(gap));
  EXPECT_EQ(gap[2].group, 2u);
  EXPECT_EQ(gap[3].group, 1u);
  // A wobbling rectangle grows the first block to the union; a jump beyond
  // a fifth of the size starts a new group.
  std::vector<RepackCandidate> wobble = {C(0, 10, 10, 200, 100), C(64, 14, 6, 200, 100), C(128, 8, 12, 200, 100),
                                         C(192, 10, 10, 200, 100), C(256, 10, 10, 200, 100), C(320, 10, 10, 200, 100),
                                         C(384, 100, 10, 200, 100)};
  ASSERT_TRUE(GroupCandidates(wobble));
  EXPECT_EQ(wobble[0].run, 5u);
  EXPECT_NE(wobble[5].group, wobble[6].group);
  EXPECT_EQ(wobble[0].left, 8);
  EXPECT_EQ(wobble[0].right, 213);
  EXPECT_EQ(wobble[0].top, 6);
  EXPECT_EQ(wobble[0].bottom, 111);

  ScreenBlock area;
  ASSERT_TRUE(AlignRunArea(C(0, 2, 20, 644, 100), 1024, 768, area));  // 644 wide from column 2
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, 647);
  EXPECT_EQ(area.top, 16);  // 100 high: moved down by 4
  EXPECT_EQ(area.bottom, 119);
  ASSERT_TRUE(AlignRunArea(C(0, 8, 0, 640, 480), 1024, 768, area));
  EXPECT_EQ(area.left, 8);
  EXPECT_EQ(area.right, 647);
  EXPECT_FALSE(AlignRunArea(C(0, 0, 0, 1021, 90), 1022, 768, area));  // 1024 wide would not fit
}

}  // namespace
