#pragma once
// Text encodings and case rules.  The "ANSI" codepage is UTF-8 here.
#include "plat/base/export.h"
#include <string>
#include <string_view>

namespace plat {

// Invalid sequences become U+FFFD; nothing is dropped silently.
BRV_EXPORT std::u16string Utf8ToUtf16(std::string_view utf8);
BRV_EXPORT std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE bytes (as stored in files and settings) <-> UTF-8.
BRV_EXPORT std::string Utf16LeBytesToUtf8(std::string_view bytes);
BRV_EXPORT std::string Utf8ToUtf16LeBytes(std::string_view utf8);

inline std::u16string AnsiToUtf16(std::string_view ansi) { return Utf8ToUtf16(ansi); }
inline std::string Utf16ToAnsi(std::u16string_view w) { return Utf16ToUtf8(w); }

// True when the bytes are well-formed UTF-8.
BRV_EXPORT bool IsValidUtf8(std::string_view s);

// Case rules: ASCII letters only change case, as in file names and keys.
BRV_EXPORT std::string ToLowerAscii(std::string_view s);
BRV_EXPORT std::string ToUpperAscii(std::string_view s);
BRV_EXPORT bool EqualsNoCase(std::string_view a, std::string_view b);
BRV_EXPORT bool StartsWithNoCase(std::string_view s, std::string_view prefix);
BRV_EXPORT bool EndsWithNoCase(std::string_view s, std::string_view suffix);

// Unicode-aware lower/upper case of the basic multilingual letters, for
// comparisons of user texts (titles, folder names).
BRV_EXPORT std::string ToLowerText(std::string_view utf8);
BRV_EXPORT std::string ToUpperText(std::string_view utf8);

BRV_EXPORT std::string Trim(std::string_view s);

// & < > " ' as XML entities: the text safe in an element or an attribute.
BRV_EXPORT std::string XmlEscape(std::string_view text);

}  // namespace plat
