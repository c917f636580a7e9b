#pragma once
// Text encodings and case rules.  The "ANSI" codepage is UTF-8 here.
#include <string>
#include <string_view>

namespace plat {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE bytes (as stored in files and settings) <-> UTF-8.
std::string Utf16LeBytesToUtf8(std::string_view bytes);
std::string Utf8ToUtf16LeBytes(std::string_view utf8);

inline std::u16string AnsiToUtf16(std::string_view ansi) { return Utf8ToUtf16(ansi); }
inline std::string Utf16ToAnsi(std::u16string_view w) { return Utf16ToUtf8(w); }

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Case rules: ASCII letters only change case, as in file names and keys.
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view s, std::string_view prefix);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);

// Unicode-aware lower/upper case of the basic multilingual letters, for
// comparisons of user texts (titles, folder names).
std::string ToLowerText(std::string_view utf8);
std::string ToUpperText(std::string_view utf8);

std::string Trim(std::string_view s);

// & < > " ' as XML entities: the text safe in an element or an attribute.
std::string XmlEscape(std::string_view text);

}  // namespace plat
