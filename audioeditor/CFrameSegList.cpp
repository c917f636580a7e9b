#include "audioeditor/CFrameSegList.h"

bool CFrameSegList::Add(int32_t pos, int32_t posEnd, int32_t srcPos, int32_t srcPosEnd, int32_t before) {
  size_t at = item_.size();
  if (before != -1) {
    if (before < 1 || before > Count()) return false;
    at = static_cast<size_t>(before - 1);
  }
  item_.insert(item_.begin() + static_cast<std::ptrdiff_t>(at), CFrameSeg{pos, posEnd, srcPos, srcPosEnd});
  return true;
}
