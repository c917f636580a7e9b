// libFuzzer target: a request head from the browser (or anything else on the
// loopback port) through the previewer's request parser, its byte-range
// parser and the resolution of the target inside the served folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "preview_server.h"

namespace {

// A served folder with a page, a media file, a subfolder and a link out.
const std::string& Root() {
  static const std::string root = [] {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("zqpreview_fuzz_" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(dir / "prj", ec);
    std::ofstream(dir / "index.html") << "<html/>";
    std::ofstream(dir / "media.zq") << "QV8M";
    std::ofstream(dir / "prj" / "project.xml") << "<p/>";
    fs::create_symlink("/etc", dir / "out", ec);
    return fs::canonical(dir).string();
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size);
  zqpreview::Request r;
  if (zqpreview::ParseRequest(head, r)) {
    const std::string file = zqpreview::ResolveTarget(Root(), "index.html", r.target);
    // What it names lies inside the folder, never beside or above it.
    if (!file.empty() && file.compare(0, Root().size() + 1, Root() + "/") != 0) std::abort();
    uint64_t first = 0, last = 0;
    for (uint64_t fileSize : {uint64_t{0}, uint64_t{1}, uint64_t{4096}, UINT64_MAX / 2})
      if (zqpreview::ParseRange(r.range, fileSize, first, last) && (first > last || last >= fileSize)) std::abort();
  }
  // The head's own text as a range and as a target too.
  uint64_t first = 0, last = 0;
  if (zqpreview::ParseRange(head, 1000, first, last) && (first > last || last >= 1000)) std::abort();
  zqpreview::ResolveTarget(Root(), "index.html", head);
  return 0;
}
