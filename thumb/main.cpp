// basMain.Main: the tool's start.  It renders one page at a screen size,
// waits, and saves the capture scaled as a JPEG; it shows nothing, so its
// errors go to stderr and the exit status.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plat/base/working_folders.h"
#include "thumb/command_line.h"
#include "thumb/frmWeb.h"
#include "thumb/page_address.h"

namespace {

constexpr int kExitBadCommandLine = 2;

void OnStopSignal(int) { thumb::frmWeb::RequestStop(); }

}  // namespace

int main(int argc, char** argv) {
  plat::RemoveOrphanedFolders();
  const std::vector<std::string> words(argv + 1, argv + argc);
  const thumb::ParsedCommandLine cl = thumb::ParseCommandLine(words);
  if (cl.usage) {
    std::fprintf(stderr, "%s\n", thumb::kUsageText);
    return kExitBadCommandLine;
  }
  if (!cl.error.empty()) {
    std::fprintf(stderr, "%s\n%s\n", cl.error.c_str(), thumb::kUsageText);
    return kExitBadCommandLine;
  }
  thumb::PageAddress page;
  std::string error;
  if (!thumb::ResolvePage(cl.args.url, page, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitBadCommandLine;
  }
  // A browser that goes away mid-message is an error to report, not a
  // reason to die; a caller's stop still cleans up the browser.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &stop, nullptr);
  thumb::frmWeb form(cl.args, page);
  return form.Run();
}
