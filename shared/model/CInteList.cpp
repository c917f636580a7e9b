#include "shared/model/CInteList.h"

#include <unistd.h>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "appbase/file_ops.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace {

std::vector<std::string> SplitLf(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    out.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos) return out;
    start = lf + 1;
  }
}

bool ReadText(std::string_view path, std::string& text) {
  if (!plat::ReadWholeFile(path, text)) return false;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return true;
}

std::string AfterEquals(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(eq + 1);
}

// A whole number as the file holds it: blanks around allowed, a fraction
// rounded half to even; anything else is an error.
int32_t ToLong(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) throw std::runtime_error("Type mismatch: \"" + text + "\"");
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (*end != 0 || !std::isfinite(v)) throw std::runtime_error("Type mismatch: \"" + text + "\"");
  const double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) throw std::runtime_error("Overflow: \"" + text + "\"");
  return static_cast<int32_t>(r);
}

std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

void EmptyResult(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry) {
  posAry.assign(1, -1);
  titleAry.assign(1, "");
}


}  // namespace

int CInteList::SelectionCount() const {
  int n = 0;
  for (const CInteItem& it : items) n += it.selected;
  return n;
}

bool CInteList::IndexDataExists(std::string_view srcFile) {
  std::string text;
  if (!ReadText(srcFile, text)) return false;
  const std::vector<std::string> pieces = SplitLf(text);
  return pieces.size() > 3 || (pieces.size() == 3 && pieces[2].size() > 2);
}

bool CInteList::Load(std::string_view srcFile, int32_t duration) {
  ClearAll();
  if (!IndexDataExists(srcFile)) return true;
  try {
    std::string text;
    if (!ReadText(srcFile, text)) throw std::runtime_error("File not found: " + std::string(srcFile));
    const std::vector<std::string> lines = SplitLf(text);
    ver = AfterEquals(lines[0]);
    lastFinalPos = lines.size() > 1 ? ToLong(AfterEquals(lines[1])) : 0;
    for (size_t n = 2; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      if (line.size() <= 1) continue;
      const size_t comma = line.find(',');
      if (comma == std::string::npos) throw std::runtime_error("Type mismatch: \"" + line + "\"");
      const int64_t raw = ToLong(line.substr(0, comma));
      // A point before the media's start marks nothing.
      if (raw < 0) continue;
      const int64_t pos = (raw + 63) / 64 * 64;
      if (pos >= duration) break;
      if (!items.empty() && pos < int64_t{items.back().pos} + 1000) items.pop_back();
      const std::string key = std::to_string(pos);
      if (Find(key) >= 0) throw std::runtime_error("This key is already associated with an element of this collection");
      CInteItem it;
      it.pos = static_cast<int32_t>(pos);
      it.title = line.substr(comma + 1);
      items.push_back(std::move(it));
    }
    if (!items.empty() && int64_t{duration} - items.back().pos < 1000) items.pop_back();
    for (size_t i = 0; i < items.size(); ++i) items[i].posEnd = i + 1 < items.size() ? items[i + 1].pos : duration;
    return true;
  } catch (const std::exception& e) {
    ClearAll();
    ui::MsgBox(e.what(), ui::vbOKOnly, "CInteList.Load");
    return false;
  }
}

bool CInteList::Save(std::string_view dstFile) {
  lastFinalPos = items.empty() ? 0 : items.back().pos;
  std::string out = "ver=1.0\nlastFinalPos=" + std::to_string(lastFinalPos) + "\n";
  for (const CInteItem& it : items) out += std::to_string(it.pos) + "," + it.title + "\n";
  std::string tmp = plat::PathJoin(plat::TempFolder(), "inteIndex_XXXXXX");
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    ui::MsgBox("Could not create a temporary file in " + plat::TempFolder(), ui::vbOKOnly, "CInteList.Save");
    return false;
  }
  ::close(fd);
  if (!plat::WriteFileAtomic(tmp, out)) {
    modGlobal::RemoveFile(tmp);
    ui::MsgBox("Could not write " + tmp, ui::vbOKOnly, "CInteList.Save");
    return false;
  }
  // The move reports its own failure; the destination then stays as it was.
  if (!modGlobal::MoveFileTo(tmp, dstFile, false)) {
    modGlobal::RemoveFile(tmp);
    return false;
  }
  return true;
}

bool CInteList::LoadAry(const std::vector<int32_t>& posAry, const std::vector<std::string>& titleAry,
                        int32_t duration) {
  ClearAll();
  if (posAry.empty() || posAry[0] == -1) return true;
  if (titleAry.size() < posAry.size()) {
    ui::MsgBox("Subscript out of range", ui::vbOKOnly, "CInteList.LoadAry");
    return false;
  }
  size_t n = 0;
  for (; n < posAry.size() && posAry[n] < duration; ++n) {
    if (Find(std::to_string(posAry[n])) >= 0) {
      ClearAll();
      ui::MsgBox("This key is already associated with an element of this collection", ui::vbOKOnly,
                 "CInteList.LoadAry");
      return false;
    }
    CInteItem it;
    it.pos = posAry[n];
    it.title = titleAry[n];
    items.push_back(std::move(it));
  }
  for (size_t i = 0; i < items.size(); ++i) items[i].posEnd = i + 1 < items.size() ? items[i + 1].pos : duration;
  return true;
}

void CInteList::GetInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry) const {
  posAry.clear();
  titleAry.clear();
  for (const CInteItem& it : items) {
    posAry.push_back(it.pos);
    titleAry.push_back(it.title);
  }
  if (posAry.empty()) EmptyResult(posAry, titleAry);
}

bool CInteList::KeywordsMatch(std::string_view title, std::string_view keywords) {
  const QString t = QString::fromStdString(std::string(title));
  for (const std::string& group : Split(Trimmed(keywords), ',')) {
    bool any = false, all = true;
    for (const std::string& raw : Split(Trimmed(group), ' ')) {
      const std::string word = Trimmed(raw);
      if (word.empty()) continue;
      any = true;
      if (!t.contains(QString::fromStdString(word), Qt::CaseInsensitive)) all = false;
    }
    if (any && all) return true;
  }
  return false;
}

void CInteList::GetSiftedInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry,
                                 std::string_view keywords, int32_t floorSec) const {
  posAry.clear();
  titleAry.clear();
  const std::string kw = Trimmed(keywords);
  for (const CInteItem& it : items) {
    if (!kw.empty() && !KeywordsMatch(it.title, kw)) continue;
    const double secs = std::nearbyint((int64_t{it.posEnd} - it.pos) / 1000.0);
    if (secs < floorSec) continue;
    posAry.push_back(it.pos);
    titleAry.push_back(it.title);
  }
  if (posAry.empty()) EmptyResult(posAry, titleAry);
}

void CInteList::GetSelectedInteAry(std::vector<int32_t>& posAry, std::vector<std::string>& titleAry) const {
  posAry.clear();
  titleAry.clear();
  for (const CInteItem& it : items) {
    if (!it.selected) continue;
    posAry.push_back(it.pos);
    titleAry.push_back(it.title);
  }
  if (posAry.empty()) EmptyResult(posAry, titleAry);
}

void CInteList::ClearAll() {
  items.clear();
  deletedItems.clear();
}

void CInteList::DeSelectAll() {
  for (CInteItem& it : items) it.selected = false;
}

int CInteList::Find(std::string_view key) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (std::to_string(items[i].pos) == key) return static_cast<int>(i);
  return -1;
}

void CInteList::SelectAt(int i, bool bMultiSelect) {
  if (i < 0 || i >= Count()) return;
  if (!bMultiSelect) DeSelectAll();
  items[static_cast<size_t>(i)].selected = true;
}

void CInteList::SelectItem(int index, bool bMultiSelect) { SelectAt(index - 1, bMultiSelect); }
void CInteList::SelectItem(std::string_view key, bool bMultiSelect) { SelectAt(Find(key), bMultiSelect); }

int32_t CInteList::GetLen(int index) const {
  if (index < 1 || index > Count()) throw std::out_of_range("collected point " + std::to_string(index));
  const CInteItem& it = items[static_cast<size_t>(index - 1)];
  return it.posEnd - it.pos;
}

int32_t CInteList::GetLen(std::string_view key) const {
  const int i = Find(key);
  if (i < 0) throw std::out_of_range("collected point " + std::string(key));
  return GetLen(i + 1);
}

void CInteList::DeleteAt(int i, bool bSetGroup) {
  int32_t id = 1;
  if (!deletedItems.empty()) id = bSetGroup ? deletedItems.back().deleteID : deletedItems.back().deleteID + 1;
  if (i < 0 || i >= Count()) return;
  CInteItem it = items[static_cast<size_t>(i)];
  it.deleteID = id;
  deletedItems.push_back(std::move(it));
  items.erase(items.begin() + i);
}

void CInteList::Delete(int index, bool bSetGroup) { DeleteAt(index - 1, bSetGroup); }
void CInteList::Delete(std::string_view key, bool bSetGroup) { DeleteAt(Find(key), bSetGroup); }

void CInteList::Restore() {
  if (deletedItems.empty()) return;
  const int32_t id = deletedItems.back().deleteID;
  while (!deletedItems.empty() && deletedItems.back().deleteID == id) {
    CInteItem it = std::move(deletedItems.back());
    deletedItems.pop_back();
    auto at = items.begin();
    while (at != items.end() && at->pos <= it.pos) ++at;
    items.insert(at, std::move(it));
  }
}
