// The split: pieces on key frames, rebuilt starts, camera sections, the end
// of the list, cancel, and a source that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

#include <cstdio>
#include <filesystem>

#include "convert/frame_decoder.h"
#include "core/format/media_exports.h"
#include "editor_host.h"
#include "media_builder.h"
#include "media_walk.h"
#include "plat/base/debug_out.h"
#include "real_source.h"
#include "temp_dir.h"

namespace {

using namespace edtest;
namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Split, KeyFramePiecesAppendBackToTheSourceRecords) {
  testsupport::TempDir dir;
  zqtest::RecordingLayout plan;
  plan.keyFrames = 6;
  plan.cameraCode = zq::kCamera160;
  const std::string src = dir.File("src.zq");
  ASSERT_TRUE(zqtest::Recording(plan).WriteTo(src));
  ASSERT_EQ(ECT(src.c_str(), "pw", zq::kDefaultLockCallerToken), 1);
  const std::string source = zqtest::ReadFileBytes(src);
  const std::string p0 = dir.File("0.qvm"), p1 = dir.File("256.qvm"), p2 = dir.File("512.qvm");
  const std::string cmd =
      dir.Write("split.txt", "0,256," + p0 + "\r\n256,512," + p1 + "\r\n512,768," + p2 + "\r\n");

  Host host;
  ASSERT_TRUE(host.RunSplit(src, cmd));
  EXPECT_EQ(host.events.split, 1);
  EXPECT_EQ(host.events.splitValueAtEvent != 0, true) << "the event comes after the last record";

  const auto srcEntries = Entries(source);
  for (const std::string& p : {p0, p1, p2}) {
    const std::string piece = zqtest::ReadFileBytes(p);
    EXPECT_EQ(zqtest::FirstBrokenRule(piece), "") << p;
    EXPECT_EQ(verifyWholeZqFile(p.c_str()), 1) << p;
    const ZQ_Header& h = HeaderOf(piece);
    EXPECT_EQ(+h.durationMs, 256u) << "64 ms per AUDIO record";
    EXPECT_EQ(h.lockWord - h.durationMs, zq::LockDigest("pw")) << "a locked source gives locked pieces";
    EXPECT_EQ(h.attributes & 7, zq::kCamera160);
    // The source's entries of the range, re-timed, with cursor positions 0.
    const auto entries = Entries(piece);
    ASSERT_EQ(entries.size(), 2u) << p;
    const uint32_t begin = static_cast<uint32_t>(std::stoul(fs::path(p).stem().string()));
    for (size_t i = 0; i < 2; ++i) {
      const zqIndex& s = srcEntries[begin / 128 + i];
      EXPECT_EQ(entries[i].timeMs, s.timeMs - begin);
      EXPECT_EQ(entries[i].cameraFlags, s.cameraFlags);
      EXPECT_EQ(entries[i].width, s.width);
      EXPECT_EQ(entries[i].cursorX, 0);
    }
    EXPECT_EQ(+entries[0].offset, +zq::kHeaderSize);
  }

  const std::string j1 = dir.File("j1.zq"), joined = dir.File("joined.zq");
  ASSERT_TRUE(host.RunAppend(p0, p1, j1));
  ASSERT_TRUE(host.RunAppend(j1, p2, joined));
  const std::string out = zqtest::ReadFileBytes(joined);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  EXPECT_EQ(verifyWholeZqFile(joined.c_str()), 1);
  const auto a = Records(out), b = Records(source);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].bytes, b[i].bytes) << "record " << i;
  const auto je = Entries(out);
  ASSERT_EQ(je.size(), srcEntries.size());
  for (size_t i = 0; i < je.size(); ++i) {
    EXPECT_EQ(je[i].timeMs, srcEntries[i].timeMs);
    EXPECT_EQ(je[i].offset, srcEntries[i].offset);
  }
  EXPECT_EQ(HeaderOf(out).lockWord - HeaderOf(out).durationMs, zq::LockDigest("pw"));
}

// Concatenated camera payloads of a file, as an MPEG-4 elementary stream.
std::string CameraStream(const std::string& file) {
  std::string s;
  for (const Rec& r : Records(file))
    if (r.tag == VIDEO || r.tag == VIDEX) s += r.bytes.substr(zq::kRecordHeadSize);
  return s;
}

int FfprobeFrames(const testsupport::TempDir& dir, const std::string& stream) {
  const std::string path = dir.Write("camera.m4v", stream);
  const std::string cmd = "ffprobe -v error -f m4v -count_frames -select_streams v:0 -show_entries "
                          "stream=nb_read_frames -of csv=p=0 '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  int n = -1;
  if (std::fscanf(p, "%d", &n) != 1) n = -1;
  pclose(p);
  return n;
}

TEST(Split, PieceBetweenKeyFramesStartsWithTheScreenAtItsBegin) {
  testsupport::TempDir dir;
  RealSource rs(48, 32, /*camera=*/true);
  rs.Segment(0, 640);
  rs.Segment(640, 640);
  const std::string src = dir.Write("src.zq", rs.Build());
  // The only line begins at 1000 (used as 1024): what lies before it only
  // brings the picture, cursor and camera up to date.
  const std::string p = dir.File("piece.qvm");
  const std::string cmd = dir.Write("split.txt", "1000,1280," + p + "\n");
  Host host;
  ASSERT_TRUE(host.RunSplit(src, cmd));

  const std::string piece = zqtest::ReadFileBytes(p);
  ASSERT_FALSE(piece.empty());
  EXPECT_EQ(zqtest::FirstBrokenRule(piece), "");
  EXPECT_EQ(verifyWholeZqFile(p.c_str()), 1);
  const auto recs = Records(piece);
  ASSERT_GE(recs.size(), 3u);

  // A full zlib key frame at 0 holding the source's screen at 1024.
  ASSERT_EQ(recs[0].tag, FRAME);
  EXPECT_EQ(recs[0].time, 0u);
  ScreenBlock b;
  std::memcpy(&b, recs[0].bytes.data() + 9, sizeof b);
  EXPECT_EQ(b.compressionKind, ZQ_COMPRESS_ZLIB);
  EXPECT_EQ(b.flags & 1, 1);
  EXPECT_EQ(b.right, 47);
  EXPECT_EQ(b.bottom, 31);
  std::vector<uint8_t> pixels(48 * 32 * 3);
  uLongf n = static_cast<uLongf>(pixels.size());
  ASSERT_EQ(uncompress(pixels.data(), &n, reinterpret_cast<const Bytef*>(recs[0].bytes.data() + 21),
                       static_cast<uLong>(recs[0].bytes.size() - 21)),
            Z_OK);
  EXPECT_TRUE(pixels == rs.PictureAt(1024));

  // Then the cursor picture with its bytes, then a camera key picture.
  EXPECT_EQ(recs[1].tag, CURSOR_PIC);
  EXPECT_EQ(recs[1].time, 0u);
  EXPECT_GT(recs[1].bytes.size(), 15u);
  EXPECT_EQ(recs[2].tag, VIDEO);
  EXPECT_EQ(recs[2].time, 0u);
  const auto entries = Entries(piece);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].timeMs, 0u);
  EXPECT_EQ(+entries[0].offset, +zq::kHeaderSize);
  EXPECT_EQ(entries[0].cameraFlags & 7, zq::kCamera160);

  // Every later record is the source's from 1024 on, re-timed; camera
  // pictures are coded anew from the key picture on.
  const auto srcRecs = Records(zqtest::ReadFileBytes(src));
  std::vector<Rec> want;
  for (const Rec& r : srcRecs)
    if (r.time >= 1024 && r.tag != VIDEO && r.tag != VIDEX && !(r.tag == FRAME && r.time == 1024))
      want.push_back(r);
  std::vector<Rec> got;
  for (size_t i = 3; i < recs.size(); ++i)
    if (recs[i].tag != VIDEO && recs[i].tag != VIDEX) got.push_back(recs[i]);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].time, want[i].time - 1024) << i;
    // A cursor reference right after the rebuilt start carries its picture.
    if (want[i].tag == CURSOR_PIC && want[i].bytes.size() == 15) continue;
    ASSERT_EQ(got[i].bytes, WithTime(want[i].bytes, want[i].time - 1024)) << i;
  }
  // The camera section decodes on its own.
  const std::string cam = CameraStream(piece);
  int camRecords = 0;
  for (const Rec& r : recs) camRecords += r.tag == VIDEO || r.tag == VIDEX;
  EXPECT_EQ(FfprobeFrames(dir, cam), camRecords);
}

double MeanDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::abs(int{a[i]} - int{b[i]});
  return d / static_cast<double>(a.size());
}

// The screen after every FRAME of a file, through the frame decoder.
std::vector<uint8_t> DecodeScreen(const std::string& file, int w, int h, uint32_t upTo, std::vector<int>* kinds) {
  convert::LoadFrameDecoder();
  convert::FrameBuffers bufs(w, h);
  const convert::PictureFormat geometry{0x0800, 24, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
  for (const Rec& r : Records(file)) {
    if (r.tag != FRAME || r.time > upTo) continue;
    std::memcpy(&bufs.block.block, r.bytes.data() + 9, sizeof(ScreenBlock));
    if (kinds) kinds->push_back(bufs.block.block.compressionKind);
    std::vector<uint8_t> payload(r.bytes.begin() + 21, r.bytes.end());
    EXPECT_TRUE(convert::DecodeFrameBlock(geometry, bufs.scratch, bufs.current, bufs.block, payload.data(),
                                          payload.size(), bufs.yuv, nullptr))
        << r.time;
  }
  convert::FreeFrameDecoder();
  return std::vector<uint8_t>(bufs.current.pixels, bufs.current.pixels + static_cast<size_t>(w) * h * 3);
}

TEST(Split, XvidScreenBlocksBeforeTheirKeyAreCodedAnew) {
  testsupport::TempDir dir;
  RealSource rs(160, 96, /*camera=*/false, /*screenXvid=*/true);
  rs.Segment(0, 640);
  rs.Segment(640, 640);
  const std::string src = dir.Write("src.zq", rs.Build());
  const std::string p = dir.File("piece.qvm");
  Host host;
  ASSERT_TRUE(host.RunSplit(src, dir.Write("split.txt", "0,1000," + dir.File("first.qvm") + "\n1000,1280," + p + "\n")));
  const std::string piece = zqtest::ReadFileBytes(p);
  EXPECT_EQ(zqtest::FirstBrokenRule(piece), "");
  EXPECT_EQ(verifyWholeZqFile(p.c_str()), 1);
  EXPECT_EQ(HeaderOf(piece).attributes & 0x40, 0x40) << "the piece holds Xvid screen blocks";
  EXPECT_EQ(Entries(piece)[0].cameraFlags & 0x40, 0x40);

  // Kinds after the rebuilt zlib key frame: a new intra picture, then
  // predicted ones, all decodable from the piece alone.
  std::vector<int> kinds;
  const std::vector<uint8_t> got = DecodeScreen(piece, 160, 96, UINT32_MAX, &kinds);
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], ZQ_COMPRESS_ZLIB);
  EXPECT_EQ(kinds[1], ZQ_COMPRESS_XVID);
  for (size_t i = 2; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], ZQ_COMPRESS_XVID2) << i;
  // The new coding runs at the split's lower bit rate: close to the source's
  // own screen at the end, and the right way up.
  const std::vector<uint8_t> want = DecodeScreen(zqtest::ReadFileBytes(src), 160, 96, UINT32_MAX, nullptr);
  std::vector<uint8_t> flipped(want.size());
  for (int y = 0; y < 96; ++y) std::memcpy(flipped.data() + y * 480, want.data() + (95 - y) * 480, 480);
  const double diff = MeanDiff(got, want);
  EXPECT_LT(diff, 8.0);
  EXPECT_GT(MeanDiff(got, flipped), 3 * diff);
}

TEST(Split, CameraSectionsOfKeyFramePiecesStayDecodable) {
  testsupport::TempDir dir;
  RealSource rs(48, 32, /*camera=*/true);
  rs.Segment(0, 640);
  rs.Segment(640, 640);
  const std::string src = dir.Write("src.zq", rs.Build());
  const std::string p = dir.File("second.qvm");
  const std::string cmd = dir.Write("split.txt", "0,640," + dir.File("first.qvm") + "\n640,1280," + p + "\n");
  Host host;
  ASSERT_TRUE(host.RunSplit(src, cmd));
  const std::string piece = zqtest::ReadFileBytes(p);
  EXPECT_EQ(verifyWholeZqFile(p.c_str()), 1);
  int camRecords = 0;
  for (const Rec& r : Records(piece)) camRecords += r.tag == VIDEO || r.tag == VIDEX;
  ASSERT_EQ(camRecords, 10);
  EXPECT_EQ(FfprobeFrames(dir, CameraStream(piece)), camRecords);
}

// Sets the optimiser's mark on every screen block of a built file.
std::string MarkAllBlocks(std::string f) {
  for (size_t pos = 4096; pos + 13 <= f.size() && static_cast<uint8_t>(f[pos]) != EOF_DELIMITER;) {
    RecordHead h;
    std::memcpy(&h, f.data() + pos, sizeof h);
    if (h.tag == FRAME) f[pos + 12] = static_cast<char>(f[pos + 12] | 2);
    pos += h.length;
  }
  return f;
}

TEST(Split, OptimisedPiecesAndDurations) {
  struct Case {
    const char* what;
    uint16_t level;
    bool marked, audio;
    uint16_t wantLevel;
    uint32_t wantDuration;
  } cases[] = {
      {"optimised source", 9, false, true, 9, 256},
      {"plain source", 0, false, true, 0, 256},
      {"plain source whose blocks all carry the mark", 0, true, true, 9, 256},
      {"no audio: duration 0", 0, false, false, 0, 0},
  };
  Host host;
  for (const Case& k : cases) {
    testsupport::TempDir dir;
    zqtest::MediaBuilder b(64, 48);
    for (uint32_t t0 : {0u, 128u, 256u, 384u}) {
      b.KeyFrame(t0);
      for (uint32_t t = t0; t < t0 + 128; t += 64) {
        if (t != t0) b.Frame(t, 1, 1, 5, 5);
        if (k.audio) b.Audio(t);
        else b.Cursor(t, 1, 1);
      }
    }
    b.header().optimizeLevel = k.level;
    b.header().durationMs = 512;
    std::string bytes = b.Build();
    if (k.marked) bytes = MarkAllBlocks(bytes);
    const std::string src = dir.Write("src.zq", bytes);
    ASSERT_TRUE(host.RunSplit(src, dir.Write("split.txt", "0,256," + dir.File("a") + "\n256,512," + dir.File("b") + "\n")));
    for (const char* p : {"a", "b"}) {
      const std::string piece = zqtest::ReadFileBytes(dir.File(p));
      EXPECT_EQ(HeaderOf(piece).optimizeLevel, k.wantLevel) << k.what;
      EXPECT_EQ(HeaderOf(piece).attributes & 0x80, k.wantLevel ? 0x80 : 0) << k.what;
      EXPECT_EQ(+HeaderOf(piece).durationMs, k.wantDuration) << k.what;
      EXPECT_EQ(zqtest::FirstBrokenRule(piece), "") << k.what;
    }
  }
}

TEST(Split, TheListEndsAtABadLineOrAtTheEndOfTheSource) {
  testsupport::TempDir dir;
  const std::string src = dir.File("src.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(src));  // 3 key frames, 384 ms
  Host host;
  struct Case {
    std::string lines;
    std::vector<std::string> files;  // pieces made, in name order
  } cases[] = {
      {"0,256,a\n256,256,b\n256,384,c\n", {"a"}},
      {"0,128,a\n-5,256,b\n", {"a"}},
      {"0,128,a\n128 256 b\n256,384,c\n", {"a"}},
      {"0,99999,all\n99999,100000,never\n", {"all"}},
  };
  for (const Case& k : cases) {
    testsupport::TempDir out;
    std::string text;
    for (size_t at = 0; at < k.lines.size();) {
      const size_t nl = k.lines.find('\n', at);
      std::string line = k.lines.substr(at, nl - at);
      const size_t c2 = line.rfind(',');
      if (c2 != std::string::npos && line.find(',') != c2) line = line.substr(0, c2 + 1) + out.File(line.substr(c2 + 1));
      text += line + "\n";
      at = nl + 1;
    }
    ASSERT_TRUE(host.RunSplit(src, out.Write("split.txt", text))) << k.lines;
    std::vector<std::string> want = k.files;
    want.push_back("split.txt");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FilesIn(out.path()), want) << k.lines;
  }
  // The piece that runs past the end holds every record of the source.
  testsupport::TempDir out;
  ASSERT_TRUE(host.RunSplit(src, out.Write("split.txt", "0,99999," + out.File("all") + "\n")));
  EXPECT_EQ(Records(zqtest::ReadFileBytes(out.File("all"))).size(),
            Records(zqtest::ReadFileBytes(src)).size());
}

// The command file names the pieces; they go beside it and nowhere else,
// and a refused one is a missing piece: the split goes on with the next.
TEST(Split, PiecesNamedOutsideTheCommandFilesFolderAreNotWritten) {
  testsupport::TempDir dir, outside;
  const std::string src = outside.File("src.zq");
  ASSERT_TRUE(zqtest::Recording({}).WriteTo(src));  // 3 key frames, 384 ms
  fs::create_directory(dir.File("work"));
  fs::create_symlink(outside.path(), dir.File("work/link"));
  fs::create_symlink(outside.File("planted.qvm"), dir.File("work/planted.qvm"));
  const std::string work = dir.File("work");
  const std::string lines = "0,64," + work + "/../escaped.qvm\n" +     // up and out
                            "64,128," + outside.File("far.qvm") + "\n" +  // another folder
                            "128,192," + work + "/link/linked.qvm\n" +    // a folder link leading out
                            "192,256," + work + "/planted.qvm\n" +        // a file link leading out
                            "256,320," + work + "/kept.qvm\n" + "320,384,plain.qvm\n";
  Host host;
  ASSERT_TRUE(host.RunSplit(src, dir.Write("work/split.txt", lines)));
  EXPECT_EQ(FilesIn(outside.path()), (std::vector<std::string>{"src.zq"}));
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"work"}));
  EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"kept.qvm", "link", "plain.qvm", "planted.qvm", "split.txt"}));
  EXPECT_EQ(verifyWholeZqFile(dir.File("work/kept.qvm").c_str()), 1);
  EXPECT_EQ(verifyWholeZqFile(dir.File("work/plain.qvm").c_str()), 1);
}

// A source without a key frame: its first piece has no index entries (the
// empty index was once copied from a null pointer), a later one begins with
// a rebuilt key frame.
TEST(Split, SourceWithoutKeyFramesGivesPiecesWithoutEntries) {
  testsupport::TempDir dir;
  zqtest::MediaBuilder b(64, 48);
  for (uint32_t t = 0; t < 512; t += 64) b.Audio(t);
  const std::string src = dir.Write("src.zq", b.Build());
  Host host;
  ASSERT_TRUE(host.RunSplit(src, dir.Write("split.txt", "0,256," + dir.File("a") + "\n256,512," + dir.File("b") + "\n")));
  for (const char* p : {"a", "b"}) {
    const std::string piece = zqtest::ReadFileBytes(dir.File(p));
    ASSERT_GE(piece.size(), 4096u) << p;
    EXPECT_EQ(HeaderOf(piece).indexCount, p[0] == 'a' ? 0 : 1) << p;
    EXPECT_EQ(zqtest::FirstBrokenRule(piece), "") << p;
  }
}

TEST(Split, CancelLeavesAValidPieceAndNoLaterFiles) {
  testsupport::TempDir dir;
  zqtest::RecordingLayout plan;
  plan.keyFrames = 800;
  plan.msPerKeyFrame = 3200;
  const std::string src = dir.File("src.zq");
  ASSERT_TRUE(zqtest::Recording(plan).WriteTo(src));
  const uint32_t total = 800 * 3200, cut = total - 3200;
  const std::string cmd = dir.Write("split.txt", "0," + std::to_string(cut) + "," + dir.File("a.qvm") + "\n" +
                                                     std::to_string(cut) + "," + std::to_string(total) + "," +
                                                     dir.File("b.qvm") + "\n");
  // The worker's trace goes into a small pipe that nobody reads: once it is
  // full, the worker waits in its next trace line, inside the first piece.
  const std::string fifo = dir.File("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  fcntl(rd, F_SETPIPE_SZ, 4096);
  plat::SetTraceFile(fifo);
  Host host;
  host.editor->Split(src.c_str(), cmd.c_str());
  const uint64_t deadline = plat::GetTickCount64() + 20000;
  int queued = 0;
  while ((ioctl(rd, FIONREAD, &queued) != 0 || queued < 4000) && plat::GetTickCount64() < deadline)
    plat::Sleep(1);
  host.editor->CancelSplit();
  char drain[4096];
  const bool ended = host.PumpUntil([&] {
    while (read(rd, drain, sizeof drain) > 0) {
    }
    return host.events.split == 1 && host.SplitValue() == -1;
  });
  plat::SetTraceFile("");
  close(rd);
  fs::remove(fifo);
  ASSERT_TRUE(ended);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"a.qvm", "split.txt", "src.zq"}));
  const std::string a = zqtest::ReadFileBytes(dir.File("a.qvm"));
  EXPECT_EQ(zqtest::FirstBrokenRule(a), "");
  EXPECT_EQ(verifyWholeZqFile(dir.File("a.qvm").c_str()), 1);
  EXPECT_LT(HeaderOf(a).durationMs, cut) << "cancelled before the end of its range";
  EXPECT_GT(Records(a).size(), 0u);

  // Cancel without a split changes nothing; the next split runs.
  host.editor->CancelSplit();
  testsupport::TempDir again;
  ASSERT_TRUE(host.RunSplit(src, again.Write("split.txt", "0,6400," + again.File("x") + "\n")));
  EXPECT_EQ(HeaderOf(zqtest::ReadFileBytes(again.File("x"))).durationMs, 6400u);
}

TEST(Split, AControlReleasedDuringASplitLetsItFinish) {
  testsupport::TempDir dir;
  zqtest::RecordingLayout plan;
  plan.keyFrames = 400;
  plan.msPerKeyFrame = 3200;
  const std::string src = dir.File("src.zq");
  ASSERT_TRUE(zqtest::Recording(plan).WriteTo(src));
  const std::string cmd = dir.Write("split.txt", "0,640000," + dir.File("a") + "\n640000,1280000," + dir.File("b") + "\n");
  Host host;
  host.editor->Split(src.c_str(), cmd.c_str());
  const uint64_t deadline = plat::GetTickCount64() + 20000;
  while (host.SplitValue() <= 0 && plat::GetTickCount64() < deadline) {
  }
  host.editor->Unadvise(&host.events);
  host.editor.reset();
  int32_t v = 0;
  Host other;
  other.editor->get_SplitFrameTime(&v);
  EXPECT_EQ(v, -1) << "the worker has ended when the release returns";
  for (const char* p : {"a", "b"}) {
    EXPECT_EQ(zqtest::FirstBrokenRule(zqtest::ReadFileBytes(dir.File(p))), "") << p;
    EXPECT_EQ(HeaderOf(zqtest::ReadFileBytes(dir.File(p))).durationMs, 640000u) << p;
  }
}

TEST(Split, APieceThatCannotBeWrittenEndsTheSplit) {
  testsupport::TempDir dir;
  zqtest::RecordingLayout plan;
  plan.keyFrames = 200;
  const std::string src = dir.File("src.zq");
  ASSERT_TRUE(zqtest::Recording(plan).WriteTo(src));
  const std::string cmd =
      dir.Write("split.txt", "0,12800," + dir.File("a") + "\n12800,25600," + dir.File("b") + "\n");
  Host host;
  // Writes beyond 16 KiB fail; each piece needs more.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 16384;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ended = host.RunSplit(src, cmd);
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_TRUE(ended);
  EXPECT_EQ(host.events.split, 1);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"split.txt", "src.zq"}));
}

TEST(Split, UnreadableSourceEndsAtOnceWithItsEvent) {
  testsupport::TempDir dir;
  Host host;
  int32_t v = 1;
  host.editor->get_SplitFrameTime(&v);
  const std::string cmd = dir.Write("split.txt", "0,128," + dir.File("a") + "\n");
  host.editor->Split(dir.File("missing.zq").c_str(), cmd.c_str());
  EXPECT_EQ(host.SplitValue(), -1);
  EXPECT_EQ(host.events.split, 0) << "events wait for the host's loop";
  ASSERT_TRUE(host.PumpUntil([&] { return host.events.split == 1; }));
  // A damaged source (no header) ends the same way, through the worker.
  const std::string bad = dir.Write("bad.zq", "short");
  ASSERT_TRUE(host.RunSplit(bad, cmd));
  EXPECT_EQ(host.events.split, 2);
  EXPECT_FALSE(fs::exists(dir.File("a")));
}

}  // namespace

namespace {

// A FRAME record of 24-bit pixels packed with zlib.
std::string ZlibFrame(uint32_t t, uint8_t flags, uint16_t l, uint16_t tp, uint16_t r, uint16_t b,
                      const std::vector<uint8_t>& pixels, bool damaged) {
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(pixels.size())));
  uLongf n = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &n, pixels.data(), static_cast<uLong>(pixels.size()), 9);
  packed.resize(n);
  if (damaged) packed[packed.size() / 2] ^= 0x55, packed.back() ^= 0x55;
  const ScreenBlock block{24, zq::kCombineReplace, ZQ_COMPRESS_ZLIB, flags, l, tp, r, b};
  const RecordHead head{FRAME, static_cast<uint32_t>(zq::kFrameMinLength + packed.size()), t};
  std::string rec(reinterpret_cast<const char*>(&head), sizeof head);
  rec.append(reinterpret_cast<const char*>(&block), sizeof block);
  rec.append(packed.begin(), packed.end());
  return rec;
}

}  // namespace

// The blocks a rebuilt start needs may be decoded out of order or skipped
// where a later block paints over them; the picture must still be the one
// the blocks decoded one by one leave, also when the covering block is
// damaged and pastes nothing.
TEST(Split, ARebuiltStartShowsWhatTheBlocksInOrderLeave) {
  constexpr int W = 64, H = 32;
  for (const bool damaged : {false, true}) {
    testsupport::TempDir dir;
    zqtest::MediaBuilder b(W, H);
    const std::vector<uint8_t> key(W * H * 3, 0x20), a(16 * 8 * 3, 0x90), over(32 * 24 * 3, 0xE0);
    // A whole picture, a block, and a later block over all of the first.
    b.RawBytes(ZlibFrame(0, 1, 0, 0, W - 1, H - 1, key, false));
    b.RawBytes(ZlibFrame(64, 0, 8, 8, 23, 15, a, false));
    b.RawBytes(ZlibFrame(128, 0, 0, 0, 31, 23, over, damaged));
    b.Audio(960);
    b.header().durationMs = 1024;
    const std::string src = dir.Write("src.zq", b.Build());
    const std::string cmd =
        dir.Write("split.txt", "0,192," + dir.File("p0.qvm") + "\n192,1024," + dir.File("p1.qvm") + "\n");
    Host host;
    ASSERT_TRUE(host.RunSplit(src, cmd));

    std::vector<uint8_t> want = key;
    auto paint = [&](int l, int t, int w, int h, uint8_t v) {
      for (int y = t; y < t + h; ++y)
        for (int x = l; x < l + w; ++x)
          for (int c = 0; c < 3; ++c) want[(static_cast<size_t>(y) * W + x) * 3 + c] = v;
    };
    paint(8, 8, 16, 8, 0x90);
    if (!damaged) paint(0, 0, 32, 24, 0xE0);
    const auto recs = Records(zqtest::ReadFileBytes(dir.File("p1.qvm")));
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].tag, FRAME);
    std::vector<uint8_t> got(want.size());
    uLongf n = static_cast<uLongf>(got.size());
    ASSERT_EQ(uncompress(got.data(), &n, reinterpret_cast<const Bytef*>(recs[0].bytes.data() + 21),
                         static_cast<uLong>(recs[0].bytes.size() - 21)),
              Z_OK);
    EXPECT_TRUE(got == want) << (damaged ? "damaged cover" : "sound cover");
  }
}
