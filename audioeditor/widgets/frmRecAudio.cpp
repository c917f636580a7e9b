#include "audioeditor/widgets/frmRecAudio.h"

#include <QScreen>
#include <cmath>
#include <filesystem>

#include "appbase/language.h"
#include "appbase/time_text.h"
#include "plat/base/ticks.h"

frmRecAudio::frmRecAudio(RecAudioHost host, QWidget* owner)
    : Form("frmRecAudio", owner),
      cmdRec(this, "cmdRec", "UniButton"),
      lRecTime(this, "lRecTime", "UniLabel"),
      picVolLevelCtn(this),
      tmrGetVol(this, "tmrGetVol", 100, false),
      tmrRecording(this, "tmrRecording", 100, false),
      host_(std::move(host)) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Set before the first show: a visible window's modality does not change.
  setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  SetCaption("Record Audio");
  setFixedSize(300, 78);
  cmdRec.setGeometry(10, 10, 70, 28);
  cmdRec.SetCaption("Rec");
  cmdRec.setAutoDefault(false);
  lRecTime.setGeometry(90, 10, 200, 28);
  lRecTime.setAutoFillBackground(true);
  ui::SetBackColor(&lRecTime, 0x000000);
  ui::SetForeColor(&lRecTime, 0x00FFFF);
  lRecTime.SetUseMnemonic(false);
  lRecTime.setAccessibleName("Recording time");
  picVolLevelCtn.setGeometry(10, 48, 280, 18);
  picVolLevelCtn.setAutoFillBackground(true);
  picVolLevelCtn.setAccessibleName("Input level");
  QPalette dark = picVolLevelCtn.palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  picVolLevelCtn.setPalette(dark);
  const int w = static_cast<int>(std::nearbyint(280.0 / kCells));
  for (int i = 0; i < kCells; ++i) {
    auto* cell = new QWidget(&picVolLevelCtn);
    cell->setGeometry(i * w + 1, 2, w - 2, 14);
    cell->setAutoFillBackground(true);
    QPalette p = cell->palette();
    p.setColor(QPalette::Window, i < 2 ? QColor(Qt::yellow) : i < 13 ? QColor(Qt::green) : QColor(Qt::red));
    cell->setPalette(p);
    cell->hide();
    volLevel[static_cast<size_t>(i)] = cell;
  }
  cmdRec.OnClick = [this] { cmdRec_Click(); };
  tmrGetVol.OnTimer = [this] {
    const int n = LitCells(host_.inputLevel ? host_.inputLevel() : 0);
    for (int i = 0; i < kCells; ++i) volLevel[static_cast<size_t>(i)]->setVisible(i < n);
  };
  tmrRecording.OnTimer = [this] {
    const uint64_t ms = plat::GetTickCount64() - startTick;
    lRecTime.SetCaption(" Rec " + modGlobal::SecToRecTimeStr(static_cast<float>(std::nearbyint(ms / 1000.0))));
    if (host_.setPosInfo && host_.startPos) host_.setPosInfo(host_.startPos() + static_cast<int32_t>(ms));
    WatchGrowth();
  };
}

int frmRecAudio::LitCells(int32_t level) {
  return static_cast<int>(std::nearbyint(level * static_cast<double>(kCells) / 100.0));
}

// A device that went away (or a full disk) leaves the file as it is: the
// recording ends there and keeps what it has.
void frmRecAudio::WatchGrowth() {
  if (!bRecording || outFile.empty()) return;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(outFile, ec);
  const uint64_t now = plat::GetTickCount64();
  if (!ec && size != lastSize) {
    lastSize = size;
    grewAt = now;
    return;
  }
  if (now - grewAt < static_cast<uint64_t>(stallMs)) return;
  bLost = true;
  cmdRec_Click();
}

void frmRecAudio::Form_Load() {
  bRecording = false;
  bStarted = false;
  bLost = false;
  modLanguage::LoadFormLang(this);
  SetCaption(modLanguage::GetLangText("frmRecAudio", "frmRecAudio", "Record Audio"));
  cmdRec.SetCaption(modLanguage::GetLangText("frmRecAudio", "cmdRec", "Rec"));
  lRecTime.SetCaption("");
  if (const QScreen* sc = screen()) move(sc->availableGeometry().center() - rect().center());
  tmrGetVol.SetEnabled(true);
}

void frmRecAudio::cmdRec_Click() {
  if (!bRecording) {
    bRecording = true;
    bStarted = true;
    if (host_.startRecord) host_.startRecord();
    startTick = plat::GetTickCount64();
    grewAt = startTick;
    std::error_code ec;
    lastSize = std::filesystem::file_size(outFile, ec);
    lRecTime.SetCaption("Rec 0:00:00");
    cmdRec.SetCaption(modLanguage::GetLangText("frmRecAudio", "cmdStop", "Stop"));
    tmrRecording.SetEnabled(true);
    if (host_.execPlay) host_.execPlay();
  } else {
    bRecording = false;
    if (host_.stopRecord) host_.stopRecord();
    tmrRecording.SetEnabled(false);
    Unload();
  }
}

void frmRecAudio::Form_Unload(bool& cancel) {
  (void)cancel;
  if (bRecording) {
    bRecording = false;
    if (host_.stopRecord) host_.stopRecord();
    tmrRecording.SetEnabled(false);
  }
  tmrGetVol.SetEnabled(false);
  hide();
  if (host_.execStopRecord) host_.execStopRecord();
}
