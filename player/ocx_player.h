#pragma once
// The player control as hosts see it: the IocxPlayer interface, its event
// sink _IocxPlayerEvents and the identifiers a host needs.  Hosts create the
// control by ProgID through plat/com and give it a parent widget; the
// control's window then opens, plays and fires the events on the host's
// thread.
#include <cstdint>
#include <map>
#include <string>

#include "plat/com/com.h"
#include "player/play_list.h"

class QWidget;

namespace zqplayer {

inline constexpr char kPlayerProgId[] = "Player.zqplayer";
inline constexpr char kPlayerProgIdVersion[] = "Player.zqplayer.1";
inline constexpr char kPlayerMimeType[] = "application/x-brivanta-zq";

// Member results (the COM values).
inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);

// Commands of the control window.
enum PlayerCommand : uint32_t {
  ID_ABOUT = 40000,
  ID_PLAY = 40001,
  ID_PAUSE = 40002,
  ID_STOP = 40003,
  ID_FULLSCREEN = 40004,
  ID_SPEED_FASTER = 115,
  ID_SPEED_FASTER_FINE = 116,
  ID_SPEED_NORMAL = 117,
  ID_SPEED_SLOWER_FINE = 118,
  ID_SPEED_SLOWER = 119,
};

// Event DISPIDs.
enum PlayerEventId : int32_t {
  DISPID_OnMenuClick = 1,
  DISPID_OnDownloadFinish = 3,
  DISPID_OnSeekFinish = 4,
  DISPID_OnLoadingFinish = 5,
  DISPID_OnDataFinish = 6,
  DISPID_OnCreateFinish = 8,
  DISPID_OnPlayStateChange = 9,
  DISPID_OnLeaveFullScreen = 10,
};

// Fired on the host's thread only.
class _IocxPlayerEvents {
 public:
  virtual ~_IocxPlayerEvents() = default;
  virtual void OnMenuClick(int32_t /*index*/) {}
  virtual void OnDownloadFinish(const std::string& /*dst*/) {}
  virtual void OnSeekFinish() {}
  virtual void OnLoadingFinish() {}
  virtual void OnDataFinish() {}
  virtual void OnCreateFinish() {}
  virtual void OnPlayStateChange(int32_t /*playState*/) {}
  virtual void OnLeaveFullScreen() {}
};

// Persisted properties by name ("_cx", "_cy", "Cursor", "FileName", ...).
using PropertyBag = std::map<std::string, std::string>;

class IocxPlayer : public plat::com::ComObject {
 public:
  // ---- hosting ----
  // Makes the control's window inside parent with the control's extent in
  // pixels (in-place activation).  False when the window cannot be made.
  virtual bool CreateControl(QWidget* parent, int32_t width, int32_t height) = 0;
  virtual QWidget* window() = 0;
  virtual void Advise(_IocxPlayerEvents* sink) = 0;
  virtual void Unadvise(_IocxPlayerEvents* sink) = 0;
  virtual void Load(const PropertyBag& bag) = 0;
  virtual void Save(PropertyBag& bag) = 0;

  // ---- IocxPlayer (DISPIDs in comments) ----
  virtual std::string get_Cursor() = 0;                                  // 1
  virtual int32_t put_Cursor(const std::string& url) = 0;                // 1
  virtual std::string get_FileName() = 0;                                // 2
  virtual int32_t put_FileName(const std::string& name) = 0;             // 2
  virtual int32_t SetFile(const std::string& name) = 0;                  // 3
  virtual int32_t Stop() = 0;                                            // 4
  virtual int32_t get_DecodedFrameTime() = 0;                            // 5
  virtual int32_t get_DownloadProgress() = 0;                            // 6
  virtual int32_t get_ShowCursor() = 0;                                  // 7
  virtual int32_t put_ShowCursor(int32_t v) = 0;                         // 7
  virtual std::string GetVersion() = 0;                                  // 8
  virtual int32_t InitPlayer() = 0;                                      // 0xA
  virtual int32_t ResizeTo(int32_t width, int32_t height) = 0;           // 0xB
  virtual int32_t EnableStatus() = 0;                                    // 0xC
  virtual int32_t DisableStatus() = 0;                                   // 0xD
  virtual int32_t SetStatus(const std::string& message) = 0;             // 0xE
  virtual int32_t EnterFullScreen() = 0;                                 // 0xF
  virtual int32_t LeaveFullScreen() = 0;                                 // 0x10
  virtual int32_t get_LoadingPercent() = 0;                              // 0x11
  virtual int32_t EnableLoadingStatus(int32_t enable) = 0;               // 0x12
  virtual int32_t DownloadFile(const std::string& uri) = 0;              // 0x13
  virtual int32_t LoadCursorFile(const std::string& path) = 0;           // 0x14
  virtual int32_t Play() = 0;                                            // 0x16
  virtual int32_t SetPos(int32_t t) = 0;                                 // 0x17
  virtual int32_t GetPos() = 0;                                          // 0x18
  virtual int32_t GetDuration() = 0;                                     // 0x19
  virtual int32_t Pause() = 0;                                           // 0x1B
  virtual int32_t Resume() = 0;                                          // 0x1C
  virtual uint16_t get_Volume() = 0;                                     // 0x1D
  virtual int32_t put_Volume(uint16_t v) = 0;                            // 0x1D
  virtual int16_t get_Noise() = 0;                                       // 0x1E
  virtual int32_t put_Noise(int16_t v) = 0;                              // 0x1E
  virtual int32_t VideoExist() = 0;                                      // 0x1F
  virtual int32_t SetVideoWindowOffset(int32_t x, int32_t y, int32_t w, int32_t h) = 0;  // 0x20
  virtual int32_t GotoNextFrame() = 0;                                   // 0x21
  virtual int32_t GotoPrevFrame() = 0;                                   // 0x22
  virtual int32_t get_AutoStart() = 0;                                   // 0x23
  virtual int32_t put_AutoStart(int32_t v) = 0;                          // 0x23
  virtual int32_t get_PlayState() = 0;                                   // 0x24
  virtual int32_t get_FullScreen() = 0;                                  // 0x25
  virtual int32_t get_isReady() = 0;                                     // 0x26
  virtual int32_t get_ShowMenu() = 0;                                    // 0x27
  virtual int32_t put_ShowMenu(int32_t v) = 0;                           // 0x27
  virtual std::string get_SRC() = 0;                                     // 0x28
  virtual int32_t put_SRC(const std::string& src) = 0;                   // 0x28
  virtual int32_t get_uiMode() = 0;                                      // 0x29
  virtual int32_t put_uiMode(int32_t v) = 0;                             // 0x29
  virtual int32_t get_ByteRange() = 0;                                   // 0x2A
  virtual int32_t put_ByteRange(int32_t v) = 0;                          // 0x2A
  virtual int32_t get_Speed() = 0;                                       // 0x2B
  virtual int32_t put_Speed(int32_t tenths) = 0;                         // 0x2B
  virtual int32_t get_RealCursor() = 0;                                  // 0x2C
  virtual int32_t put_RealCursor(int32_t v) = 0;                         // 0x2C
  virtual int32_t SetPlayList(const std::string& sources, int32_t sourceCount, const AudioSegRecord* audio,
                              int32_t audioCount, const FrameSegRecord* frames, int32_t frameCount) = 0;  // 0x2D
  virtual int32_t RefreshPlayList() = 0;                                 // 0x2E
  virtual int32_t SetZqpFile(const std::string& path) = 0;               // 0x2F
  virtual int32_t SetAutoVideoWindow(int32_t enable) = 0;                // 0x30
};

}  // namespace zqplayer
