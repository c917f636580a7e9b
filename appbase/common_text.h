#pragma once
// Small text procedures shared by the programs: URLs, HTML, tabs and the
// program's command line.
#include <string>
#include <string_view>
#include <vector>

namespace modGlobal {

// Trims blanks and removes the "http://" or "https://" scheme; sets UseHttps.
std::string StripUrlScheme(std::string_view server);
// The same without touching UseHttps, cut before the first "/".
std::string GetUrlHost(std::string_view url);
std::string StripTabs(std::string_view text);
std::string HtmlEncode(std::string_view text);

// The program's command line (the arguments after the program name): either
// the text as given or built from argv, quoting arguments that hold blanks.
void SetCommandLine(std::string_view commandLine);
void SetCommandArgs(int argc, char** argv);
// The whole command line as set.
const std::string& CommandLine();
// Argument n (1-based): blanks separate, a leading double quote runs to the
// next one; quotes are never part of the result; "" past the last.
std::string GetCommandArg(int n);
std::string GetCommandArgOf(std::string_view commandLine, int n);

int GetWinVersion();

// Replaces every occurrence (no-op for an empty from).
void ReplaceAll(std::string& s, std::string_view from, std::string_view to);

}  // namespace modGlobal
