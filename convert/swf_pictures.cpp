#include "convert/swf_pictures.h"

#include <algorithm>

namespace convert {

void SwfPictureBudget::Add(const SwfArea& a) {
  if (a.empty()) return;
  if (pending_.empty()) {
    pending_ = a;
    return;
  }
  pending_.left = std::min(pending_.left, a.left);
  pending_.top = std::min(pending_.top, a.top);
  pending_.right = std::max(pending_.right, a.right);
  pending_.bottom = std::max(pending_.bottom, a.bottom);
  pending_.jpeg = pending_.jpeg && a.jpeg;
  pending_.frame = std::max(pending_.frame, a.frame);
}

bool SwfPictureBudget::Due(int frame) const {
  if (pending_.empty() || frame <= pending_.frame || Exhausted()) return false;
  const int pictures = ids_ / kIdsPerPicture;
  const int framesLeft = std::max(totalFrames_ - frame, 1);
  // One picture every `step` frames lasts to the end.
  const int step = std::max(1, (framesLeft + pictures - 1) / pictures);
  return lastFrame_ < 0 || frame - lastFrame_ >= step;
}

SwfArea SwfPictureBudget::Take(int width) {
  SwfArea a = pending_;
  pending_ = SwfArea{};
  // width is a multiple of 4, so the widened area stays inside it.
  a.left = std::max(0, a.left & ~3);
  a.right = std::min(width - 1, a.left + (((a.right - a.left + 1) + 3) & ~3) - 1);
  lastFrame_ = a.frame;
  Spend(false);
  return a;
}

void SwfPictureBudget::Spend(bool coversStage) {
  ids_ -= kIdsPerPicture;
  sinceCover_ = coversStage ? 0 : sinceCover_ + 1;
}

}  // namespace convert
