#pragma once
// The project index: titled entries of the recording (pos >= 0) and inserted
// pages and videos (pos < 0), and the time texts of grids and project files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIndexItem {
 public:
  std::string title;
  std::string pos;      // ms as decimal text; negative for an inserted item
  std::string RecDate;
  std::string PosEnd;   // ms as decimal text
  std::string Length;   // CTime text or "-"
  std::string Url;      // an inserted video's URL contains "vplayer"
  bool Selected = false;
  std::string size;
};

class CIndex {
 public:
  std::vector<CIndexItem> Item;  // entry n is Item[n - 1]

  int Count() const { return static_cast<int>(Item.size()); }
  int Add(std::string_view strTitle, std::string_view strPos, std::string_view strDate, std::string_view strUrl,
          std::string_view strLen, std::string_view strEnd, bool bSelected);
  // Removes every entry that is not selected.
  void Clear();
  void CopyTo(CIndex& index) const;
  // Closes the gaps between media entries, keeping their lengths.  False (and
  // nothing changed) when a media entry's pos or PosEnd is not a number.
  bool UpdatePos();
  // PosEnd and Length of every entry against the media file's length.
  bool UpdateLen(std::string_view mediaFile);
  // -1 when there is no media entry before / after entry n (1-based).
  int64_t PrevZqPosEnd(int n) const;
  int64_t NextZqPos(int n) const;
};

// The index operations of the project file (CProjectFile) on its entries;
// rows are 1-based.
CIndexItem MakeIndexItem(std::string_view title, std::string_view pos, std::string_view date, std::string_view url,
                         std::string_view length, std::string_view posEnd, bool selected);
// Inserts before entry iBefore when 1 <= iBefore <= count, else appends.
void InsertIndexItem(std::vector<CIndexItem>& items, CIndexItem item, int iBefore);
// Entry row; -99 removes all.  Out-of-range rows change nothing.
void RemoveIndexItem(std::vector<CIndexItem>& items, int row);
void SetIndexTitle(std::vector<CIndexItem>& items, int row, std::string_view title);
// Title, pos and date of the last entry, and its URL when url is not empty.
void SetLastIndexItem(std::vector<CIndexItem>& items, std::string_view title, std::string_view pos,
                      std::string_view date, std::string_view url);
// A project's duration: its time text in ms (0 for a text that is no time),
// and the text for ms.
int64_t ProjectDurationMs(std::string_view text);
std::string ProjectDurationText(int64_t ms);

class CTime {
 public:
  // "mm:ss", "mm:ss.fff" or "h:mm:ss[.fff]"; precision "sec" gives whole
  // seconds (halves to even).  -1 and other negative values give "-".
  static std::string GetString(int64_t ms, std::string_view precision);
  // Milliseconds of a time text; nullopt for a text without ":".
  static std::optional<int64_t> GetSecond(std::string_view timeString);
};

// The number a text starts with, as the date/number parser of the forms reads
// it ("05.500" -> 5.5, "x" -> 0).
double LeadingNumber(std::string_view text);
// A whole text that is a number (blanks around allowed).
std::optional<double> ParseNumber(std::string_view text);
