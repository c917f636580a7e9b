#pragma once
// A media file written anew from another one: a temporary file beside the
// target, the header's place kept at its start, then the records, and at the
// end the overflow index entries, the header, a sync and the rename over the
// target.  Until Finish the target is untouched; an unfinished file is
// removed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/format/header_index.h"

namespace convert {

class MediaRewrite {
 public:
  MediaRewrite() = default;
  ~MediaRewrite() { Abandon(); }
  MediaRewrite(const MediaRewrite&) = delete;
  MediaRewrite& operator=(const MediaRewrite&) = delete;

  // False when the target's folder does not take a new file.
  bool Create(const std::string& target);
  bool Write(const void* data, size_t n);
  // n bytes from the reader's position, in pieces of at most 32 KiB; false on
  // a short read or a failed write.  Between pieces keepGoing() may stop it.
  template <typename KeepGoing>
  bool Copy(zq::FileReader& in, uint64_t n, KeepGoing&& keepGoing);
  uint64_t Position() const { return pos_; }
  // Ends the records: endOfData := the position now, the entries 201..n
  // behind it, entries 1..200 and the count into the header, then the
  // header at offset 0, sync and rename.
  bool Finish(ZQ_Header header, const std::vector<zqIndex>& entries);
  // Removes the unfinished file.
  void Abandon();

 private:
  std::string target_, temp_;
  FILE* f_ = nullptr;
  std::vector<char> buffer_;
  std::vector<uint8_t> piece_;
  uint64_t pos_ = 0;
};

template <typename KeepGoing>
bool MediaRewrite::Copy(zq::FileReader& in, uint64_t n, KeepGoing&& keepGoing) {
  constexpr size_t kPiece = 32768;
  piece_.resize(kPiece);
  while (n > 0) {
    if (!keepGoing()) return true;
    const size_t k = n < kPiece ? static_cast<size_t>(n) : kPiece;
    if (!in.Read(piece_.data(), k) || !Write(piece_.data(), k)) return false;
    n -= k;
  }
  return true;
}

}  // namespace convert
