// Frame decoding by hand, the part of playing and of the MP4 export that
// turns FRAME records into pictures: every block of a 1920 x 1080 recording
// through the player's screen decoder (cut for an 800 x 600 control) and
// through the export's frame decoder (scaled to 1280 x 720).  Prints frames
// per CPU second of each, best of three runs: run it before and after a
// change of the decoders on the same machine.
//   build/bin/frame_decode_bench [player|export|all]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/frame_decoder.h"
#include "core/format/record_reader.h"
#include "plat/base/paths.h"
#include "player/screen_decoder.h"
#include "real_recording.h"

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Frame {
  ScreenBlock block{};
  uint32_t timeMs = 0;
  std::vector<uint8_t> data;
};

// The recording's FRAME records, read once so that only decoding is timed.
bool LoadFrames(const std::string& path, std::vector<Frame>& out, int& w, int& h) {
  zq::StdFile f(path.c_str(), "rb");
  zq::HeaderAndIndex hi;
  if (!f || !zq::LoadHeaderAndIndex(f.get(), hi)) return false;
  w = hi.header.width;
  h = hi.header.height;
  zq::RecordReader r(f.get(), zq::kHeaderSize, hi.header.endOfData);
  for (zq::RecordInfo info; r.Next(info);) {
    if (info.tag != FRAME) continue;
    std::vector<uint8_t> rec(r.payloadSize());
    if (!r.ReadPayload(rec.data(), rec.size())) return false;
    Frame fr;
    std::copy_n(rec.data(), sizeof fr.block, reinterpret_cast<uint8_t*>(&fr.block));
    fr.timeMs = static_cast<uint32_t>(info.timeMs);
    fr.data.assign(rec.begin() + sizeof fr.block, rec.end());
    out.push_back(std::move(fr));
  }
  return !out.empty();
}

double PlayerRun(const std::vector<Frame>& frames, int w, int h) {
  zqplayer::ScreenDecoder dec;
  if (!dec.SetPictureSize(w, h)) return 0;
  dec.SetPlacement(zqplayer::KeepRatio(w, h, 800, 600, false));
  zqplayer::Patch patch;
  size_t drawn = 0;
  const double c0 = CpuSeconds();
  for (const Frame& f : frames) drawn += dec.ComposeAndCut(f.block, f.data.data(), f.data.size(), patch);
  const double cpu = CpuSeconds() - c0;
  if (drawn != frames.size()) std::printf("  (only %zu of %zu blocks decoded)\n", drawn, frames.size());
  return frames.size() / cpu;
}

double ExportRun(const std::vector<Frame>& frames, int w, int h) {
  convert::FrameDecoder& dec = convert::TheFrameDecoder();
  dec.Load();
  convert::FrameBuffers src(w, h), dst(1280, 720);
  const convert::PictureFormat from{0x0800, 24, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
  const convert::PictureFormat to{0x0800, 24, 1280, 720};
  size_t drawn = 0;
  const double c0 = CpuSeconds();
  for (const Frame& f : frames) {
    src.block.block = f.block;
    src.block.timeMs = f.timeMs;
    drawn += dec.ApplyFrameBlockScaled(from, to, src.scratch, src.current, dst.scratch, dst.current, src.block,
                                       f.data.data(), f.data.size(), src.yuv);
  }
  const double cpu = CpuSeconds() - c0;
  if (drawn != frames.size()) std::printf("  (only %zu of %zu blocks decoded)\n", drawn, frames.size());
  return frames.size() / cpu;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  playertest::RecordingShape s;
  s.width = 1920;
  s.height = 1080;
  s.durationMs = 20480;
  s.keyEveryMs = 2048;
  s.frameEveryMs = 64;
  s.cursor = false;
  s.keepPictures = false;
  playertest::Recording rec;
  if (!playertest::BuildRecording(s, rec)) return 1;
  const std::string path = plat::PathJoin(plat::TempFolder(), "frame-decode-bench.zq");
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(rec.bytes.data(), 1, rec.bytes.size(), out) != rec.bytes.size() || std::fclose(out) != 0)
    return 1;
  std::vector<Frame> frames;
  int w = 0, h = 0;
  const bool loaded = LoadFrames(path, frames, w, h);
  std::remove(path.c_str());
  if (!loaded) return 1;
  std::printf("%zu FRAME blocks of a %dx%d recording\n", frames.size(), w, h);
  double player = 0, exporter = 0;
  for (int run = 0; run < 3; ++run) {
    if (which == "all" || which == "player") player = std::max(player, PlayerRun(frames, w, h));
    if (which == "all" || which == "export") exporter = std::max(exporter, ExportRun(frames, w, h));
  }
  if (player > 0) std::printf("player decode and cut into 800x600: %.1f blocks per CPU second\n", player);
  if (exporter > 0) std::printf("export decode and scale to 1280x720: %.1f blocks per CPU second\n", exporter);
  return 0;
}
