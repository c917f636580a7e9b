// A Windows Media file from outside through the reader: the streams and
// formats it reports, then the samples of each stream.  No crash, no
// allocation beyond what a picture or a block of sound of a sane size needs,
// and every read ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/wmedia/asf_reader.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/asfreadfuzzXXXXXX";
    const char* d = ::mkdtemp(t);
    if (!d) std::abort();
    return std::string(d);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/in.asf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  plat::wmedia::SyncReader r;
  if (!r.Open(path)) return 0;
  for (const plat::wmedia::StreamInfo& s : r.Streams()) {
    plat::wmedia::AudioFormat a;
    plat::wmedia::VideoFormat v;
    if (r.GetVideoFormat(s.number, &v) && (v.width > 8192 || v.height > 8192)) std::abort();
    if (r.GetAudioFormat(s.number, &a) && (a.channels < 1 || a.channels > 2)) std::abort();
    if (!r.SelectStream(s.number)) continue;
    std::vector<uint8_t> sample;
    int64_t t = 0;
    for (int i = 0; i < 50 && r.GetNextSample(sample, &t); ++i) {
      if (sample.size() > (8192u * 8192u * 3u)) std::abort();
    }
  }
  r.Close();
  return 0;
}
