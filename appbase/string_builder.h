#pragma once
// The growable text buffer the JSON reader and writer build their output
// in: appended text is written in place, and the capacity grows in whole
// steps of ChunkSize bytes.  Positions are 0-based byte offsets.
#include <cstddef>
#include <string>
#include <string_view>

class cStringBuilder {
 public:
  size_t Length() const { return text_.size(); }
  size_t Capacity() const { return capacity_; }
  size_t ChunkSize() const { return chunk_; }
  void SetChunkSize(size_t bytes) { chunk_ = bytes ? bytes : 1; }

  std::string toString() const { return text_; }
  const std::string& TheString() const { return text_; }
  void SetTheString(std::string_view text);
  void Clear();
  void Append(std::string_view text);
  void AppendByVal(std::string_view text) { Append(text); }
  // text and a line break (CR LF)
  void AppendNL(std::string_view text = "");
  // Out-of-range positions append or clip rather than fail.
  void Insert(size_t index, std::string_view text);
  void InsertByVal(size_t index, std::string_view text) { Insert(index, text); }
  void Remove(size_t index, size_t length);
  // Position of text at or after start; npos when absent.
  size_t Find(std::string_view text, size_t start = 0) const { return text_.find(text, start); }
  // Gives back the memory above the smallest whole number of chunks.
  void HeapMinimize();

 private:
  void Reserve(size_t needed);
  std::string text_;
  size_t chunk_ = 16384;
  size_t capacity_ = 0;
};
