// Re-compression judged by the file checks of the core and by the export
// frame decoder: the pictures of the new file against those of the source.
#include "convert/recompress_exports.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "advedit/lzma_pack.h"
#include "convert/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/jpeg_component.h"
#include "core/format/media_exports.h"
#include "export_job.h"
#include "ext/zqtj/zqtj.h"
#include "media_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using convtest::PollUntilEnd;

template <typename T>
void Put(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Zlib(const std::vector<uint8_t>& p, int level = 6) {
  uLongf n = compressBound(static_cast<uLong>(p.size()));
  std::string s(n, '\0');
  compress2(reinterpret_cast<Bytef*>(s.data()), &n, p.data(), static_cast<uLong>(p.size()), level);
  s.resize(n);
  return s;
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 73856093u ^ b * 19349663u ^ c * 83492791u;
  h ^= h >> 13;
  return h * 0x5bd1e995u;
}

// A desktop: a background, a window and lines of "text" that grow with t.
// B, G, R, bottom row first.
std::vector<uint8_t> Desktop(int W, int H, uint32_t t) {
  std::vector<uint8_t> p(size_t(W) * H * 3);
  const int typed = static_cast<int>(t / 128) * 9;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* px = &p[(size_t(y) * W + x) * 3];
      const bool window = x >= W / 16 && x < W - W / 16 && y >= H / 8 && y < H - H / 8;
      px[0] = window ? 250 : 120, px[1] = window ? 250 : 90, px[2] = window ? 250 : 60;
      const int line = (y - H / 8 - 4) / 10, inLine = (y - H / 8 - 4) % 10;
      const int chars = typed - line * (W / 2);
      if (window && line >= 0 && inLine < 7 && x >= W / 8 && x - W / 8 < chars && (Hash(x, y, 1) & 3) == 0)
        px[0] = 30, px[1] = 30, px[2] = 30;
    }
  return p;
}

// A photograph: smooth colours with a little grain.
std::vector<uint8_t> Photo(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        p[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>(
            128 + 90 * std::sin((x * (c + 1) + y * 2) / 23.0) + int(Hash(x, y, c) % 7) - 3);
  return p;
}

std::vector<uint8_t> Crop(const std::vector<uint8_t>& pic, int W, int l, int t, int w, int h) {
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y) * w * 3], &pic[(size_t(t + y) * W + l) * 3], size_t(w) * 3);
  return out;
}

// 24-bit pixels as RGB565.
std::vector<uint8_t> To565(const std::vector<uint8_t>& bgr) {
  std::vector<uint8_t> out(bgr.size() / 3 * 2);
  for (size_t i = 0; i < bgr.size() / 3; ++i) {
    const uint16_t v = uint16_t((bgr[i * 3 + 2] >> 3) << 11 | (bgr[i * 3 + 1] >> 2) << 5 | bgr[i * 3] >> 3);
    std::memcpy(&out[i * 2], &v, 2);
  }
  return out;
}

class Recording {
 public:
  Recording(int w, int h) : W(w), H(h) {
    header_.version = zq::kVersion;
    header_.bitsPerPixel = 24;
    header_.width = uint16_t(w);
    header_.height = uint16_t(h);
    std::memcpy(header_.codec.audioCodec, "Opus", 4);
    header_.codec.audioKbps = 32;
  }
  void Frame(uint32_t t, uint8_t depth, uint8_t kind, uint8_t flags, int l, int top, int w, int h,
             const std::string& data) {
    std::string p;
    Put(p, t);
    Put(p, ScreenBlock{depth, 0, kind, flags, uint16_t(l), uint16_t(top), uint16_t(l + w - 1), uint16_t(top + h - 1)});
    Record(FRAME, p + data);
  }
  // A whole-picture key FRAME with its entry and cursor picture.
  void Key(uint32_t t, uint8_t depth, const std::string& zlibData, uint8_t flags = zq::kBlockKeyFrame) {
    zqIndex e{};
    e.timeMs = t;
    e.offset = uint32_t(zq::kHeaderSize + records_.size());
    e.bitsPerPixel = depth;
    e.width = uint16_t(W);
    e.height = uint16_t(H);
    index_.push_back(e);
    Frame(t, depth, ZQ_COMPRESS_ZLIB, flags, 0, 0, W, H, zlibData);
    pendingCursorPic_ = t;
  }
  void CursorPic(uint32_t t) {
    std::string p;
    Put(p, t);
    Put(p, CursorPicInfo{10, 10, 0, 4, 4, 1, 1});
    p += Zlib(std::vector<uint8_t>(16 * 4, 7));
    Record(CURSOR_PIC, p);
  }
  void Audio(uint32_t t) {
    std::string p;
    Put(p, t);
    for (int i = 0; i < 40; ++i) p += char(Hash(t, i, 9));
    Record(AUDIO, p);
  }
  void Cursor(uint32_t t, int16_t x, int16_t y) {
    std::string p;
    Put(p, t);
    Put(p, CursorPos{x, y});
    Record(CURSOR, p);
  }
  void FinishKey() {
    if (pendingCursorPic_ != UINT32_MAX) CursorPic(pendingCursorPic_);
    pendingCursorPic_ = UINT32_MAX;
  }
  std::string Build(uint32_t durationMs) {
    ZQ_Header h = header_;
    h.durationMs = durationMs;
    std::string body = records_;
    body.append(reinterpret_cast<const char*>(zq::kEofDelimiter), zq::kEofDelimiterSize);
    h.endOfData = zq::kHeaderSize + body.size();
    h.indexCount = int32_t(index_.size());
    for (size_t i = 0; i < index_.size(); ++i) {
      if (i < 200) h.index[i] = index_[i];
      else Put(body, index_[i]);
    }
    std::string out;
    Put(out, h);
    return out + body;
  }
  const int W, H;

 private:
  void Record(uint8_t tag, const std::string& p) {
    const uint8_t head[5] = {tag};
    records_.append(reinterpret_cast<const char*>(head), 1);
    Put(records_, uint32_t(5 + p.size()));
    records_ += p;
  }
  ZQ_Header header_{};
  std::vector<zqIndex> index_;
  std::string records_;
  uint32_t pendingCursorPic_ = UINT32_MAX;
};

// Sound every 64 ms, cursor moves between, screen changes every 128 ms; the
// screen is given by frames(t), called for every 64-ms step.
template <typename Frames>
std::string Timeline(Recording& r, uint32_t duration, Frames&& frames) {
  for (uint32_t t = 0; t < duration; t += 64) {
    frames(t);
    r.FinishKey();
    r.Audio(t);
    r.Cursor(t + 32, int16_t(t / 64), 5);
  }
  return r.Build(duration);
}

struct Picture {
  uint32_t time;
  std::vector<uint8_t> pixels;
  bool exact;  // no block of its segment so far was made lossy
};

// The picture after each group of FRAMEs with one time, through the export
// frame decoder.  A JPEG block that is not one of `passed` makes the rest of
// its segment inexact.
std::vector<Picture> DecodePictures(const std::string& path, const std::set<std::string>& passed,
                                    std::set<std::string>* jpegs = nullptr) {
  std::vector<Picture> out;
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  EXPECT_TRUE(f && zq::LoadHeaderAndIndex(f.get(), hi)) << path;
  if (!f) return out;
  const int W = hi.header.width, H = hi.header.height;
  convert::FrameBuffers bufs(W, H);
  convert::LoadFrameDecoder();
  zq::FileReader r(f.get());
  uint64_t pos = zq::kHeaderSize;
  bool pending = false, exact = true;
  uint32_t pendingTime = 0;
  size_t nextEntry = 0;
  auto flush = [&] {
    if (pending) out.push_back({pendingTime, std::vector<uint8_t>(bufs.current.pixels, bufs.current.pixels + size_t(W) * H * 3), exact});
    pending = false;
  };
  for (;;) {
    r.Seek(pos);
    uint8_t head[9];
    if (!r.Read(head, 5) || head[0] == EOF_DELIMITER) break;
    uint32_t len, t;
    std::memcpy(&len, head + 1, 4);
    if (!r.Read(head + 5, 4)) break;
    std::memcpy(&t, head + 5, 4);
    pos += len;
    if (head[0] != FRAME || (pending && t != pendingTime)) flush();
    if (head[0] != FRAME) continue;
    ScreenBlock b;
    std::string data(len - 21, '\0');
    EXPECT_TRUE(r.Read(&b, sizeof b) && r.Read(data.data(), data.size()));
    if (nextEntry < hi.entries.size() && zq::BlockMatchesIndexEntry(b, t, hi.entries[nextEntry])) {
      exact = true;
      ++nextEntry;
    }
    if (b.compressionKind == ZQ_COMPRESS_JPEG) {
      if (jpegs) jpegs->insert(data);
      if (!passed.count(data)) exact = false;
    }
    bufs.block.block = b;
    const convert::PictureFormat fmt{hi.header.version, 24, uint16_t(W), uint16_t(H)};
    EXPECT_TRUE(convert::TheFrameDecoder().ApplyFrameBlock(fmt, fmt, bufs.scratch, bufs.current, bufs.block,
                                                           reinterpret_cast<const uint8_t*>(data.data()),
                                                           data.size(), bufs.yuv))
        << path << " at " << t;
    pending = true;
    pendingTime = t;
  }
  flush();
  convert::FreeFrameDecoder();
  return out;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

std::string Jpeg(const std::vector<uint8_t>& px, int w, int h) {
  zqcore::JpegComponent jpeg;
  EXPECT_EQ(jpeg.Load(zqcore::JpegComponent::Side::Compress), plat::BindStatus::Ok);
  std::string out(px.size() + 4096, '\0');
  out.resize(jpeg.Compress(px.data(), w, h, ZQTJ_PF_BGR, reinterpret_cast<uint8_t*>(out.data()), out.size()));
  EXPECT_GT(out.size(), 0u);
  return out;
}

std::string Lzma(const std::vector<uint8_t>& px) {
  std::string out(px.size() + 4096, '\0');
  size_t n = out.size();
  EXPECT_EQ(advedit::LzmaPackBlock(reinterpret_cast<uint8_t*>(out.data()), &n, px.data(), px.size(), 5), 0);
  out.resize(n);
  return out;
}

// Three segments: 24-bit with every kind of block, 24-bit whose key block
// lacks its key flag and is followed by a second FRAME of its time, 16-bit.
std::string MixedRecording(std::set<std::string>& sourceJpegs) {
  Recording r(320, 240);
  const int W = r.W, H = r.H;
  return Timeline(r, 3072, [&](uint32_t t) {
    const std::vector<uint8_t> pic = Desktop(W, H, t);
    if (t == 0) r.Key(t, 24, Zlib(pic));
    else if (t == 1024) {
      r.Key(t, 24, Zlib(pic), 0);
      r.Frame(t, 24, ZQ_COMPRESS_ZLIB, 0, 8, 8, 32, 16, Zlib(std::vector<uint8_t>(32 * 16 * 3, 99)));
    } else if (t == 2048) r.Key(t, 16, Zlib(To565(pic)));
    else if (t == 192) r.Frame(t, 24, ZQ_COMPRESS_RAW, 0, 40, 100, 64, 32,
                               [&] { auto c = Crop(pic, W, 40, 100, 64, 32); return std::string(c.begin(), c.end()); }());
    else if (t == 320) r.Frame(t, 24, ZQ_COMPRESS_LZMA, 0, 40, 60, 96, 40, Lzma(Crop(pic, W, 40, 60, 96, 40)));
    else if (t == 448) {
      const std::string j = Jpeg(Photo(160, 120), 160, 120);
      sourceJpegs.insert(j);
      r.Frame(t, 24, ZQ_COMPRESS_JPEG, 0, 140, 60, 160, 120, j);
    } else if (t == 576 || t == 1536) r.Frame(t, 24, ZQ_COMPRESS_ZLIB, 0, 100, 40, 200, 150, Zlib(Photo(200, 150)));
    else if (t == 640) {
      r.Frame(t, 24, ZQ_COMPRESS_ZLIB, 0, 0, 0, W, H, Zlib(pic));
      r.Audio(t);
      r.Cursor(600, 1, 1);  // stamped before the sound already written
      return;
    } else if (t % 128 == 0)
      r.Frame(t, t >= 2048 ? 16 : 24, ZQ_COMPRESS_ZLIB, 0, 0, 0, W, H, Zlib(t >= 2048 ? To565(pic) : pic));
  });
}

class RecompressTest : public ::testing::Test {
 protected:
  int32_t Run(const std::string& source, const std::string& target) {
    EXPECT_EQ(Optimize(source.c_str(), target.c_str()), 1);
    return PollUntilEnd(OptimizedFrameTime).back();
  }
  // Files in the folder besides the given ones.
  std::vector<std::string> Others(const std::set<std::string>& known) {
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (!known.count(e.path().string())) others.push_back(e.path().string());
    return others;
  }
  testsupport::TempDir dir;
};

TEST_F(RecompressTest, SmallerFileThatVerifiesAndShowsTheSamePictures) {
  std::set<std::string> sourceJpegs;
  const std::string source = dir.Write("media.zq", MixedRecording(sourceJpegs));
  const std::string target = dir.File("optimized.zq");
  // The cursor record stamped before the sound breaks the source's order.
  EXPECT_EQ(verifyWholeZqFile(source.c_str()), 0);
  EXPECT_EQ(GetOptimizeLevel(source.c_str()), 0);
  ASSERT_EQ(Run(source, target), convert::kJobEnded);

  EXPECT_EQ(verifyWholeZqFile(target.c_str()), 1);
  const std::string in = zqtest::ReadFileBytes(source), out = zqtest::ReadFileBytes(target);
  EXPECT_EQ(zqtest::FirstBrokenRule(out), "");
  EXPECT_LT(out.size() * 2, in.size()) << "re-compression should at least halve this recording";
  EXPECT_EQ(GetOptimizeLevel(target.c_str()), 9);

  ZQ_Header hin, hout;
  std::memcpy(&hin, in.data(), sizeof hin);
  std::memcpy(&hout, out.data(), sizeof hout);
  EXPECT_EQ(uint16_t{hout.version}, zq::kVersion);
  EXPECT_EQ(uint16_t{hout.bitsPerPixel}, 24);
  EXPECT_EQ(uint16_t{hout.attributes}, hin.attributes | zq::kAttrRecompressed);
  EXPECT_EQ(uint32_t{hout.durationMs}, uint32_t{hin.durationMs});
  EXPECT_EQ(uint64_t{hout.endOfData}, out.size());
  ASSERT_EQ(int32_t{hout.indexCount}, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(uint32_t{hout.index[i].timeMs}, uint32_t{hin.index[i].timeMs});
    EXPECT_EQ(uint8_t{hout.index[i].cameraFlags}, hin.index[i].cameraFlags | zq::kIndexRecompressed);
    EXPECT_EQ(uint8_t{hout.index[i].bitsPerPixel}, 24);
  }

  // Records other than FRAME come through unchanged but for the raised time;
  // of the FRAMEs at 1024 only the first is the key.
  std::vector<std::string> others[2];
  std::vector<uint8_t> flagsAt1024;
  for (int k = 0; k < 2; ++k) {
    const std::string& bytes = k ? out : in;
    for (size_t pos = zq::kHeaderSize; bytes[pos] != EOF_DELIMITER;) {
      uint32_t len, t;
      std::memcpy(&len, &bytes[pos + 1], 4);
      std::memcpy(&t, &bytes[pos + 5], 4);
      if (uint8_t(bytes[pos]) != FRAME) others[k].push_back(bytes.substr(pos, len));
      else if (k == 1 && t == 1024) flagsAt1024.push_back(uint8_t(bytes[pos + 12]));
      pos += len;
    }
  }
  ASSERT_EQ(others[0].size(), others[1].size());
  size_t raised = 0;
  for (size_t i = 0; i < others[0].size(); ++i) {
    std::string want = others[0][i];
    uint32_t t;
    std::memcpy(&t, &want[5], 4);
    if (t == 600) {
      t = 640;
      std::memcpy(&want[5], &t, 4);
      ++raised;
    }
    EXPECT_EQ(others[1][i], want) << "record " << i;
  }
  EXPECT_EQ(raised, 1u);
  ASSERT_GE(flagsAt1024.size(), 2u);
  EXPECT_TRUE(flagsAt1024[0] & zq::kBlockKeyFrame);
  for (size_t i = 1; i < flagsAt1024.size(); ++i) EXPECT_FALSE(flagsAt1024[i] & zq::kBlockKeyFrame) << i;

  std::set<std::string> outJpegs;
  const std::vector<Picture> want = DecodePictures(source, {});
  const std::vector<Picture> got = DecodePictures(target, sourceJpegs, &outJpegs);
  // The source's JPEG is passed on as it is.
  for (const std::string& j : sourceJpegs) EXPECT_TRUE(outJpegs.count(j));
  ASSERT_EQ(got.size(), want.size());
  int exact = 0, close = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].time, want[i].time);
    if (got[i].exact) {
      ++exact;
      EXPECT_TRUE(got[i].pixels == want[i].pixels) << "at " << got[i].time;
    } else {
      ++close;
      EXPECT_GT(Psnr(got[i].pixels, want[i].pixels), 32.0) << "at " << got[i].time;
    }
  }
  // Both kinds of picture were met: lossless ones and ones the codec made JPEG.
  EXPECT_GT(exact, 10);
  EXPECT_GT(close, 0);
  EXPECT_EQ(Others({source, target}), std::vector<std::string>{});
}

// Every segment of an optimised file is already re-compressed: a second run
// copies it byte for byte.
TEST_F(RecompressTest, OptimisedFileIsCopiedUnchanged) {
  std::set<std::string> jpegs;
  const std::string source = dir.Write("media.zq", MixedRecording(jpegs));
  const std::string once = dir.File("once.zq"), twice = dir.File("twice.zq");
  ASSERT_EQ(Run(source, once), convert::kJobEnded);
  ASSERT_EQ(Run(once, twice), convert::kJobEnded);
  EXPECT_TRUE(zqtest::ReadFileBytes(once) == zqtest::ReadFileBytes(twice));
}

TEST_F(RecompressTest, IndexEntriesPast200FollowTheDelimiter) {
  Recording r(64, 48);
  const std::string source = dir.Write("media.zq", Timeline(r, 250 * 64, [&](uint32_t t) {
    r.Key(t, 24, Zlib(Desktop(64, 48, t * 8)));
  }));
  const std::string target = dir.File("optimized.zq");
  ASSERT_EQ(Run(source, target), convert::kJobEnded);
  EXPECT_EQ(verifyWholeZqFile(target.c_str()), 1);
  const std::string out = zqtest::ReadFileBytes(target);
  ZQ_Header h;
  std::memcpy(&h, out.data(), sizeof h);
  ASSERT_EQ(int32_t{h.indexCount}, 250);
  EXPECT_EQ(h.endOfData + 50 * zq::kIndexEntrySize, out.size());
  EXPECT_EQ(out.compare(h.endOfData - 5, 5, reinterpret_cast<const char*>(zq::kEofDelimiter), 5), 0);
  zqIndex last;
  std::memcpy(&last, &out[out.size() - sizeof last], sizeof last);
  EXPECT_EQ(uint32_t{last.timeMs}, 249u * 64);
  EXPECT_EQ(last.cameraFlags & zq::kIndexRecompressed, +zq::kIndexRecompressed);
  EXPECT_EQ(uint8_t(out[last.offset]), FRAME);
}

// A source that cannot be read through, a target that cannot be written or
// a block the codec cannot take ends the job with its failure value and no
// file.
TEST_F(RecompressTest, FailuresLeaveNoTarget) {
  std::set<std::string> jpegs;
  const std::string good = MixedRecording(jpegs);
  ZQ_Header h;
  std::memcpy(&h, good.data(), sizeof h);
  // The second segment's first record with a length past its segment.
  std::string badLength = good;
  const uint32_t huge = 0x00F00000;
  std::memcpy(&badLength[h.index[1].offset + 1], &huge, 4);
  // Its key block's zlib data spoilt.
  std::string badData = good;
  for (int i = 0; i < 64; ++i) badData[h.index[1].offset + 21 + 10 + i] ^= 0x5A;
  // Cut inside the last segment.
  const std::string cut = good.substr(0, h.index[2].offset + 100);
  struct Case {
    const char* what;
    std::string source, target;
    int32_t result;
  } cases[] = {
      {"missing source", dir.File("none.zq"), dir.File("out.zq"), convert::kJobFailed},
      {"short header", dir.Write("short.zq", good.substr(0, 100)), dir.File("out.zq"), convert::kJobFailed},
      {"target folder missing", dir.Write("good.zq", good), dir.File("no/such/out.zq"), convert::kJobFailed},
      {"record past its segment", dir.Write("length.zq", badLength), dir.File("out.zq"), convert::kJobFailed},
      {"file cut short", dir.Write("cut.zq", cut), dir.File("out.zq"), convert::kJobFailed},
      {"block the codec cannot decode", dir.Write("data.zq", badData), dir.File("out.zq"),
       convert::kOptimizeCodecFailed},
  };
  std::set<std::string> sources;
  for (const Case& c : cases) sources.insert(c.source);
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.source, c.target), c.result) << c.what;
    EXPECT_FALSE(fs::exists(c.target)) << c.what;
    EXPECT_EQ(Others(sources), std::vector<std::string>{}) << c.what;
  }
}

// Damaged bytes anywhere in the records: the job ends with one of its
// answers, and a file only when it completed.
TEST_F(RecompressTest, DamagedSourcesEndWithAnAnswer) {
  Recording r(96, 64);
  const std::string good = Timeline(r, 1024, [&](uint32_t t) {
    if (t % 512 == 0) r.Key(t, 24, Zlib(Desktop(96, 64, t * 4)));
    else if (t % 128 == 0) r.Frame(t, 24, ZQ_COMPRESS_LZMA, 0, 8, 8, 40, 20, Lzma(Crop(Desktop(96, 64, t * 4), 96, 8, 8, 40, 20)));
  });
  const std::string source = dir.File("damaged.zq"), target = dir.File("out.zq");
  for (uint32_t k = 0; k < 40; ++k) {
    std::string bad = good;
    const size_t at = zq::kHeaderSize + Hash(k, 1, 2) % (bad.size() - zq::kHeaderSize);
    bad[at] = char(Hash(k, 3, 4));
    if (k % 3 == 0) bad.resize(at + 1);
    zqtest::WriteFileBytes(source, bad);
    const int32_t result = Run(source, target);
    EXPECT_TRUE(result == convert::kJobEnded || result == convert::kJobFailed ||
                result == convert::kOptimizeCodecFailed)
        << result;
    EXPECT_EQ(fs::exists(target), result == convert::kJobEnded) << "byte " << at;
    EXPECT_EQ(Others({source, target}), std::vector<std::string>{}) << "byte " << at;
    fs::remove(target);
  }
}

TEST_F(RecompressTest, StopAndRestartLeaveNoPartialFile) {
  Recording r(640, 480);
  const std::string source = dir.Write("long.zq", Timeline(r, 40000, [&](uint32_t t) {
    if (t % 10240 == 0) r.Key(t, 24, Zlib(Desktop(640, 480, t), 1));
    else if (t % 128 == 0) r.Frame(t, 24, ZQ_COMPRESS_ZLIB, 0, 0, 0, 640, 480, Zlib(Desktop(640, 480, t), 1));
  }));
  const std::string stopped = dir.File("stopped.zq"), replaced = dir.File("replaced.zq");
  Recording small(64, 48);
  const std::string other = dir.Write("small.zq", Timeline(small, 640, [&](uint32_t t) {
    if (t == 0) small.Key(t, 24, Zlib(Desktop(64, 48, t)));
  }));

  ASSERT_EQ(Optimize(source.c_str(), stopped.c_str()), 1);
  while (OptimizedFrameTime() >= 0 && OptimizedFrameTime() < 500) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(StopOptimize(), 1);
  EXPECT_EQ(OptimizedFrameTime(), convert::kJobEnded);
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_EQ(Others({source, other}), std::vector<std::string>{});

  // A new job stops the one still running.
  ASSERT_EQ(Optimize(source.c_str(), stopped.c_str()), 1);
  while (OptimizedFrameTime() >= 0 && OptimizedFrameTime() < 500) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(Run(other, replaced), convert::kJobEnded);
  EXPECT_FALSE(fs::exists(stopped));
  EXPECT_EQ(verifyWholeZqFile(replaced.c_str()), 1);
  EXPECT_EQ(Others({source, other, replaced}), std::vector<std::string>{});
  EXPECT_EQ(StopOptimize(), 1);
}

TEST_F(RecompressTest, OptimizeLevelOfAFile) {
  std::string header(28, '\0');
  header[26] = 9;
  struct Case {
    const char* what;
    std::string path;
    int32_t level;
  } cases[] = {
      {"missing", dir.File("none.zq"), -1},
      {"27 bytes", dir.Write("short.zq", header.substr(0, 27)), 0},
      {"level 9 in 28 bytes", dir.Write("nine.zq", header), 9},
      {"level 0x0203", dir.Write("other.zq", std::string(26, '\0') + "\x03\x02"), 0x0203},
  };
  for (const Case& c : cases) EXPECT_EQ(GetOptimizeLevel(c.path.c_str()), c.level) << c.what;
  EXPECT_EQ(GetOptimizeLevel(nullptr), -1);
}

}  // namespace
