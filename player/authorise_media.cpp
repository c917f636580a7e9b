#include "player/authorise_media.h"

#include <cstdlib>
#include <random>

#include "plat/net/http.h"
#include "plat/settings/settings_store.h"
#include "player/media_source.h"
#include "player/player_trace.h"

namespace zqplayer {

bool ParseAuthConstants(const std::string& text, AuthConstants& out) {
  uint32_t v[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find(',', pos) : text.size();
    if (end == std::string::npos || end == pos) return false;
    const std::string part = text.substr(pos, end - pos);
    char* stop = nullptr;
    const unsigned long long n = std::strtoull(part.c_str(), &stop, 10);
    if (*stop != '\0' || n > 0xFFFFFFFFull || part[0] == '-') return false;
    v[i] = static_cast<uint32_t>(n);
    pos = end + 1;
  }
  out = {v[0], v[1], v[2]};
  return true;
}

AuthConstants ReadAuthConstants() {
  AuthConstants k;
  if (!ParseAuthConstants(plat::SettingsStore::Read(kAuthSettingSection, kAuthSettingKey, kDefaultAuthConstants), k))
    ParseAuthConstants(kDefaultAuthConstants, k);
  return k;
}

uint32_t AuthoriseAnswer(uint32_t seed, uint32_t lockWord, const AuthConstants& k) {
  return ((lockWord ^ k.mix) + seed * k.step) * k.mul;
}

std::string AuthoriseTarget(const std::string& mediaPath, uint32_t seed) {
  std::string path = mediaPath.substr(0, mediaPath.find_first_of("?#"));
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  // The URL's path may come escaped already: escape it exactly once.
  return "/auth_media_zq.php?path=" + plat::net::EscapePath(UrlUnescape(path)) + "&seed=" + std::to_string(seed);
}

int32_t AuthoriseMedia(uint32_t lockWord, const std::string& url, const std::function<bool()>& stop) {
  plat::net::UrlParts u;
  if (!plat::net::SplitUrl(url, u)) return 0;
  std::random_device rd;
  const uint32_t seed = std::uniform_int_distribution<uint32_t>(0, 999)(rd);
  plat::net::Request q;
  q.url = u.scheme + "://" + u.host + ":" + std::to_string(u.port) + AuthoriseTarget(u.path, seed);
  q.method = "POST";
  q.http10 = true;
  q.userAgent = "zqPlayer";
  q.connectTimeoutMs = 10000;
  q.totalTimeoutMs = 20000;
  // The answer is one number on a line; a longer reply is no answer.
  q.maxReplyBytes = 4096;
  q.abort = stop;
  const plat::net::Response r = plat::net::Perform(q);
  if (!r.ok() || r.status != 200) return 0;
  const std::string first = r.body.substr(0, r.body.find('\n'));
  char* end = nullptr;
  const long long answer = std::strtoll(first.c_str(), &end, 10);
  if (end == first.c_str()) return 0;
  const bool ok = static_cast<uint32_t>(answer) == AuthoriseAnswer(seed, lockWord, ReadAuthConstants()) &&
                  answer >= 0 && answer <= 0xFFFFFFFFll;
  PlayerTrace("[CocxPlayer::AuthoriseMedia] answer %s\n", ok ? "accepted" : "refused");
  return ok ? 1 : 0;
}

}  // namespace zqplayer
