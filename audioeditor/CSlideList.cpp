#include "audioeditor/CSlideList.h"

#include <charconv>
#include <optional>

namespace {

std::optional<int64_t> Number(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

int32_t Stored(const std::string& s) {
  const auto v = Number(s);
  return v ? static_cast<int32_t>(*v) : 0;
}

bool IsPage(const CIndexItem& it) { return it.pos == "-1"; }

}  // namespace

bool CSlideList::Add(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                     std::string_view strUrl, std::string_view strEnd) {
  CIndexItem it;
  it.title = std::string(strTitle);
  it.pos = std::string(strPos);
  it.RecDate = std::string(strDate);
  it.Url = std::string(strUrl);
  it.PosEnd = std::string(strEnd);
  int64_t length = 0;
  if (!IsPage(it)) {
    const auto p = Number(strPos), e = Number(strEnd);
    if (!p || !e) return false;
    length = *e - *p;
  }
  it.Length = std::to_string(length);
  items_.push_back(std::move(it));
  return true;
}

bool CSlideList::Remove(int32_t i) {
  if (!Has(i)) return false;
  items_.erase(items_.begin() + (i - 1));
  return true;
}

bool CSlideList::SetPosEnd(int32_t i, int32_t newEnd) {
  if (!Has(i)) return false;
  CIndexItem& s = items_[static_cast<size_t>(i - 1)];
  const int64_t shift = int64_t{newEnd} - Stored(s.PosEnd);
  s.PosEnd = std::to_string(newEnd);
  s.Length = std::to_string(int64_t{newEnd} - Stored(s.pos));
  for (size_t j = static_cast<size_t>(i); j < items_.size(); ++j) {
    CIndexItem& t = items_[j];
    if (IsPage(t)) continue;
    t.pos = std::to_string(Stored(t.pos) + shift);
    t.PosEnd = std::to_string(Stored(t.PosEnd) + shift);
  }
  return true;
}

bool CSlideList::SetLen(int32_t i, int32_t length) {
  if (!Has(i)) return false;
  return SetPosEnd(i, GetPos(i) + length);
}

int32_t CSlideList::GetPos(int32_t i) const { return Has(i) ? Stored(items_[static_cast<size_t>(i - 1)].pos) : 0; }
int32_t CSlideList::GetEnd(int32_t i) const { return Has(i) ? Stored(items_[static_cast<size_t>(i - 1)].PosEnd) : 0; }
int32_t CSlideList::GetLen(int32_t i) const { return Has(i) ? Stored(items_[static_cast<size_t>(i - 1)].Length) : 0; }
std::string CSlideList::GetUrl(int32_t i) const { return Has(i) ? items_[static_cast<size_t>(i - 1)].Url : ""; }
const CIndexItem* CSlideList::item(int32_t i) const { return Has(i) ? &items_[static_cast<size_t>(i - 1)] : nullptr; }

int32_t CSlideList::duration() const {
  int64_t sum = 0;
  for (const CIndexItem& it : items_) sum += Stored(it.Length);
  return static_cast<int32_t>(sum);
}

int32_t CSlideList::GetIndex(int32_t p) const {
  int32_t last = 0;
  for (int32_t i = 1; i <= Count(); ++i) {
    if (!items_[static_cast<size_t>(i - 1)].Url.empty()) continue;
    if (GetPos(i) <= p && p < GetEnd(i)) return i;
    last = i;
  }
  return last;
}
