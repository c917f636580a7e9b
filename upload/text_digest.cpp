#include "upload/text_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace modEncrypt {

std::string HashString(std::string_view text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

std::string PasswordDigest(std::string_view password) {
  const std::string d1 = Lower(HashString(password));
  if (d1.empty()) return {};
  return Lower(HashString(d1));
}

}  // namespace modEncrypt
