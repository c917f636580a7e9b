// The page player's paired run, native half: writes a 1920 x 1080 recording
// with motion (a key frame every 2 s, partial frames every 64 ms, cursor,
// sound) into a folder and times the desktop's frame decoder over all of
// its FRAME records (CPU milliseconds, best of three).  Prints one line of
// JSON for bench/web/web_player_bench.js, which times the page on the same
// file (bench/web_player_bench.sh runs both).
//   build/bin/web_player_bench OUT.zq
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/format/frame_decoder.h"
#include "core/format/header_index.h"
#include "core/format/record_reader.h"
#include "real_recording.h"

namespace {

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_player_bench OUT.zq\n");
    return 2;
  }
  playertest::RecordingShape s;
  s.width = 1920;
  s.height = 1080;
  s.durationMs = 20480;
  s.keyEveryMs = 2048;
  s.frameEveryMs = 64;
  s.keepPictures = false;
  s.level = 3000;
  playertest::Recording rec;
  if (!playertest::BuildRecording(s, rec)) return 1;
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(rec.bytes.data(), 1, rec.bytes.size(), out) != rec.bytes.size() || std::fclose(out) != 0)
    return 1;

  zq::StdFile f(argv[1], "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) return 1;
  struct Block {
    ScreenBlock head;
    std::vector<uint8_t> data;
  };
  std::vector<Block> blocks;
  zq::RecordReader r(f.get(), zq::kHeaderSize, hi.header.endOfData);
  for (zq::RecordInfo info; r.Next(info);) {
    if (info.tag != FRAME) continue;
    std::vector<uint8_t> p(r.payloadSize());
    if (!r.ReadPayload(p.data(), p.size())) return 1;
    Block b;
    std::copy_n(p.data(), sizeof b.head, reinterpret_cast<uint8_t*>(&b.head));
    b.data.assign(p.begin() + sizeof b.head, p.end());
    blocks.push_back(std::move(b));
  }
  zq::LoadFrameDecoder();
  const zq::PictureFormat format{hi.header.version, 24, hi.header.width, hi.header.height};
  double best = 1e18;
  size_t decoded = 0;
  for (int run = 0; run < 3; ++run) {
    zq::FrameBuffers bufs(hi.header.width, hi.header.height);
    decoded = 0;
    const double t0 = CpuMs();
    for (const Block& b : blocks) {
      bufs.block.block = b.head;
      decoded += zq::TheFrameDecoder().ApplyFrameBlock(format, format, bufs.scratch, bufs.current, bufs.block,
                                                       b.data.data(), b.data.size(), bufs.yuv);
    }
    best = std::min(best, CpuMs() - t0);
  }
  std::printf("{\"durationMs\": %u, \"blocks\": %zu, \"decoded\": %zu, \"nativeDecodeMs\": %.1f}\n",
              hi.header.durationMs, blocks.size(), decoded, best);
  return 0;
}
