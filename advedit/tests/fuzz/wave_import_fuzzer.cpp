// A WAV file from outside through the import's reading half: conversion to
// 32 kHz 16-bit PCM.  (The coding half reads only the PCM this step wrote,
// and waits on its writer for seconds an input.)  No crash, no allocation
// the file cannot justify, and an intermediate file no larger than the
// samples the input could carry at 32 kHz.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "advedit/wave_import.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/wavimportfuzzXXXXXX";
    const char* d = ::mkdtemp(t);
    if (!d) std::abort();
    return std::string(d);
  }();
  return dir;
}

int64_t SizeOf(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = Folder();
  const std::string in = dir + "/in.wav", pcm = dir + "/in.wa2";
  FILE* f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int32_t channels = advedit::ConvertWaveTo32k(in, pcm, nullptr);
  if (channels != -1 && channels != 1 && channels != 2) std::abort();
  if (channels > 0) {
    // The slowest rate taken is above 1 Hz per byte: the samples of `size`
    // bytes at 32 kHz, 16-bit, with room for the WAV's own header.
    const int64_t out = SizeOf(pcm);
    if (out > static_cast<int64_t>(size) * 32000 * 2 * 2 + 65536) std::abort();
  }
  ::unlink(pcm.c_str());
  return 0;
}
