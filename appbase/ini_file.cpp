#include "appbase/ini_file.h"

#include <QWidget>

#include <vector>

#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/ui/form.h"

namespace modRegINI {
namespace {

constexpr size_t kMaxValueChars = 254;

struct Line {
  std::string text;
  std::string section;  // the section this line belongs to ("" before the first)
  bool isHeader = false;
  std::string key;      // for key=value lines
};

std::string TrimWs(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<Line> ParseIni(const std::string& bytes, bool& crlf) {
  std::vector<Line> lines;
  crlf = bytes.find("\r\n") != std::string::npos;
  std::string current;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    std::string text = bytes.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? bytes.size() : nl + 1;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line l;
    l.text = text;
    std::string t = TrimWs(text);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      current = TrimWs(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      l.isHeader = true;
    } else if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      if (eq != std::string::npos) l.key = TrimWs(t.substr(0, eq));
    }
    l.section = current;
    lines.push_back(std::move(l));
  }
  return lines;
}

std::string ValueOf(const std::string& lineText) {
  std::string t = TrimWs(lineText);
  std::string v = TrimWs(t.substr(t.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

bool Unsafe(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view iniFile) {
  std::string bytes;
  if (!plat::ReadWholeFile(iniFile, bytes)) return "";
  bool crlf = false;
  for (const Line& l : ParseIni(bytes, crlf)) {
    if (l.isHeader || l.key.empty() || !plat::EqualsNoCase(l.section, section) || !plat::EqualsNoCase(l.key, key))
      continue;
    std::u16string v = plat::Utf8ToUtf16(ValueOf(l.text));
    if (v.size() > kMaxValueChars) v.resize(kMaxValueChars);
    return plat::Utf16ToUtf8(v);
  }
  return "";
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view value, std::string_view iniFile) {
  // A line break would let a value add keys or sections of its own.
  if (section.empty() || key.empty() || Unsafe(section) || Unsafe(key) || Unsafe(value) ||
      key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos)
    return false;
  std::string bytes;
  plat::ReadWholeFile(iniFile, bytes);
  bool crlf = true;
  std::vector<Line> lines = ParseIni(bytes, crlf);
  if (bytes.empty()) crlf = true;
  const std::string entry = std::string(key) + "=" + std::string(value);
  bool done = false;
  int lastOfSection = -1;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (!plat::EqualsNoCase(lines[i].section, section)) continue;
    if (!TrimWs(lines[i].text).empty()) lastOfSection = static_cast<int>(i);
    if (!lines[i].isHeader && plat::EqualsNoCase(lines[i].key, key)) {
      lines[i].text = entry;
      done = true;
    }
  }
  if (!done && lastOfSection >= 0) {
    lines.insert(lines.begin() + lastOfSection + 1, Line{entry, std::string(section), false, std::string(key)});
    done = true;
  }
  if (!done) {
    lines.push_back(Line{"[" + std::string(section) + "]", std::string(section), true, ""});
    lines.push_back(Line{entry, std::string(section), false, std::string(key)});
  }
  std::string out;
  const char* eol = crlf ? "\r\n" : "\n";
  for (const Line& l : lines) out += l.text + eol;
  return plat::WriteFileAtomic(iniFile, out);
}

std::string GetKnownFolderPath(std::string_view folderIdText) {
  struct Known {
    const char* id;
    std::string (*path)();
  } static const kKnown[] = {
      {"{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", [] { return plat::DocumentsFolder(); }},
      {"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", [] { return plat::PathJoin(plat::HomeFolder(), "Desktop"); }},
      {"{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", [] { return plat::XdgDataHome(); }},
      {"{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}", [] { return plat::XdgDataHome(); }},
      {"{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}", [] { return plat::XdgDataHome(); }},
      {"{5E6C858F-0E22-4760-9AFE-EA3317B67173}", [] { return plat::HomeFolder(); }},
      {"{374DE290-123F-4565-9164-39C4925E467B}", [] { return plat::PathJoin(plat::HomeFolder(), "Downloads"); }},
      {"{33E28130-4E1E-4676-835A-98395C3BC3BB}", [] { return plat::PathJoin(plat::HomeFolder(), "Pictures"); }},
      {"{18989B1D-99B5-455B-841C-AB7C74E4DDFC}", [] { return plat::PathJoin(plat::HomeFolder(), "Videos"); }},
      {"{4BD8D571-6D19-48D3-BE97-422220080E43}", [] { return plat::PathJoin(plat::HomeFolder(), "Music"); }},
  };
  std::string id = plat::ToUpperAscii(TrimWs(folderIdText));
  for (const Known& k : kKnown)
    if (id == k.id) return k.path();
  return "";
}

}  // namespace modRegINI

namespace modRegistry {

void SetRegValue(int, std::string_view, std::string_view, int, std::string_view) {}

}  // namespace modRegistry

namespace modAPI {

void EnableCloseButton(QWidget* window, bool bEnable) {
  if (!window) return;
  // The user's close requests are refused while the button is off.
  window->setProperty(ui::kCloseRefusedProperty, !bEnable);
  // Changing the flags of a shown window unmaps it, which would end a modal
  // dialog's run: a shown window keeps its frame as it is.
  if (!window->isVisible()) window->setWindowFlag(Qt::WindowCloseButtonHint, bEnable);
}

}  // namespace modAPI
