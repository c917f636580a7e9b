#include "recording/options/composition_switch.h"

#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"

namespace recorder {

bool RunGlasswit(const std::string& word, uint32_t waitMs) {
  plat::Process child;
  plat::StartOptions opts;
  opts.hidden = true;
  // Never looked up on the search path: only our own program may answer.
  if (!child.Start({plat::ProgramFolder() + "/Glasswit", word}, opts)) return false;
  const uint64_t start = plat::GetTickCount64();
  while (!child.Wait(20)) {
    ui::DoEvents();
    if (plat::GetTickCount64() - start > waitMs) {
      child.Terminate();
      child.Wait(1000);
      return false;
    }
  }
  return true;
}

}  // namespace recorder
