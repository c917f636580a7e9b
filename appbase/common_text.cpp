#include "appbase/common_text.h"

#include "appbase/globals.h"
#include "plat/base/win_version.h"

namespace modGlobal {
namespace {

std::string g_commandLine;

std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string Replaced(std::string s, std::string_view from, std::string_view to) {
  ReplaceAll(s, from, to);
  return s;
}

std::string StripScheme(std::string_view server, bool& https) {
  std::string s = Replaced(TrimBlanks(server), "http://", "");
  https = false;
  if (s.rfind("https://", 0) == 0) {
    s = Replaced(s, "https://", "");
    https = true;
  }
  return s;
}

}  // namespace

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

std::string StripUrlScheme(std::string_view server) { return StripScheme(server, UseHttps); }

std::string GetUrlHost(std::string_view url) {
  bool https = false;
  std::string s = StripScheme(url, https);
  return s.substr(0, s.find('/'));
}

std::string StripTabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\v') out += c;
  return out;
}

std::string HtmlEncode(std::string_view text) {
  std::string s(text);
  ReplaceAll(s, "&eq", "=");
  ReplaceAll(s, "&", "&amp;");
  ReplaceAll(s, "\"", "&quot;");
  ReplaceAll(s, "'", "&#039;");
  ReplaceAll(s, "<", "&lt;");
  ReplaceAll(s, ">", "&gt;");
  ReplaceAll(s, "  ", " &nbsp;");
  ReplaceAll(s, "\r\n", "<br>");
  return s;
}

void SetCommandLine(std::string_view commandLine) { g_commandLine = commandLine; }
const std::string& CommandLine() { return g_commandLine; }

void SetCommandArgs(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string a = Replaced(argv[i], "\"", "");
    if (!line.empty()) line += ' ';
    if (a.empty() || a.find(' ') != std::string::npos)
      line += "\"" + a + "\"";
    else
      line += a;
  }
  g_commandLine = line;
}

std::string GetCommandArgOf(std::string_view commandLine, int n) {
  int index = 0;
  size_t i = 0;
  while (i < commandLine.size()) {
    while (i < commandLine.size() && commandLine[i] == ' ') ++i;
    if (i >= commandLine.size()) break;
    std::string arg;
    if (commandLine[i] == '"') {
      size_t close = commandLine.find('"', i + 1);
      size_t end = close == std::string_view::npos ? commandLine.size() : close;
      arg = std::string(commandLine.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? end : close + 1;
      // Characters glued to the closing quote belong to the same argument.
      while (i < commandLine.size() && commandLine[i] != ' ') {
        if (commandLine[i] != '"') arg += commandLine[i];
        ++i;
      }
    } else {
      while (i < commandLine.size() && commandLine[i] != ' ') {
        if (commandLine[i] != '"') arg += commandLine[i];
        ++i;
      }
    }
    if (++index == n) return arg;
  }
  return "";
}

std::string GetCommandArg(int n) { return GetCommandArgOf(g_commandLine, n); }

int GetWinVersion() { return plat::WinVersion(); }

}  // namespace modGlobal
