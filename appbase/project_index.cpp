#include "appbase/project_index.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "appbase/bindings/core_library.h"

namespace {

std::string Decimal(int64_t v) { return std::to_string(v); }

// Rounds halves to the even neighbour, as the forms' integer conversion does.
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

}  // namespace

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  std::string num(text.substr(start, i - start));
  if (num.empty() || num == "+" || num == "-" || num == ".") return 0;
  return std::strtod(num.c_str(), nullptr);
}

std::optional<double> ParseNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) return std::nullopt;
  std::string s(text.substr(b, e - b));
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  // Hexadecimal and "inf"/"nan" spellings are not numbers to the project file.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  return v;
}

CIndexItem MakeIndexItem(std::string_view title, std::string_view pos, std::string_view date, std::string_view url,
                         std::string_view length, std::string_view posEnd, bool selected) {
  CIndexItem it;
  it.title = title;
  it.pos = pos;
  it.RecDate = date;
  it.Url = url;
  it.Length = length;
  it.PosEnd = posEnd;
  it.Selected = selected;
  return it;
}

void InsertIndexItem(std::vector<CIndexItem>& items, CIndexItem item, int iBefore) {
  if (iBefore >= 1 && iBefore <= static_cast<int>(items.size()))
    items.insert(items.begin() + (iBefore - 1), std::move(item));
  else
    items.push_back(std::move(item));
}

void RemoveIndexItem(std::vector<CIndexItem>& items, int row) {
  if (row == -99)
    items.clear();
  else if (row >= 1 && row <= static_cast<int>(items.size()))
    items.erase(items.begin() + (row - 1));
}

void SetIndexTitle(std::vector<CIndexItem>& items, int row, std::string_view title) {
  if (row >= 1 && row <= static_cast<int>(items.size())) items[static_cast<size_t>(row - 1)].title = title;
}

void SetLastIndexItem(std::vector<CIndexItem>& items, std::string_view title, std::string_view pos,
                      std::string_view date, std::string_view url) {
  if (items.empty()) return;
  CIndexItem& last = items.back();
  last.title = title;
  last.pos = pos;
  last.RecDate = date;
  if (!url.empty()) last.Url = url;
}

int64_t ProjectDurationMs(std::string_view text) { return CTime::GetSecond(text).value_or(0); }

std::string ProjectDurationText(int64_t ms) { return CTime::GetString(ms, "ms"); }

int CIndex::Add(std::string_view strTitle, std::string_view strPos, std::string_view strDate, std::string_view strUrl,
                std::string_view strLen, std::string_view strEnd, bool bSelected) {
  Item.push_back(MakeIndexItem(strTitle, strPos, strDate, strUrl, strLen, strEnd, bSelected));
  return 0;
}

void CIndex::Clear() {
  for (size_t n = Item.size(); n-- > 0;)
    if (!Item[n].Selected) Item.erase(Item.begin() + static_cast<std::ptrdiff_t>(n));
}

void CIndex::CopyTo(CIndex& index) const {
  std::vector<CIndexItem> copy;
  for (const CIndexItem& it : Item) {
    CIndexItem c;
    c.title = it.title;
    c.pos = it.pos;
    c.RecDate = it.RecDate;
    c.Url = it.Url;
    c.Length = it.Length;
    c.PosEnd = it.PosEnd;
    copy.push_back(std::move(c));
  }
  // Built first, so copying an index into itself doubles it once.
  for (CIndexItem& c : copy) index.Item.push_back(std::move(c));
}

bool CIndex::UpdatePos() {
  struct Media {
    size_t n;
    int64_t length;
  };
  std::vector<Media> media;
  for (size_t n = 0; n < Item.size(); ++n) {
    std::optional<double> pos = ParseNumber(Item[n].pos);
    if (!pos) return false;
    if (*pos < 0) continue;
    std::optional<double> end = ParseNumber(Item[n].PosEnd);
    if (!end) return false;
    media.push_back({n, RoundEven(*end - *pos)});
  }
  int64_t start = 0;
  for (const Media& m : media) {
    Item[m.n].pos = Decimal(start);
    Item[m.n].PosEnd = Decimal(start + m.length);
    start += m.length;
  }
  return true;
}

int64_t CIndex::PrevZqPosEnd(int n) const {
  for (int i = n - 1; i >= 1; --i) {
    if (i > Count()) continue;
    const CIndexItem& it = Item[static_cast<size_t>(i - 1)];
    if (LeadingNumber(it.pos) >= 0) return RoundEven(LeadingNumber(it.PosEnd));
  }
  return -1;
}

int64_t CIndex::NextZqPos(int n) const {
  for (int i = std::max(n + 1, 1); i <= Count(); ++i) {
    const CIndexItem& it = Item[static_cast<size_t>(i - 1)];
    if (LeadingNumber(it.pos) >= 0) return RoundEven(LeadingNumber(it.pos));
  }
  return -1;
}

bool CIndex::UpdateLen(std::string_view mediaFile) {
  bool anyMedia = false;
  for (const CIndexItem& it : Item) {
    std::optional<double> pos = ParseNumber(it.pos);
    if (!pos) return false;
    anyMedia = anyMedia || *pos >= 0;
  }
  // The last media entry ends at the media length; asked before anything changes.
  int64_t mediaLength = -1;
  if (anyMedia) {
    auto getLength = bindings::CoreLib().GetLength;
    if (!getLength) return false;
    mediaLength = getLength(std::string(mediaFile).c_str());
  }
  for (int n = 1; n <= Count(); ++n) {
    CIndexItem& it = Item[static_cast<size_t>(n - 1)];
    int64_t pos = RoundEven(*ParseNumber(it.pos));
    if (pos >= 0) {
      int64_t end = NextZqPos(n);
      if (end < 0) end = mediaLength;
      it.PosEnd = Decimal(end);
      it.Length = CTime::GetString(end - pos, "sec");
    } else {
      it.Length = "-";
      if (it.Url.find("vplayer") != std::string::npos) it.Length = CTime::GetString(-pos, "sec");
    }
  }
  return true;
}

std::string CTime::GetString(int64_t ms, std::string_view precision) {
  if (ms < 0) return "-";
  int64_t h = ms / 3600000;
  int64_t m = (ms / 60000) % 60;
  int64_t sms = ms - 60000 * m - 3600000 * h;  // milliseconds within the minute
  char secText[48];
  if (sms % 1000 == 0 || precision == "sec") {
    int64_t s = sms / 1000, rest = sms % 1000;
    if (rest > 500 || (rest == 500 && s % 2 == 1)) ++s;
    if (s == 60) {
      s = 0;
      if (++m == 60) {
        m = 0;
        ++h;
      }
    }
    std::snprintf(secText, sizeof secText, "%02lld", static_cast<long long>(s));
  } else {
    std::snprintf(secText, sizeof secText, "%02lld.%03lld", static_cast<long long>(sms / 1000),
                  static_cast<long long>(sms % 1000));
  }
  char out[128];
  if (h > 0)
    std::snprintf(out, sizeof out, "%lld:%02lld:%s", static_cast<long long>(h), static_cast<long long>(m), secText);
  else
    std::snprintf(out, sizeof out, "%02lld:%s", static_cast<long long>(m), secText);
  return out;
}

std::optional<int64_t> CTime::GetSecond(std::string_view timeString) {
  if (timeString.find(':') == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t c = timeString.find(':', start);
    parts.push_back(timeString.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
    if (c == std::string_view::npos) break;
    start = c + 1;
  }
  double ms;
  if (parts.size() == 3)
    ms = LeadingNumber(parts[0]) * 3600000.0 + LeadingNumber(parts[1]) * 60000.0 + LeadingNumber(parts[2]) * 1000.0;
  else
    ms = LeadingNumber(parts[0]) * 60000.0 + LeadingNumber(parts[1]) * 1000.0;
  return RoundEven(ms);
}
