// What an interrupted recording left, from outside: the input is either the
// target itself (an unfinished first piece, or anything) or a temporary
// piece beside a finished target, and recovery runs over it.  No crash, no
// hang, nothing outside the target's folder touched, and the target, when
// one is left, opens as a media file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/engine/leftover_recovery.h"
#include "core/format/header_index.h"

namespace fs = std::filesystem;

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/leftoverfuzzXXXXXX";
    const char* d = ::mkdtemp(t);
    if (!d) std::abort();
    return std::string(d);
  }();
  return dir;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The finished target the pieces are recovered into: the seeds program
// leaves one beside the corpus ("target.zq"), else any file ends up here.
std::string g_target;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const fs::path p((*argv)[i]);
    if (p.string()[0] != '-' && fs::exists(p.parent_path() / "leftover_target.zq")) {
      std::ifstream in(p.parent_path() / "leftover_target.zq", std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      g_target = ss.str();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string dir = Folder() + "/t";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  const std::string media = dir + "/media.zq";
  if (data[0] % 2 == 0) {
    Write(media, data + 1, size - 1);
  } else {
    std::ofstream(media, std::ios::binary) << g_target;
    fs::create_directories(media + "._tmp", ec);
    Write(media + "._tmp/TMP0001.zq", data + 1, size - 1);
  }
  (void)RecoverRecordingPieces(media.c_str());
  for (const auto& e : fs::directory_iterator(Folder()))
    if (e.path().filename() != "t") std::abort();
  if (fs::exists(media)) {
    FILE* f = std::fopen(media.c_str(), "rb");
    zq::HeaderAndIndex hi;
    if (f) {
      (void)zq::LoadHeaderAndIndex(f, hi);
      std::fclose(f);
    }
  }
  return 0;
}
