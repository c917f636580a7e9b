#include "core/format/cursor_picture.h"

#include <zlib.h>

#include <cstring>

namespace zq {

CursorPicForm ReadCursorPicInfo(const uint8_t* payload, size_t n, CursorPicInfo& info) {
  info = CursorPicInfo{};
  constexpr size_t kReference = kCursorPicRefLength - kRecordHeadSize;
  if (!payload || n < kReference) return CursorPicForm::Short;
  std::memcpy(&info, payload, n < sizeof info ? kReference : sizeof info);
  if (n == kReference) return CursorPicForm::Reference;
  return n < sizeof info ? CursorPicForm::Cut : CursorPicForm::Full;
}

bool UnpackCursorPicture(const uint8_t* payload, size_t n, CursorImage& out, uint32_t maxSide) {
  CursorPicInfo info;
  if (ReadCursorPicInfo(payload, n, info) != CursorPicForm::Full) return false;
  const uint32_t w = info.picWidth, h = info.picHeight;
  if (w == kHiddenCursorWidth || w < 1 || h < 1 || w > maxSide || h > maxSide) return false;
  const uint8_t* z = payload + sizeof info;
  const size_t zlen = n - sizeof info;
  if (!PictureFitsFile(w, h, static_cast<int64_t>(zlen))) return false;
  const size_t row = (size_t{w} * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> rows(row * h);
  uLongf len = static_cast<uLongf>(rows.size());
  if (uncompress(rows.data(), &len, z, static_cast<uLong>(zlen)) != Z_OK || len != rows.size()) return false;
  // Stored bottom row first.
  std::vector<uint8_t> spare(row);
  for (uint32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = rows.data() + size_t{top} * row;
    uint8_t* b = rows.data() + size_t{bottom} * row;
    std::memcpy(spare.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, spare.data(), row);
  }
  out.width = static_cast<int32_t>(w);
  out.height = static_cast<int32_t>(h);
  out.rowBytes = row;
  out.rows = std::move(rows);
  return true;
}

}  // namespace zq
