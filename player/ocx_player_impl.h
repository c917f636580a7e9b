#pragma once
// CocxPlayer: the player control's window and members around the engine.
// Everything here runs on the host's UI thread; the engine's workers reach
// it only through the private messages posted to hwnd_.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/base/job_thread.h"
#include "plat/msg/msg.h"
#include "player/ocx_player.h"
#include "player/player_engine.h"

namespace zqplayer {

class CMediaPanel;
class CMediaVerticalSlider;
class CCanvas;
class CNotifyWnd;

// The error text box shown over the picture.
class CInfo : public QWidget {
 public:
  explicit CInfo(QWidget* parent);
  void SetText(const std::string& text);
  const std::string& text() const { return text_; }
  void MoveInto(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::string text_;
};

class CocxPlayer;

// The camera window: a child of the control's parent showing the engine's
// camera picture at its own size.
class CVideo : public QWidget {
 public:
  CVideo(QWidget* parent, CocxPlayer& owner);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  CocxPlayer& owner_;
};

// The engine's camera picture (bottom row first) as an upright image; null
// when there is none.
QImage CameraImage(const PlayerEngine& engine);

// A finished download, handed to the UI thread.
struct DoneJob {
  std::string url, path, bytes;  // path: a DownloadFile; else a Cursor picture
  bool ok = false;
};
void QueueDone(CocxPlayer* owner, DoneJob job);
std::vector<DoneJob> TakeDone(CocxPlayer* owner);
// The cache file name of a DownloadFile URL.
std::string DownloadName(const std::string& url);

class CocxPlayer : public QWidget, public IocxPlayer {
 public:
  explicit CocxPlayer(EngineBuild build = EngineBuild::Player6);
  ~CocxPlayer() override;

  // ---- hosting ----
  bool CreateControl(QWidget* parent, int32_t width, int32_t height) override;
  QWidget* window() override { return this; }
  void Advise(_IocxPlayerEvents* sink) override;
  void Unadvise(_IocxPlayerEvents* sink) override;
  void Load(const PropertyBag& bag) override;
  void Save(PropertyBag& bag) override;

  // ---- IocxPlayer ----
  std::string get_Cursor() override { return {}; }
  int32_t put_Cursor(const std::string& url) override;
  std::string get_FileName() override { return {}; }
  int32_t put_FileName(const std::string& name) override;
  int32_t SetFile(const std::string& name) override;
  int32_t Stop() override;
  int32_t get_DecodedFrameTime() override;
  int32_t get_DownloadProgress() override { return downloadProgress_.load(); }
  int32_t get_ShowCursor() override { return showCursor_; }
  int32_t put_ShowCursor(int32_t v) override;
  std::string GetVersion() override;
  int32_t InitPlayer() override;
  int32_t ResizeTo(int32_t width, int32_t height) override;
  int32_t EnableStatus() override { return S_OK; }
  int32_t DisableStatus() override { return S_OK; }
  int32_t SetStatus(const std::string&) override { return S_OK; }
  int32_t EnterFullScreen() override;
  int32_t LeaveFullScreen() override;
  int32_t get_LoadingPercent() override;
  int32_t EnableLoadingStatus(int32_t enable) override;
  int32_t DownloadFile(const std::string& uri) override;
  int32_t LoadCursorFile(const std::string& path) override;
  int32_t Play() override;
  int32_t SetPos(int32_t t) override;
  int32_t GetPos() override { return engine_->currentTime(); }
  int32_t GetDuration() override;
  int32_t Pause() override;
  int32_t Resume() override;
  uint16_t get_Volume() override { return engine_->muted() ? 0 : 1; }
  int32_t put_Volume(uint16_t v) override;
  int16_t get_Noise() override { return noise_; }
  int32_t put_Noise(int16_t v) override;
  int32_t VideoExist() override;
  int32_t SetVideoWindowOffset(int32_t x, int32_t y, int32_t w, int32_t h) override;
  int32_t GotoNextFrame() override { return engine_->GotoNextFrame(); }
  int32_t GotoPrevFrame() override { return engine_->GotoPrevFrame(); }
  int32_t get_AutoStart() override { return autoStart_; }
  int32_t put_AutoStart(int32_t v) override;
  int32_t get_PlayState() override { return engine_->playState(); }
  int32_t get_FullScreen() override { return fullScreen_ ? 1 : 0; }
  int32_t get_isReady() override;
  int32_t get_ShowMenu() override { return showMenu_; }
  int32_t put_ShowMenu(int32_t v) override;
  std::string get_SRC() override { return {}; }
  int32_t put_SRC(const std::string& src) override;
  int32_t get_uiMode() override { return uiMode_; }
  int32_t put_uiMode(int32_t v) override;
  int32_t get_ByteRange() override { return engine_->byteRange() ? 1 : 0; }
  int32_t put_ByteRange(int32_t v) override;
  int32_t get_Speed() override { return engine_->speed(); }
  int32_t put_Speed(int32_t tenths) override;
  int32_t get_RealCursor() override { return realCursor_; }
  int32_t put_RealCursor(int32_t v) override;
  int32_t SetPlayList(const std::string& sources, int32_t sourceCount, const AudioSegRecord* audio,
                      int32_t audioCount, const FrameSegRecord* frames, int32_t frameCount) override;
  int32_t RefreshPlayList() override { return engine_->RefreshPlayList(), S_OK; }
  int32_t SetZqpFile(const std::string& path) override;
  int32_t SetAutoVideoWindow(int32_t enable) override;

  // ---- for the bar, the sliders and the full-screen window ----
  PlayerEngine& engine() { return *engine_; }
  plat::WindowId hwnd() const { return hwnd_; }
  void PostCommand(uint32_t id) { plat::PostMessage(hwnd_, plat::WM_COMMAND, id, 0); }
  void OnCommand(uint32_t id);
  bool MouseMove(int32_t keys, int32_t x, int32_t y);
  void SetLeaveRequest() { leaveRequest_ = true; }
  void SetChapterNeighbours(bool prev, bool next) {
    hasPrev_ = prev;
    hasNext_ = next;
  }
  void ShowSlider(int32_t mode);
  void ToggleFullScreen();
  void ApplySpeed(double factor);
  void Housekeeping();
  QWidget* fullScreenWindow();
  CMediaPanel* panel() { return panel_; }
  CMediaVerticalSlider* volumeSlider() { return volume_; }
  CMediaVerticalSlider* rateSlider() { return rate_; }
  CInfo* info() { return info_; }
  QMenu* contextMenu() { return menu_; }
  CNotifyWnd* notice() { return notice_; }
  int32_t dcWidth() const { return dcW_; }
  int32_t dcHeight() const { return dcH_; }
  int32_t resolvedUiMode() const { return uiMode_; }
  const QImage& substituteCursor() const { return substitute_; }
  // Draws the picture (and the wrong-password text) into a target size.
  void DrawPicture(QPainter& p, const QRect& target);
  // Chapter zones: -1 previous, 1 next, 0 none, for x against a width.
  int32_t ZoneAt(int32_t x, int32_t width) const;
  void ZoneClick(int32_t x, int32_t width);
  void NoticeGone() { notice_ = nullptr; }
  CVideo* cameraWindow() { return video_; }
  bool cameraHidden() const { return cameraHidden_; }
  // Tells the engine whether the camera track is to be decoded.
  void UpdateCameraOutput();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void hideEvent(QHideEvent*) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent*) override {}
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  intptr_t WndProc(uint32_t msg, uintptr_t w, intptr_t l);
  void Fire(const std::function<void(_IocxPlayerEvents*)>& f);
  bool OpenMedia(bool forceAbsolute);
  void doResizeTo(int32_t w, int32_t h);
  void ShowNotice();
  bool SetSubstitute(const std::string& bytes);
  void CursorWorker();
  void JoinWorkers();

  std::shared_ptr<std::atomic<bool>> repaintPending_;
  std::unique_ptr<PlayerEngine> engine_;
  plat::WindowId hwnd_ = 0;
  std::vector<_IocxPlayerEvents*> sinks_;
  bool created_ = false;

  // Properties.
  std::string cursorUrl_, cursorFile_;
  int32_t showCursor_ = 1;
  int32_t autoStart_ = -2;
  int32_t showMenu_ = 0;
  int32_t uiMode_ = -1;
  int32_t realCursor_ = 1;
  int16_t noise_ = 0;
  uint8_t loadingStatus_ = 1;
  bool srcGiven_ = false, fileNameGiven_ = false;
  int32_t autoVideo_ = 0;
  uint16_t cameraW_ = 0, cameraH_ = 0;
  QPointer<CVideo> video_;
  bool cameraHidden_ = true;
  std::atomic<int32_t> ready_{0};
  int32_t extentW_ = 320, extentH_ = 240;

  // Window state.
  int32_t dcW_ = 320, dcH_ = 240;
  CMediaPanel* panel_ = nullptr;
  CMediaVerticalSlider* volume_ = nullptr;
  CMediaVerticalSlider* rate_ = nullptr;
  CInfo* info_ = nullptr;
  CCanvas* canvas_ = nullptr;
  CNotifyWnd* notice_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* speedMenu_ = nullptr;
  QAction* pauseAction_ = nullptr;
  QAction* fullAction_ = nullptr;
  QTimer housekeeping_;
  bool fullScreen_ = false;
  bool leaveRequest_ = false;
  uint16_t savedW_ = 0, savedH_ = 0;
  bool hasPrev_ = false, hasNext_ = false;
  int32_t lastKeys_ = -1, lastX_ = -1, lastY_ = -1;
  uint64_t lastMoveTick_ = 0;
  bool cursorHidden_ = false;

  // Pictures.
  QImage builtinCursor_, substitute_;

  // Downloads: DownloadFile transfers and the Cursor queue, each on a
  // worker that posts its end to the window.
  std::atomic<int32_t> downloadProgress_{0};
  std::atomic<bool> abort_{false};
  std::mutex jobLock_;
  std::vector<std::unique_ptr<plat::JobThread>> downloads_;
  std::vector<std::string> cursorQueue_;
  bool cursorWorkerRunning_ = false;
  plat::JobThread cursorThread_;
  uint64_t cursorGeneration_ = 0;
};

}  // namespace zqplayer
