#pragma once
// Back-and-forward history of the folders a project browser showed, with the
// item selected in each; at most 6 entries, oldest first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CPathItem {
 public:
  std::string path;
  int32_t SelectedIdx = 0;
  std::string SelectedName;
};

class CPathHistory {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  std::string GetCurrPath() const;
  void SetCurrPath(std::string_view newPath);
  // Need a current entry (Count() >= 1); ignored otherwise.
  void SetCurrSelItem(int32_t SelectedIdx, std::string_view SelectedName);
  int32_t GetCurrSelIdx() const;
  std::string GetCurrSelName() const;
  std::string GetPrevPath() const;
  std::string GetNextPath() const;
  bool HasPrev() const { return current_ > 1; }
  bool HasNext() const { return current_ != Count(); }
  void GotoPrev();
  void GotoNext();

  int16_t Current() const { return current_; }

 private:
  static constexpr int kMaxEntries = 6;
  std::vector<CPathItem> items_;
  int16_t current_ = 0;  // 1-based; 0 while empty
};
