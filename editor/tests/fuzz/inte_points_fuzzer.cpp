// "inteIndex.txt" comes out of a project file: any bytes load as a list
// that keeps its rules, or fail with a message, and save and load again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"
#include "shared/model/CInteList.h"

namespace {

// Whether the point lines before the duration hold plain decimal positions
// that never go back: only then must the kept points be a second apart.
// Out-of-order files keep the loader's one-step thinning and may step back.
bool PositionsAscend(std::string_view text, int32_t duration) {
  int64_t last = -1;
  size_t lineNo = 0;
  for (size_t start = 0; start <= text.size(); ++lineNo) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (lineNo < 2 || line.size() <= 1) continue;
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos || comma == 0 || comma > 9) return false;
    int64_t v = 0;
    for (size_t i = 0; i < comma; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
      v = v * 10 + (line[i] - '0');
    }
    v = (v + 63) / 64 * 64;
    if (v >= duration) return true;
    if (v < last) return false;
    last = v;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = plat::PathJoin(plat::TempFolder(), "inte_fuzz_" + std::to_string(::getpid()));
  static bool scripted = [] {
    ui::SetDialogScript([](const ui::DialogRequest&) { return ui::DialogAnswer{ui::vbOK, ""}; });
    return true;
  }();
  (void)scripted;
  plat::WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size));
  const int32_t duration = size > 0 ? 1000 + data[0] * 997 : 60000;
  CInteList l;
  if (!l.Load(file, duration)) {
    if (l.Count() != 0) std::abort();
    return 0;
  }
  const auto& items = l.Items();
  const bool ascending = PositionsAscend(std::string_view(reinterpret_cast<const char*>(data), size), duration);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].pos % 64 != 0 || items[i].pos < 0 || items[i].pos > duration - 1000) std::abort();
    if (ascending && i > 0 && items[i].pos < items[i - 1].pos + 1000) std::abort();
    if (items[i].posEnd != (i + 1 < items.size() ? items[i + 1].pos : duration)) std::abort();
  }
  if (!l.Save(file)) std::abort();
  CInteList again;
  if (!again.Load(file, duration)) std::abort();
  // A list from an out-of-order file may thin again when it is read back.
  if (ascending && again.Count() != l.Count()) std::abort();
  return 0;
}
