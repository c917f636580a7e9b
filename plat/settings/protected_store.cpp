#include "protected_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>

#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "settings_db.h"

namespace plat {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr unsigned char kFormat = 1;

using Key = std::array<unsigned char, kKeySize>;

std::mutex g_keyMutex;

enum class KeyFile { Good, Missing, Untrusted, Damaged };

// A key file others can read, or that another user owns, is not trusted;
// one of ours of the wrong size is damaged.
KeyFile LoadKeyFile(const std::string& path, Key& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? KeyFile::Missing : KeyFile::Untrusted;
  struct stat st {};
  KeyFile state = KeyFile::Untrusted;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
    state = st.st_size == static_cast<off_t>(kKeySize) &&
                    ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize)
                ? KeyFile::Good
                : KeyFile::Damaged;
  }
  ::close(fd);
  return state;
}

// Creates the key file once; when another process wins the race its key is used.
bool CreateKeyFile(const std::string& path, Key& key) {
  if (RAND_bytes(key.data(), kKeySize) != 1) return false;
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize) &&
            ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::link(tmp.c_str(), path.c_str()) != 0) ok = false;
  ::unlink(tmp.c_str());
  if (ok) return true;
  return LoadKeyFile(path, key) == KeyFile::Good;
}

bool UserKey(bool create, Key& key) {
  std::lock_guard lock(g_keyMutex);
  std::string path = ProtectedPasswordStore::KeyFilePath();
  switch (LoadKeyFile(path, key)) {
    case KeyFile::Good: return true;
    case KeyFile::Untrusted: return false;  // never replaced: it may not be ours to move
    case KeyFile::Damaged:
      // Kept for whoever can mend it; secrets sealed with it no longer open.
      if (!settings_db::SetAsideDamaged(path)) return false;
      break;
    case KeyFile::Missing: break;
  }
  if (!create) return false;
  return settings_db::MakeStoreFolder() && CreateKeyFile(path, key);
}

// Binds a sealed value to its place, so it cannot be moved to another key.
std::string Aad(std::string_view section, std::string_view key) {
  return "Brivanta5" + std::string(1, '\0') + ToLowerAscii(section) + std::string(1, '\0') + ToLowerAscii(key);
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

bool Seal(const Key& key, const std::string& aad, std::string_view plain, std::string& out) {
  unsigned char nonce[kNonceSize];
  if (RAND_bytes(nonce, kNonceSize) != 1) return false;
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  std::string cipher(plain.size() + kTagSize, '\0');
  int len = 0, total = 0;
  auto* c = reinterpret_cast<unsigned char*>(cipher.data());
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return false;
  if (EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) != 1)
    return false;
  if (!plain.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), c, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
      return false;
    total = len;
  }
  if (EVP_EncryptFinal_ex(ctx.get(), c + total, &len) != 1) return false;
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, c + total) != 1) return false;
  out.assign(1, static_cast<char>(kFormat));
  out.append(reinterpret_cast<const char*>(nonce), kNonceSize);
  out.append(cipher.data(), static_cast<size_t>(total) + kTagSize);
  return true;
}

bool Open(const Key& key, const std::string& aad, std::string_view sealed, std::string& out) {
  if (sealed.size() < 1 + kNonceSize + kTagSize || static_cast<unsigned char>(sealed[0]) != kFormat) return false;
  auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + 1);
  auto* body = reinterpret_cast<const unsigned char*>(sealed.data() + 1 + kNonceSize);
  size_t bodyLen = sealed.size() - 1 - kNonceSize - kTagSize;
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  std::string plain(bodyLen + 16, '\0');
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  int len = 0, total = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return false;
  if (EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                        static_cast<int>(aad.size())) != 1)
    return false;
  if (bodyLen > 0) {
    if (EVP_DecryptUpdate(ctx.get(), p, &len, body, static_cast<int>(bodyLen)) != 1) return false;
    total = len;
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return false;
  if (EVP_DecryptFinal_ex(ctx.get(), p + total, &len) != 1) return false;
  total += len;
  plain.resize(static_cast<size_t>(total));
  out = std::move(plain);
  return true;
}

}  // namespace

std::string ProtectedPasswordStore::KeyFilePath() { return PathJoin(settings_db::StoreFolder(), "key"); }

bool ProtectedPasswordStore::Read(std::string_view section, std::string_view key, std::string& out) {
  std::string sealed;
  if (!settings_db::Get(settings_db::Table::Secrets, section, key, sealed)) return false;
  Key k;
  if (!UserKey(false, k)) return false;
  return Open(k, Aad(section, key), sealed, out);
}

bool ProtectedPasswordStore::Write(std::string_view section, std::string_view key, std::string_view value) {
  Key k;
  if (!UserKey(true, k)) return false;
  std::string sealed;
  if (!Seal(k, Aad(section, key), value, sealed)) return false;
  return settings_db::Put(settings_db::Table::Secrets, section, key, sealed);
}

bool ProtectedPasswordStore::Remove(std::string_view section, std::string_view key) {
  return settings_db::Erase(settings_db::Table::Secrets, section, key);
}

}  // namespace plat
