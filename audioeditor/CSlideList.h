#pragma once
// The slides on the edited timeline: a copy of the index rows taken when a
// project loads, whose lengths then follow the narration; a slide that
// grows or shrinks moves every later recorded slide.  Slides are 1-based;
// an inserted page has the position "-1".  UI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/project_index.h"

class CSlideList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // False, with nothing added, when the position or end is no number.
  bool Add(std::string_view strTitle, std::string_view strPos, std::string_view strDate, std::string_view strUrl,
           std::string_view strEnd);
  // Reads of a slide that does not exist are a caller's fault: they answer
  // false or 0 and change nothing.
  bool Remove(int32_t i);
  bool SetPosEnd(int32_t i, int32_t newEnd);
  bool SetLen(int32_t i, int32_t length);
  int32_t GetPos(int32_t i) const;
  int32_t GetEnd(int32_t i) const;
  int32_t GetLen(int32_t i) const;
  std::string GetUrl(int32_t i) const;
  const CIndexItem* item(int32_t i) const;
  // The sum of the slides' lengths: the edited timeline's length.
  int32_t duration() const;
  // The recorded slide holding p, else the last recorded slide, else 0.
  int32_t GetIndex(int32_t p) const;

 private:
  bool Has(int32_t i) const { return i >= 1 && i <= Count(); }
  std::vector<CIndexItem> items_;
};
