// Cropping a 1920 x 1080 recording with real zlib screen blocks to 1280 x 720:
// the output's blocks decode to the cut source pixels, cursors move, index
// entries follow their key block.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "advedit/block_codec.h"
#include "advedit/clip_frame.h"
#include "core/format/media_exports.h"
#include "core/format/media_format.h"
#include "plat/base/file_io.h"
#include "child_process.h"
#include "resident_memory.h"
#include "temp_dir.h"

namespace {

using namespace advedit;

constexpr int W = 1920, H = 1080;

// Pixel of the source picture (rows bottom-up, as blocks store them): tiles
// that zlib codes losslessly well below a seventh, each tile different, so
// that a shifted cut shows.
uint8_t Pix(int x, int row, int c, int frame) {
  return static_cast<uint8_t>(((x / 16) * 7 + (row / 16) * 13 + c * 50 + frame * 17) & 0xFF);
}

// 24-bit B, G, R, or 32-bit with a fourth byte, as real recordings store.
std::vector<uint8_t> Pixels(int l, int t, int r, int b, int frame, int depth = 24) {
  std::vector<uint8_t> p;
  for (int row = t; row <= b; ++row)
    for (int x = l; x <= r; ++x) {
      for (int c = 0; c < 3; ++c) p.push_back(Pix(x, row, c, frame));
      if (depth == 32) p.push_back(0);
    }
  return p;
}

void Put(std::string& s, const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }

struct Source {
  std::string bytes;
  ZQ_Header header{};
};

// One coded block as a FRAME record.
void AddFrame(BlockCodec& codec, std::string& body, uint32_t time, int l, int t, int r, int b, int frame,
              bool key, int depth) {
  const auto px = Pixels(l, t, r, b, frame, depth);
  CodecBlock in;
  in.time = time;
  in.head = ScreenBlock{static_cast<uint8_t>(depth), 0, 0, static_cast<uint8_t>(key ? zq::kBlockKeyFrame : 0), static_cast<uint16_t>(l),
                        static_cast<uint16_t>(t), static_cast<uint16_t>(r), static_cast<uint16_t>(b)};
  in.data = px.data();
  ASSERT_EQ(codec.EncodeRawBlock(in, px.size()), 1);
  const uint32_t n = codec.lengths()[0];
  ScreenBlock head = codec.blocks()[0].head;
  head.flags = in.head.flags;
  RecordHead rh{FRAME, n + zq::kFrameMinLength, time};
  Put(body, &rh, sizeof rh);
  Put(body, &head, sizeof head);
  Put(body, codec.blocks()[0].data, n);
}

void AddRecord(std::string& body, uint8_t tag, uint32_t time, const std::string& payload) {
  RecordHead rh{tag, static_cast<uint32_t>(9 + payload.size()), time};
  Put(body, &rh, sizeof rh);
  body += payload;
}

std::string Cursor(int16_t x, int16_t y) {
  std::string p(4, '\0');
  std::memcpy(p.data(), &x, 2);
  std::memcpy(p.data() + 2, &y, 2);
  return p;
}

void MakeSource(Source& s, int depth) {
  ZQ_Header& h = s.header;
  h.version = zq::kVersion;
  h.bitsPerPixel = static_cast<uint8_t>(depth);
  h.width = W;
  h.height = H;
  h.durationMs = 256;
  BlockCodec codec;
  ASSERT_TRUE(codec.OpenBlockCodec(h));
  ASSERT_TRUE(codec.SetBlockCodecFrame(static_cast<uint8_t>(depth), W, H));
  std::string body;
  const uint32_t keyOffset = zq::kHeaderSize;
  ASSERT_NO_FATAL_FAILURE(AddFrame(codec, body, 0, 0, 0, W - 1, H - 1, 0, true, depth));
  // The key frame's full cursor picture: hidden, at 600,300.
  const CursorPicInfo hidden{600, 300, 0, zq::kHiddenCursorWidth, 0, 0, 0};
  AddRecord(body, CURSOR_PIC, 0, std::string(reinterpret_cast<const char*>(&hidden), sizeof hidden));
  AddRecord(body, CURSOR, 0, Cursor(5, 5));
  AddRecord(body, AUDIO, 64, std::string(30, 'a'));
  // Rows 0..99 from the bottom lie below the rectangle's rows: dropped.
  ASSERT_NO_FATAL_FAILURE(AddFrame(codec, body, 64, 100, 0, 400, 99, 1, false, depth));
  AddRecord(body, 0x42, 64, std::string(40, 'u'));  // unknown: skipped by its length
  ASSERT_NO_FATAL_FAILURE(AddFrame(codec, body, 128, 1500, 900, 1700, 1000, 2, false, depth));  // straddles
  AddRecord(body, CURSOR, 128, Cursor(1700, 900));
  AddRecord(body, AUDIO, 128, std::string(30, 'b'));
  Put(body, zq::kEofDelimiter, zq::kEofDelimiterSize);
  h.endOfData = zq::kHeaderSize + body.size();
  h.indexCount = 2;
  const auto d = static_cast<uint8_t>(depth);
  h.index[0] = zqIndex{0, keyOffset, 0, 0, 0, d, W, H, 5, 5};
  h.index[1] = zqIndex{192, keyOffset, 0, 0, 0, d, W, H, 0, 0};  // no key block at 192
  s.bytes.assign(reinterpret_cast<const char*>(&h), sizeof h);
  s.bytes += body;
}

int32_t Poll() {
  for (int i = 0; i < 6000; ++i) {
    const int32_t v = GetClippedFrameTime();
    if (v < 0) return v;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// 24-bit sources and the 32-bit ones every real recording is; the output is
// 24-bit either way.
class ClipFrameDepth : public ::testing::TestWithParam<int> {};

TEST_P(ClipFrameDepth, FullHdTo720) {
  testsupport::TempDir dir;
  Source src;
  ASSERT_NO_FATAL_FAILURE(MakeSource(src, GetParam()));
  const std::string in = dir.Write("in.zqm", src.bytes), out = dir.File("out.zqm");
  // Rectangle (top-down) 320,100 .. 1599,819: block rows 260..979.
  ASSERT_EQ(ZqClipFrame(in.c_str(), out.c_str(), 320, 100, 1599, 819), 0);
  EXPECT_EQ(ZqClipFrame(in.c_str(), out.c_str(), 320, 100, 1599, 819), -2);  // handle still held
  ASSERT_EQ(Poll(), -1);
  EXPECT_EQ(ZqClipFrame(in.c_str(), out.c_str(), 320, 100, 1599, 819), -2);
  EXPECT_EQ(ZqClipFrameEnd(), 0);
  EXPECT_EQ(ZqClipFrameEnd(), -1);
  EXPECT_EQ(verifyWholeZqFile(out.c_str()), 1);
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(f.path() == in || f.path() == out) << "left behind: " << f.path();

  std::string b;
  ASSERT_TRUE(plat::ReadWholeFile(out, b));
  ZQ_Header h;
  ASSERT_GE(b.size(), sizeof h);
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.width, 1280);
  EXPECT_EQ(h.height, 720);
  EXPECT_EQ(h.bitsPerPixel, 24);
  EXPECT_EQ(+h.endOfData, b.size());
  ASSERT_EQ(h.indexCount, 1);  // the entry without a key block is gone
  EXPECT_EQ(+h.index[0].offset, zq::kHeaderSize);
  EXPECT_EQ(+h.index[0].width, 1280);
  EXPECT_EQ(+h.index[0].height, 720);

  BlockCodec codec;
  ASSERT_TRUE(codec.OpenBlockCodec(h));
  ASSERT_TRUE(codec.SetBlockCodecFrame(24, 1280, 720));
  size_t pos = zq::kHeaderSize;
  std::vector<std::string> seen;
  std::vector<uint8_t> px(size_t(W) * H * 3);
  while (pos + 5 <= b.size() && static_cast<uint8_t>(b[pos]) != EOF_DELIMITER) {
    RecordHead rh;
    std::memcpy(&rh, b.data() + pos, sizeof rh);
    ASSERT_LE(pos + rh.length, b.size());
    if (rh.tag == FRAME) {
      ScreenBlock sb;
      std::memcpy(&sb, b.data() + pos + 9, sizeof sb);
      size_t len = 0;
      ScreenBlock d = sb;
      ASSERT_TRUE(codec.DecodeBlock(d, px.data(), px.size(), len,
                                    reinterpret_cast<const uint8_t*>(b.data()) + pos + zq::kFrameMinLength,
                                    rh.length - zq::kFrameMinLength, sb.compressionKind));
      const int frame = rh.timeMs == 0 ? 0 : 2;
      // Back to source coordinates: columns + 320, rows + 260.
      const auto want = Pixels(sb.left + 320, sb.top + 260, sb.right + 320, sb.bottom + 260, frame);
      ASSERT_EQ(len, want.size());
      EXPECT_EQ(sb.compressionKind, ZQ_COMPRESS_ZLIB);
      EXPECT_EQ(std::memcmp(px.data(), want.data(), len), 0) << "frame at " << rh.timeMs;
      if (rh.timeMs == 0) {
        EXPECT_EQ(sb.flags & zq::kBlockKeyFrame, zq::kBlockKeyFrame);
        EXPECT_EQ(sb.left, 0);
        EXPECT_EQ(sb.top, 0);
        EXPECT_EQ(sb.right, 1279);
        EXPECT_EQ(sb.bottom, 719);
      } else {
        EXPECT_EQ(sb.left, 1500 - 320);
        EXPECT_EQ(sb.right, 1599 - 320);
        EXPECT_EQ(sb.top, 900 - 260);
        EXPECT_EQ(sb.bottom, 979 - 260);
      }
      seen.push_back("F" + std::to_string(rh.timeMs));
    } else if (rh.tag == CURSOR || rh.tag == CURSOR_PIC) {
      int16_t x, y;
      std::memcpy(&x, b.data() + pos + 9, 2);
      std::memcpy(&y, b.data() + pos + 11, 2);
      seen.push_back("C" + std::to_string(x) + "," + std::to_string(y));
    } else {
      seen.push_back(std::to_string(rh.tag) + "@" + std::to_string(rh.timeMs));
    }
    pos += rh.length;
  }
  EXPECT_EQ(pos + zq::kEofDelimiterSize, b.size());
  const std::vector<std::string> expect = {"F0", "C280,200", "C0,0", "254@64", "F128", "C1279,719", "254@128"};
  EXPECT_EQ(seen, expect);
}

INSTANTIATE_TEST_SUITE_P(Depths, ClipFrameDepth, ::testing::Values(24, 32));

// The healthy source with one more screen block that claims 65535 x 65535
// pixels from a few bytes.
std::string WithHugeBlock(const Source& src) {
  std::string bytes = src.bytes;
  const size_t end = bytes.size() - zq::kEofDelimiterSize;
  std::string rec;
  const std::string payload(16, '\x78');
  RecordHead rh{FRAME, static_cast<uint32_t>(zq::kFrameMinLength + payload.size()), 160};
  const ScreenBlock head{24, 0, 0, 0, 0, 0, 65534, 65534};
  Put(rec, &rh, sizeof rh);
  Put(rec, &head, sizeof head);
  rec += payload;
  bytes.insert(end, rec);
  ZQ_Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  h.endOfData += static_cast<uint32_t>(rec.size());
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

// The sanitizers reserve their shadow memory at start, far beyond any cap on
// the address space, so that the capped child could not even start its
// worker; their own cap on a single allocation stands in for it there.
#if defined(__SANITIZE_ADDRESS__)
#define CLIP_SANITIZER_OPTIONS "ASAN_OPTIONS"
#elif defined(__SANITIZE_THREAD__)
#define CLIP_SANITIZER_OPTIONS "TSAN_OPTIONS"
#endif
#ifdef CLIP_SANITIZER_OPTIONS
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs the child with at most a gigabyte in one allocation under a
// sanitizer; a larger one ends it with the sanitizer's report.
int RunCappedChild(const char* name, const std::vector<std::string>& args, std::string* said) {
#ifdef CLIP_SANITIZER_OPTIONS
  const char* had = std::getenv(CLIP_SANITIZER_OPTIONS);
  const std::string before = had ? had : "";
  ::setenv(CLIP_SANITIZER_OPTIONS, (before + ":max_allocation_size_mb=1024:allocator_may_return_null=0").c_str(), 1);
  const int code = testsupport::RunChild(name, args, said);
  if (had)
    ::setenv(CLIP_SANITIZER_OPTIONS, before.c_str(), 1);
  else
    ::unsetenv(CLIP_SANITIZER_OPTIONS);
  return code;
#else
  return testsupport::RunChild(name, args, said);
#endif
}

TEST_CHILD(clip_huge_block) {
  if (args.size() != 2) return 2;
  if (!kSanitized && !testsupport::LimitAddressSpace(1ull << 30)) return 2;
  std::set_new_handler([] {
    std::fputs("an allocation failed\n", stdout);
    std::fflush(stdout);
    ::_exit(3);
  });
  if (ZqClipFrame(args[0].c_str(), args[1].c_str(), 320, 100, 1599, 819) != 0) return 4;
  const int32_t end = Poll();
  ZqClipFrameEnd();
  std::printf("end=%d\n", end);
  return end == -1 ? 0 : 1;
}

TEST(ClipFrame, ABlockItsRecordCannotHoldIsDroppedUnallocated) {
  testsupport::TempDir dir;
  Source src;
  ASSERT_NO_FATAL_FAILURE(MakeSource(src, 24));
  const std::string in = dir.Write("huge.zqm", WithHugeBlock(src)), out = dir.File("out.zqm");
  std::string said;
  EXPECT_EQ(RunCappedChild("clip_huge_block", {in, out}, &said), 0) << said;
  EXPECT_EQ(verifyWholeZqFile(out.c_str()), 1);
}

TEST(ClipFrame, RefusalsAndBadSources) {
  testsupport::TempDir dir;
  EXPECT_EQ(ZqClipFrame("a", "b", 10, 0, 10, 100), -3);
  EXPECT_EQ(ZqClipFrame("a", "b", 0, 50, 100, 20), -3);
  EXPECT_EQ(CancelZqClipFrame(), -1);
  Source src;
  ASSERT_NO_FATAL_FAILURE(MakeSource(src, 24));
  const std::string in = dir.Write("in.zqm", src.bytes), out = dir.File("out.zqm");
  struct Case {
    const char* what;
    std::string source;
    int32_t r, b;
  };
  const Case cases[] = {
      {"missing source", dir.File("none.zqm"), 1599, 819},
      {"rectangle past the picture", in, 1920, 819},
      {"truncated header", dir.Write("short.zqm", src.bytes.substr(0, 1000)), 1599, 819},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ZqClipFrame(c.source.c_str(), out.c_str(), 320, 100, c.r, c.b), 0) << c.what;
    EXPECT_EQ(Poll(), -2) << c.what;
    EXPECT_EQ(ZqClipFrameEnd(), 0);
    std::string left;
    EXPECT_FALSE(plat::ReadWholeFile(out, left)) << c.what;
  }
  // A cancel ends the job and frees the handle.
  ASSERT_EQ(ZqClipFrame(in.c_str(), out.c_str(), 320, 100, 1599, 819), 0);
  EXPECT_EQ(CancelZqClipFrame(), 0);
  EXPECT_EQ(ZqClipFrameEnd(), -1);
}

// Threads of this process now called name.
int ThreadsNamed(const std::string& name) {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    n += comm == name;
  }
  return n;
}

// Lets a worker blocked opening the fifo for reading on: it then reads an
// empty source.  Until the worker has come to its open there is no reader
// and the writer's open fails; a worker that missed it would hang for good.
bool OpenFifoEnd(const std::string& fifo) {
  for (int i = 0; i < 1000; ++i) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A worker that hangs (here: opening a fifo nobody writes) holds the cancel
// for the minute, no longer; the handle is free then, a new crop starts at
// once, and the old worker's late end does not land in the new one's
// progress.
TEST(ClipFrame, ACancelGivesUpOnAHungWorkerAfterAMinuteAndItsLateEndIsDropped) {
  testsupport::TempDir dir;
  const std::string first = dir.File("first.fifo"), second = dir.File("second.fifo");
  ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(second.c_str(), 0600), 0);
  const std::string out = dir.File("out.zqm");
  ASSERT_EQ(ZqClipFrame(first.c_str(), out.c_str(), 0, 0, 99, 99), 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(CancelZqClipFrame(), 0);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(waited.count(), 60000);
  EXPECT_LT(waited.count(), 90000);
  EXPECT_EQ(ThreadsNamed("clip frame"), 1);  // still opening
  EXPECT_EQ(ZqClipFrameEnd(), -1);           // the handle is gone

  auto next = std::async(std::launch::async, [&] { return ZqClipFrame(second.c_str(), out.c_str(), 0, 0, 99, 99); });
  if (next.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    OpenFifoEnd(first);
    OpenFifoEnd(second);
    FAIL() << "the next crop waited for the worker let go";
  }
  ASSERT_EQ(next.get(), 0);
  EXPECT_EQ(GetClippedFrameTime(), 0);
  // A refusal that starts nothing still answers the held handle first.
  EXPECT_EQ(ZqClipFrame(first.c_str(), out.c_str(), 10, 0, 10, 99), -2);
  EXPECT_EQ(ZqClipFrame(nullptr, out.c_str(), 0, 0, 99, 99), -2);

  EXPECT_TRUE(OpenFifoEnd(first));  // the first worker ends now, with -2 of its own
  EXPECT_TRUE([] {
    for (int i = 0; i < 500 && ThreadsNamed("clip frame") != 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ThreadsNamed("clip frame") == 1;
  }());
  EXPECT_EQ(GetClippedFrameTime(), 0);

  EXPECT_TRUE(OpenFifoEnd(second));
  EXPECT_EQ(Poll(), -2);
  EXPECT_EQ(ZqClipFrameEnd(), 0);
}

}  // namespace
