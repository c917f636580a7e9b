// "inteIndex.txt" comes out of a project file: any bytes load as a list
// that keeps its rules, or fail with a message, and save and load again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/model/CInteList.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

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
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].pos % 64 != 0 || items[i].pos < 0 || items[i].pos > duration - 1000) std::abort();
    if (i > 0 && items[i].pos < items[i - 1].pos + 1000) std::abort();
    if (items[i].posEnd != (i + 1 < items.size() ? items[i + 1].pos : duration)) std::abort();
  }
  if (!l.Save(file)) std::abort();
  CInteList again;
  if (!again.Load(file, duration) || again.Count() != l.Count()) std::abort();
  return 0;
}
