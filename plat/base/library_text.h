#pragma once
// "Library component `<file>` missing": what the suite says of an outside
// library it binds by name and cannot load, for a name known at run time or,
// as a constant, for one written in the code.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kLibraryTextHead = "Library component `";
inline constexpr std::string_view kLibraryMissingTail = "` missing";

inline std::string LibraryMissingText(std::string_view file) {
  return std::string(kLibraryTextHead).append(file).append(kLibraryMissingTail);
}

// The same text built by the compiler: inline constexpr LibraryMissing kText{"libx.so"};
template <std::size_t N>
struct LibraryMissing {
  char text[kLibraryTextHead.size() + N - 1 + kLibraryMissingTail.size() + 1] = {};

  consteval LibraryMissing(const char (&file)[N]) {
    std::size_t at = 0;
    for (char c : kLibraryTextHead) text[at++] = c;
    for (std::size_t i = 0; i + 1 < N; ++i) text[at++] = file[i];
    for (char c : kLibraryMissingTail) text[at++] = c;
  }
  constexpr operator const char*() const { return text; }
  friend bool operator==(std::string_view a, const LibraryMissing& b) { return a == std::string_view(b.text); }
};

}  // namespace plat
