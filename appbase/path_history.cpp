#include "appbase/path_history.h"

std::string CPathHistory::GetCurrPath() const { return current_ >= 1 ? items_[current_ - 1].path : std::string(); }

void CPathHistory::SetCurrPath(std::string_view newPath) {
  if (current_ >= 1 && items_[current_ - 1].path == newPath) return;
  items_.resize(static_cast<size_t>(current_));
  CPathItem item;
  item.path = newPath;
  items_.push_back(std::move(item));
  if (Count() > kMaxEntries) items_.erase(items_.begin());
  current_ = static_cast<int16_t>(Count());
}

void CPathHistory::SetCurrSelItem(int32_t SelectedIdx, std::string_view SelectedName) {
  if (current_ < 1) return;
  items_[current_ - 1].SelectedIdx = SelectedIdx;
  items_[current_ - 1].SelectedName = SelectedName;
}

int32_t CPathHistory::GetCurrSelIdx() const { return current_ >= 1 ? items_[current_ - 1].SelectedIdx : 0; }

std::string CPathHistory::GetCurrSelName() const {
  return current_ >= 1 ? items_[current_ - 1].SelectedName : std::string();
}

std::string CPathHistory::GetPrevPath() const { return current_ >= 2 ? items_[current_ - 2].path : std::string(); }

std::string CPathHistory::GetNextPath() const {
  return current_ < Count() ? items_[current_].path : std::string();
}

void CPathHistory::GotoPrev() {
  if (current_ > 1) --current_;
}

void CPathHistory::GotoNext() {
  if (current_ != Count()) ++current_;
}
