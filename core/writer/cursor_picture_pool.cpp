#include "core/writer/cursor_picture_pool.h"

#include <cstddef>
#include <new>
#include <utility>

CursorPicturePool::CursorPicturePool() {
  entries_.reserve(256);
  CursorPicture hidden;
  hidden.picWidth = zq::kHiddenCursorWidth;
  entries_.push_back(std::move(hidden));
}

int CursorPicturePool::Add(CursorPicture picture) {
  try {
    if (entries_.size() + 2 >= entries_.capacity()) entries_.reserve(entries_.capacity() + 256);
    entries_.push_back(std::move(picture));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(entries_.size()) - 1;
}

int CursorPicturePool::FindHandle(uint64_t handle) const {
  if (handle == 0) return -1;
  for (std::size_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].handle == handle) return static_cast<int>(i);
  return -1;
}

const CursorPicture* CursorPicturePool::Get(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[index];
}
