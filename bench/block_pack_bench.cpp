// The screen's zlib packing against compress2 on blocks as the scripted
// screen makes them (a moving window's checker pattern, an editor's text),
// at the screen's level 3: CPU per block, the same bytes on both sides.
//   moving window: packer CPU <= 0.85 x compress2 (a block that packs fast,
//                  where compress2's set-up and check value weigh)
//   editor text:   packer CPU <= 1.00 x compress2 (the compressor's own work)
//
// Run: build/bin/block_pack_bench
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/screen/zlib_packer.h"
#include "paired_runs.h"

namespace {

constexpr int kPairs = 9, kBlocksPerRun = 60;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// 32-bit pixels (B, G, R, unused) of w x h.
std::vector<uint8_t> Picture(int w, int h, bool text) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p[(static_cast<size_t>(y) * w + x) * 4];
      uint8_t v = text ? ((y % 18 < 12 && rng() % 3 == 0) ? 0x28 : 0xFF)
                       : (y < 24 ? 0x70 : ((x ^ y) & 8 ? 0xE0 : 0xC0));
      px[0] = px[1] = px[2] = v;
      px[3] = 0;
    }
  return p;
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    int w, h;
    bool text;
    double target;
  };
  const Case cases[] = {{"moving window 406x302", 406, 302, false, 0.85},
                        {"editor text 1200x800", 1200, 800, true, 1.00}};
  bool allPass = true;
  for (const Case& c : cases) {
    const std::vector<uint8_t> in = Picture(c.w, c.h, c.text);
    const size_t capacity = compressBound(static_cast<uLong>(in.size()));
    std::vector<uint8_t> a(capacity), b(capacity);
    screen::ZlibPacker packer;
    size_t ours = 0;
    uLongf theirs = 0;
    auto runOurs = [&] {
      const double t0 = ThreadSeconds();
      for (int i = 0; i < kBlocksPerRun; ++i) ours = packer.Pack(in.data(), in.size(), a.data(), capacity, 3);
      return ours ? ThreadSeconds() - t0 : -1.0;
    };
    auto runTheirs = [&] {
      const double t0 = ThreadSeconds();
      for (int i = 0; i < kBlocksPerRun; ++i) {
        theirs = static_cast<uLongf>(capacity);
        if (compress2(b.data(), &theirs, in.data(), static_cast<uLong>(in.size()), 3) != Z_OK) return -1.0;
      }
      return ThreadSeconds() - t0;
    };
    const double loadBefore = benchpairs::LoadAverage();
    const benchpairs::Pairs p = benchpairs::RunPairs(kPairs, runOurs, runTheirs);
    const bool same = ours == theirs && std::equal(a.begin(), a.begin() + ours, b.begin());
    const double ratio = benchpairs::Median(p.ratio);
    const bool pass = p.ok && same && ratio <= c.target;
    allPass = allPass && pass;
    std::printf("block_pack_bench %s: packer/compress2 cpu %.3f target <= %.2f %s; %.3f ms against %.3f ms a "
                "block, %zu bytes, %s bytes, %d pairs, load %.2f -> %.2f\n",
                c.name, ratio, c.target, pass ? "PASS" : "MISS", benchpairs::Median(p.job) * 1e3 / kBlocksPerRun,
                benchpairs::Median(p.reference) * 1e3 / kBlocksPerRun, ours, same ? "the same" : "DIFFERENT",
                kPairs, loadBefore, benchpairs::LoadAverage());
  }
  return allPass ? 0 : 1;
}
