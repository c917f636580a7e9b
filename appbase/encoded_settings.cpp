#include "appbase/encoded_settings.h"

#include "plat/base/text.h"
#include "plat/settings/protected_store.h"
#include "plat/settings/settings_store.h"

namespace modEncoder {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

size_t CharCount(std::string_view utf8) { return plat::Utf8ToUtf16(utf8).size(); }

// Reading of a value from the plain store, with the short-value and malformed
// rules; found tells whether the plain store held anything.
std::string DecodeStored(std::string_view section, std::string_view key, std::string_view def, bool& found,
                         bool& wellFormed) {
  std::string v;
  found = plat::SettingsStore::TryRead(section, key, v);
  wellFormed = false;
  if (!found) v = std::string(def);
  if (CharCount(v) < 3) return std::string(def);
  if (v.compare(0, 2, "&H") != 0) {
    wellFormed = true;
    return v;
  }
  std::optional<std::string> plain = DecodeText(v);
  if (!plain) return std::string(def);
  wellFormed = true;
  return *plain;
}

}  // namespace

std::string EncodeText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string bytes = plat::Utf8ToUtf16LeBytes(text);
  if (bytes.empty()) return "";
  std::string out = "&H";
  out.reserve(2 + bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::optional<std::string> DecodeText(std::string_view text) {
  if (CharCount(text) <= 2 || text.compare(0, 2, "&H") != 0) return std::string();
  std::string bytes;
  for (size_t i = 2; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]);
    if (i + 1 >= text.size()) {
      if (hi < 0) return std::nullopt;
      bytes += static_cast<char>(hi);
      break;
    }
    int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  // A dangling odd byte has no whole character and is dropped.
  return plat::Utf16LeBytesToUtf8(bytes);
}

bool IsPasswordKey(std::string_view key) {
  std::string k = plat::ToLowerAscii(key);
  const std::string suffix = "_password";
  return k == "password" || (k.size() > suffix.size() && k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string GetEncodedSetting(std::string_view section, std::string_view key, std::string_view def) {
  if (IsPasswordKey(key)) {
    std::string secret;
    if (plat::ProtectedPasswordStore::Read(section, key, secret)) return secret;
    bool found = false, wellFormed = false;
    std::string legacy = DecodeStored(section, key, def, found, wellFormed);
    // An older version kept the password in the plain store: move it across
    // and erase the plain copy, but only once the protected copy is safe.
    if (found && wellFormed && plat::ProtectedPasswordStore::Write(section, key, legacy))
      plat::SettingsStore::Remove(section, key);
    return legacy;
  }
  bool found = false, wellFormed = false;
  return DecodeStored(section, key, def, found, wellFormed);
}

void SaveEncodedSetting(std::string_view section, std::string_view key, std::string_view value) {
  if (IsPasswordKey(key)) {
    if (plat::ProtectedPasswordStore::Write(section, key, value)) plat::SettingsStore::Remove(section, key);
    return;
  }
  plat::SettingsStore::Write(section, key, EncodeText(value));
}

}  // namespace modEncoder
