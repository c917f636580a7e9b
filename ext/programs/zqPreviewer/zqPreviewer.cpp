// zqPreviewer <page> [media]: shows a project's player page in the desktop's
// browser.  The page plays its recording over HTTP, so the previewer serves
// the page's folder on a loopback port of its own (byte ranges as the page
// asks for them; nothing outside that folder), with the project's media,
// the recorder's second argument, as "media.zq" beside the page.  A working
// folder not published yet gets the page's files from the program folder's
// page template and page scripts.  It opens the page with xdg-open and ends
// when the page has gone (the request the page holds open while it lives has
// closed) or, without one, once no request has come for a while.
// Exit codes: 0 served until idle, 1 the server or the browser could not be
// started, 2 bad usage.
#include <cstdio>
#include <string>

#include "plat/base/paths.h"
#include "plat/proc/process.h"
#include "preview_server.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: zqPreviewer <page> [media]\n");
    return 2;
  }
  zqpreview::Server server;
  std::string error;
  if (!server.Start(argv[1], argc == 3 ? argv[2] : "", &error)) {
    std::fprintf(stderr, "zqPreviewer: %s\n", error.c_str());
    return 1;
  }
  server.AddFallback(plat::PathJoin(plat::ProgramFolder(), "template/default"));
  server.AddFallback(plat::PathJoin(plat::ProgramFolder(), "encfiles"));
  if (!plat::ShellOpen(server.PageUrl(), true, &error)) {
    std::fprintf(stderr, "zqPreviewer: %s\n", error.c_str());
    return 1;
  }
  server.ServeUntilIdle();
  return 0;
}
