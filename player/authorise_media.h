#pragma once
// The media host's permission to play a locked file without its password.
#include <cstdint>
#include <functional>
#include <string>

namespace zqplayer {

// The answer rule's constants, shared with the media host.  A setting
// (section "player", key "AuthoriseMediaConstants", three decimal numbers
// joined by ',') whose default is kDefaultAuthConstants.
struct AuthConstants {
  uint32_t mix = 0, step = 0, mul = 0;
};
inline constexpr char kAuthSettingSection[] = "player";
inline constexpr char kAuthSettingKey[] = "AuthoriseMediaConstants";
inline constexpr char kDefaultAuthConstants[] = "795578835,40503,2654435761";
AuthConstants ReadAuthConstants();
bool ParseAuthConstants(const std::string& text, AuthConstants& out);

// The answer the host must give for this seed and lock word.
uint32_t AuthoriseAnswer(uint32_t seed, uint32_t lockWord, const AuthConstants& k);

// The request target for a media URL's path and a seed:
// "/auth_media_zq.php?path=<path without its first '/', escaped>&seed=<seed>".
std::string AuthoriseTarget(const std::string& mediaPath, uint32_t seed);

// 1 when the host of the media URL (its own scheme and port) answers the
// expected number for a fresh seed in 0..999, else 0.  stop ends the wait.
int32_t AuthoriseMedia(uint32_t lockWord, const std::string& url, const std::function<bool()>& stop);

}  // namespace zqplayer
