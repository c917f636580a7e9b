#pragma once
// The text digest the content server may ask for instead of the password.
#include <string>
#include <string_view>

namespace modEncrypt {

// MD5 of the text's bytes as 32 upper-case hexadecimal digits; "" when the
// digest cannot be made.
std::string HashString(std::string_view text);

// What the login sends for a password when the server wants the digest:
// the lower-case MD5 of the lower-case MD5 text of the password; "" when a
// digest fails.
std::string PasswordDigest(std::string_view password);

}  // namespace modEncrypt
