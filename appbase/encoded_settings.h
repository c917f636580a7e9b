#pragma once
// Settings whose values may hold any text, kept in the "&H" form: "&H" and two
// upper-case hex digits per byte of the text's UTF-16LE form (ab ->
// &H61006200; the empty text stays empty).  Password keys go to the
// protected store instead and are never written in clear.
#include <optional>
#include <string>
#include <string_view>

namespace modEncoder {

std::string EncodeText(std::string_view text);
// The plain text of an encoded value; "" when text is not in the encoded form
// (at most 2 characters, or no leading "&H"); nullopt when a digit pair is
// not hexadecimal.  An odd last digit forms the last byte on its own.
std::optional<std::string> DecodeText(std::string_view text);

std::string GetEncodedSetting(std::string_view section, std::string_view key, std::string_view def);
void SaveEncodedSetting(std::string_view section, std::string_view key, std::string_view value);

// Keys whose values are secrets ("password", "yt_password", any "..._password").
bool IsPasswordKey(std::string_view key);

}  // namespace modEncoder
