#pragma once
// The collected index points of a project ("inteIndex.txt"): positions and
// titles the recording side gathered, thinned out on load, filtered in the
// dialog, deleted and restored by delete action.  UI thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CInteItem {
 public:
  int32_t pos = 0;
  int32_t posEnd = 0;
  std::string title;
  bool selected = false;
  int32_t deleteID = 0;
};

class CInteList {
 public:
  std::string ver;
  int32_t lastFinalPos = 0;

  int Count() const { return static_cast<int>(items.size()); }
  int DelCount() const { return static_cast<int>(deletedItems.size()); }
  int SelectionCount() const;
  const std::vector<CInteItem>& Items() const { return items; }
  const std::vector<CInteItem>& DeletedItems() const { return deletedItems; }

  bool Load(std::string_view srcFile, int32_t duration);
  // False after a message when the file could not be written.
  bool Save(std::string_view dstFile);
  bool LoadAry(const std::vector<int32_t>& posAry, const std::vector<std::string>& titleAry, int32_t duration);
  // Empty results are one entry at position -1 with an empty title.
  void GetInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry) const;
  void GetSiftedInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry, std::string_view keywords,
                        int32_t floorSec) const;
  void GetSelectedInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry) const;
  static bool IndexDataExists(std::string_view srcFile);
  void ClearAll();
  void DeSelectAll();
  // Items by 1-based position or by key (the decimal text of pos).
  void SelectItem(int index, bool bMultiSelect);
  void SelectItem(std::string_view key, bool bMultiSelect);
  int32_t GetLen(int index) const;
  int32_t GetLen(std::string_view key) const;
  void Delete(int index, bool bSetGroup);
  void Delete(std::string_view key, bool bSetGroup);
  void Restore();

  // Whether title passes the keyword text (groups split by ",", all words of
  // one group present, case-insensitively).
  static bool KeywordsMatch(std::string_view title, std::string_view keywords);

 private:
  int Find(std::string_view key) const;  // 0-based, -1 when none
  void SelectAt(int i, bool bMultiSelect);
  void DeleteAt(int i, bool bSetGroup);

  std::vector<CInteItem> items;
  std::vector<CInteItem> deletedItems;
};
