// libFuzzer target: a mutated command file and media file through the whole
// split.  Piece names are replaced by files of the fuzzer's own folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "editctl/job_state.h"
#include "editctl/split_command.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    const char* tmp = getenv("TMPDIR");
    std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/split_fuzz_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// Every line keeps its numbers; what follows its second comma becomes a
// piece of the folder.
std::string SafeCommands(const std::string& text) {
  std::string out;
  int piece = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    const size_t c1 = line.find(',');
    const size_t c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
    if (c2 != std::string::npos) line = line.substr(0, c2 + 1) + Folder() + "/p" + std::to_string(piece++);
    out += line + "\n";
    at = nl + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint16_t n;
  std::memcpy(&n, data, 2);
  if (n > size - 2) n = static_cast<uint16_t>(size - 2);
  const std::string raw(reinterpret_cast<const char*>(data + 2), n);
  editctl::SplitCommand c;
  editctl::ParseSplitLine(raw, c);

  const std::string media = Folder() + "/src.zq", cmd = Folder() + "/split.txt";
  const std::string commands = SafeCommands(raw);
  if (!WriteFile(media, data + 2 + n, size - 2 - n) ||
      !WriteFile(cmd, reinterpret_cast<const uint8_t*>(commands.data()), commands.size()))
    return 0;
  editctl::SplitJob job;
  job.source = zq::StdFile(media.c_str(), "rb");
  job.commands = zq::StdFile(cmd.c_str(), "rb");
  job.commandFolder = Folder();
  editctl::DoSplit(job);
  for (const auto& e : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(e.path());
  return 0;
}
