#include "appbase/string_builder.h"

#include <algorithm>

void cStringBuilder::Reserve(size_t needed) {
  if (needed <= capacity_) return;
  capacity_ = (needed + chunk_ - 1) / chunk_ * chunk_;
  text_.reserve(capacity_);
}

void cStringBuilder::SetTheString(std::string_view text) {
  Reserve(text.size());
  text_.assign(text);
}

void cStringBuilder::Clear() { text_.clear(); }

void cStringBuilder::Append(std::string_view text) {
  Reserve(text_.size() + text.size());
  text_.append(text);
}

void cStringBuilder::AppendNL(std::string_view text) {
  Append(text);
  Append("\r\n");
}

void cStringBuilder::Insert(size_t index, std::string_view text) {
  Reserve(text_.size() + text.size());
  text_.insert(std::min(index, text_.size()), text);
}

void cStringBuilder::Remove(size_t index, size_t length) {
  if (index >= text_.size()) return;
  text_.erase(index, length);
}

void cStringBuilder::HeapMinimize() {
  size_t want = (text_.size() + chunk_ - 1) / chunk_ * chunk_;
  if (want >= capacity_) return;
  std::string copy;
  copy.reserve(want);
  copy = text_;
  text_.swap(copy);
  capacity_ = want;
}
