// The tool's outside input: the caller's words, the addresses a page asks
// for, and the browser's screenshot replies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "thumb/capture_files.h"
#include "thumb/command_line.h"
#include "thumb/page_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      std::vector<std::string> words;
      size_t start = 0;
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
          words.push_back(text.substr(start, i - start));
          start = i + 1;
        }
      }
      const thumb::ParsedCommandLine r = thumb::ParseCommandLine(words);
      // Whatever was accepted is within the run's bounds.
      if (!r.usage && r.error.empty() &&
          (r.args.screenWidth < 1 || r.args.screenWidth > thumb::kMaxSide || r.args.waitCapture <= 0 ||
           r.args.url.empty()))
        __builtin_trap();
      break;
    }
    case 1: {
      thumb::PageAddress web;
      web.url = "http://127.0.0.1/";
      thumb::PageAddress local;
      local.local = true;
      local.folder = "/tmp/thumb-fuzz-project";
      // A web page never reads a file, whatever the address says.
      if (thumb::AllowsRequest(web, text) && text.rfind("file:", 0) == 0) __builtin_trap();
      thumb::AllowsRequest(local, text);
      std::string decoded;
      thumb::PercentDecode(text, decoded);
      break;
    }
    default: {
      thumb::RgbPicture picture;
      if (thumb::DecodeScreenshot(text, 256, picture) &&
          (picture.width > 256 || picture.height > 256 ||
           picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3))
        __builtin_trap();
      break;
    }
  }
  return 0;
}
