// A server's reply from outside, to each of the player's requests: the
// header read with byte ranges (and its retries), the authorisation and the
// chapter file.  Whatever the reply, the bytes written stay inside the asked
// range, every request ends, and nothing is kept past its limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixed_reply_server.h"
#include "player/authorise_media.h"
#include "player/chapters.h"
#include "player/media_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::FixedReplyServer& server = testsupport::FixedReplyServer::Instance();
  // Mutations keep a status line, so that most replies get past it.
  server.SetReply("HTTP/1.1 " + std::string(reinterpret_cast<const char*>(data), size));
  zqplayer::FetchContext c;
  c.uri = server.Url("/course/media.zq");
  c.local = false;
  c.byteRange = true;
  c.running = [] { return true; };
  c.postError = [](int32_t) {};
  // The asked bytes sit between two guards that must stay untouched.
  constexpr size_t kGuard = 64, kLength = 4096;
  std::vector<uint8_t> buf(kGuard + kLength + kGuard, 0xA5);
  (void)zqplayer::FetchRange(c, -1, 0, kLength, buf.data() + kGuard);
  for (size_t i = 0; i < kGuard; ++i)
    if (buf[i] != 0xA5 || buf[kGuard + kLength + i] != 0xA5) std::abort();

  (void)zqplayer::AuthoriseMedia(12345, server.Url("/course/media.zq"), [] { return false; });
  if (auto text = zqplayer::ReadChapterFile(server.Url("/course/project.xml"))) {
    if (text->size() > (8u << 20)) std::abort();
    (void)zqplayer::ParseChapters(*text);
  }
  return 0;
}
