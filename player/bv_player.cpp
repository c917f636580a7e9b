// The second build's control class, and its library's exports: the
// control of the player build with the second build's engine, without the
// members its interface lacks.
#include <dlfcn.h>

#include <algorithm>
#include <new>
#include <string>

#include "plat/base/export.h"
#include "plat/com/com.h"
#include "player/bv_player.h"
#include "player/ocx_player_impl.h"

namespace zqplayer {
namespace {

class CbvPlayer final : public CocxPlayer, public IbvPlayList {
 public:
  CbvPlayer() : CocxPlayer(EngineBuild::Bv) {}

  int32_t SetBvPlayList(const std::string& series, int32_t fileCount, const BvSegRecord* segs,
                        int32_t segCount) override {
    engine().SetBvPlayList(series, fileCount, segs, segCount);
    return S_OK;
  }
  int32_t RefreshBvPlayList() override {
    engine().RefreshBvPlayList();
    return S_OK;
  }
  int32_t ShowSeekedFrame(int32_t decodeVideo, int32_t haveVideoData, int32_t notify) override {
    engine().BvShowSeekedFrame(decodeVideo != 0, haveVideoData != 0, notify != 0);
    return S_OK;
  }

  // A level of the control's own sound: 0 silences it, any other level
  // gives back the sound it had; read back as put (1 before any put).
  uint16_t get_Volume() override { return levelSet_ ? static_cast<uint16_t>(level_) : 1; }
  int32_t put_Volume(uint16_t v) override {
    const int16_t level = std::max<int16_t>(static_cast<int16_t>(v), 0);
    if (levelSet_ && level == level_) return S_OK;
    levelSet_ = true;
    level_ = level;
    engine().SetMuted(level == 0);
    return S_OK;
  }

  // Not members of this build's interface.
  int32_t put_Speed(int32_t) override { return E_NOTIMPL; }
  int32_t put_RealCursor(int32_t) override { return E_NOTIMPL; }
  int32_t SetZqpFile(const std::string&) override { return E_NOTIMPL; }
  int32_t SetAutoVideoWindow(int32_t) override { return E_NOTIMPL; }

 private:
  int16_t level_ = 0;
  bool levelSet_ = false;
};

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace
}  // namespace zqplayer

extern "C" BRV_EXPORT plat::com::ComObject* BrvCreateObject(const char* progId) {
  using namespace zqplayer;
  if (!progId) return nullptr;
  const std::string id = progId;
  if (id != kPlayerProgId && id != kPlayerProgIdVersion) return nullptr;
  return static_cast<IocxPlayer*>(new (std::nothrow) CbvPlayer);
}

// The same class names as the player build: whichever library registered
// last serves them.
extern "C" BRV_EXPORT int32_t DllRegisterServer() {
  const std::string path = zqplayer::ModulePath();
  if (path.empty()) return 0;
  return plat::com::RegisterServer(zqplayer::kPlayerProgIdVersion, path) &&
                 plat::com::RegisterServer(zqplayer::kPlayerProgId, path)
             ? 1
             : 0;
}

extern "C" BRV_EXPORT int32_t DllUnregisterServer() {
  plat::com::UnregisterClass(zqplayer::kPlayerProgIdVersion);
  plat::com::UnregisterClass(zqplayer::kPlayerProgId);
  return 1;
}
