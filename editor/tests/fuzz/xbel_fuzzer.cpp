// The recent-documents list is another program's file: any text is merged
// or refused, and what is written is a list again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/projects/recent_documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Mostly inside a list, so that the merge itself is reached.
  if (size > 0 && data[0] % 4 != 0)
    text = "<xbel version=\"1.0\"><bookmark href=\"file:///home/u/Lecture%201.qvm\">" + text.substr(1) +
           "</bookmark></xbel>";
  auto merged = modShell::MergeRecentDocument(text, "/home/u/Lecture 1.qvm", "Quorvel", "2026-01-01T00:00:00Z");
  if (merged && !modShell::MergeRecentDocument(*merged, "/home/u/b.qvm", "Quorvel", "2026-01-01T00:00:01Z"))
    std::abort();
  return 0;
}
