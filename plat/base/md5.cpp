#include "md5.h"

#include <openssl/evp.h>

namespace plat {

std::array<uint8_t, 16> Md5(const void* data, size_t size) {
  std::array<uint8_t, 16> out{};
  unsigned int len = 0;
  EVP_Digest(data, size, out.data(), &len, EVP_md5(), nullptr);
  return out;
}

std::string Md5Hex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  auto d = Md5(bytes.data(), bytes.size());
  std::string s;
  for (uint8_t b : d) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

}  // namespace plat
