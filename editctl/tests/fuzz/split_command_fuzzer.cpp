// The split command file from outside: any bytes read as a list of pieces
// without a crash, and every piece taken keeps the parser's rules.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editctl/split_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  editctl::SplitCommand c;
  // A list ends at its first refused line; a line is at most 4094 bytes.
  for (size_t n = 0; n <= size && editctl::ReadSplitCommand(f, c); ++n) {
    if (c.begin < 0 || c.begin >= c.end || c.name.size() > editctl::kSplitNameBytes) std::abort();
  }
  std::fclose(f);
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (editctl::ParseSplitLine(line, c) && (c.begin < 0 || c.begin >= c.end)) std::abort();
  return 0;
}
