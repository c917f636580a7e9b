// The player library's exports: object creation by ProgID, and the
// registration of the class and of the ".zq" file type.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "plat/base/export.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/com/com.h"
#include "player/ocx_player_impl.h"
#include "player/player_trace.h"

namespace zqplayer {
namespace {

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

std::string MimeFile() { return plat::XdgDataHome() + "/mime/packages/brivanta-zq.xml"; }

bool MakeDirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The desktop's MIME database entry for ".zq" files.
bool RegisterMime() {
  const std::string file = MimeFile();
  if (!MakeDirs(file.substr(0, file.rfind('/')))) return false;
  const std::string xml = std::string(
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"") +
                          kPlayerMimeType +
                          "\">\n"
                          "    <comment>zqplayer Class</comment>\n"
                          "    <glob pattern=\"*.zq\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n";
  return plat::WriteFileAtomic(file, xml);
}

}  // namespace
}  // namespace zqplayer

extern "C" BRV_EXPORT plat::com::ComObject* BrvCreateObject(const char* progId) {
  using namespace zqplayer;
  if (!progId) return nullptr;
  const std::string id = progId;
  if (id != kPlayerProgId && id != kPlayerProgIdVersion) return nullptr;
  return new (std::nothrow) CocxPlayer;
}

extern "C" BRV_EXPORT int32_t DllRegisterServer() {
  const std::string path = zqplayer::ModulePath();
  if (path.empty()) return 0;
  const bool ok = plat::com::RegisterServer(zqplayer::kPlayerProgIdVersion, path) &&
                  plat::com::RegisterServer(zqplayer::kPlayerProgId, path);
  if (!zqplayer::RegisterMime()) zqplayer::PlayerTrace("RegisterMime fail\n");
  return ok ? 1 : 0;
}

extern "C" BRV_EXPORT int32_t DllUnregisterServer() {
  std::remove(zqplayer::MimeFile().c_str());
  plat::com::UnregisterClass(zqplayer::kPlayerProgIdVersion);
  plat::com::UnregisterClass(zqplayer::kPlayerProgId);
  return 1;
}
