// Mutated media files through the save, the re-encoding and the waveform
// sampling, and mutated screen blocks through the block codec.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "advedit/adv_save.h"
#include "advedit/adv_types.h"
#include "advedit/audio_reencode.h"
#include "advedit/block_codec.h"
#include "advedit/wave_sampling.h"
#include "plat/base/job_progress.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/advfuzzXXXXXX";
    const char* d = mkdtemp(t);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

void FuzzCodec(const uint8_t* data, size_t size) {
  static advedit::BlockCodec codec;
  if (!codec.IsOpen()) {
    ZQ_Header h{};
    h.version = zq::kVersion;
    h.bitsPerPixel = 24;
    h.width = 64;
    h.height = 48;
    if (!codec.OpenBlockCodec(h)) return;
  }
  if (size < sizeof(ScreenBlock) + 1) return;
  advedit::CodecBlock b;
  std::memcpy(&b.head, data, sizeof b.head);
  b.data = data + sizeof b.head;
  const size_t n = size - sizeof b.head;
  if (b.head.bitsPerPixel & 1) {
    codec.EncodeRawBlock(b, n);
  } else {
    codec.ReencodeBlock(b, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0] % 4;
  ++data;
  --size;
  if (mode == 0) {
    FuzzCodec(data, size);
    return 0;
  }
  const std::string dir = Folder();
  const std::string path = dir + "/in.zq";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  advedit::SetAudioBitrateSetting(48);
  if (mode == 1) {
    plat::JobProgress p;
    p.Start({45, 50, 5});
    const std::vector<AudioSegRecord> a = {{0, 640, 0, 0, 640, 60}};
    const std::vector<FrameSegRecord> fr = {{0, 320, 0, 320, 0}, {320, 321, 320, 448, 0},
                                            {320, 400, 448, 448, 1}, {400, 640, 448, 700, 0}};
    advedit::RunAdvSave(p, dir, {path}, a, fr);
  } else if (mode == 2) {
    std::atomic<int32_t> state{0};
    advedit::RunAudioReEncode(path, dir + "/out.zq", 32, state);
  } else {
    std::atomic<int32_t> progress{0};
    std::vector<int16_t> samples(64);
    advedit::RunWaveSampling(path, samples.data(), 30, 700, 64, size % 2 == 0, progress);
  }
  return 0;
}
