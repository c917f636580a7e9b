#include "export/frmExportMp4.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <exception>
#include <filesystem>

#include "appbase/bindings/convert_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "export/media_check.h"
#include "export/mp4_package.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/proc/process.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;

namespace {

constexpr const char* kSection = "frmExportMp4";
constexpr uint32_t kGrey = 0x606060;
constexpr uint32_t kPollMs = 100;
constexpr int32_t kProfile = 2;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

frmExportMp4::frmExportMp4(const appbase::ProjectSession& session)
    : Form(kSection),
      lPath(this, "lPath", "UniLabel"),
      lResolution(this, "lResolution", "UniLabel"),
      lWidth(this, "lWidth", "UniLabel"),
      lHeight(this, "lHeight", "UniLabel"),
      lTip(this, "lTip", "UniLabel"),
      lCurRes(this, "lCurRes", "UniLabel"),
      lQuality(this, "lQuality", "UniLabel"),
      lBitrateUnit(this, "lBitrateUnit", "UniLabel"),
      lWebcam(this, "lWebcam", "UniLabel"),
      lWebcamSize(this, "lWebcamSize", "UniLabel"),
      cmbResolution(this, "cmbResolution", "UniComboBox"),
      cmbQuality(this, "cmbQuality", "UniComboBox"),
      cmbWebcamPos(this, "cmbWebcamPos", "UniComboBox"),
      cmbWebcamSize(this, "cmbWebcamSize", "UniComboBox"),
      txtWidth(this, "txtWidth", "UniTextBox"),
      txtHeight(this, "txtHeight", "UniTextBox"),
      TxtCustomBitrate(this, "TxtCustomBitrate", "UniTextBox"),
      chkKeepRatio(this, "chkKeepRatio", "UniCheckBox"),
      ProgressBar1(this, "ProgressBar1"),
      txtConvert(this, "txtConvert", "ZqLabel"),
      cmdPublish(this, "cmdPublish", "UniButton"),
      cmdCancel(this, "cmdCancel", "UniButton"),
      Timer1(this, "Timer1", 300, false),
      session_(session) {
  // A fixed dialog without a close box, kept off the task bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(480, 350);
  setFixedSize(size());
  lPath.setGeometry(12, 10, 456, 34);
  lPath.setWordWrap(true);
  lCurRes.setGeometry(12, 48, 456, 18);
  lResolution.setGeometry(12, 78, 124, 18);
  cmbResolution.setGeometry(140, 74, 150, 24);
  lWidth.setGeometry(140, 108, 52, 18);
  txtWidth.setGeometry(192, 105, 56, 22);
  lHeight.setGeometry(256, 108, 52, 18);
  txtHeight.setGeometry(308, 105, 56, 22);
  chkKeepRatio.setGeometry(372, 105, 100, 22);
  lTip.setGeometry(140, 130, 330, 18);
  lQuality.setGeometry(12, 160, 124, 18);
  cmbQuality.setGeometry(140, 156, 150, 24);
  TxtCustomBitrate.setGeometry(300, 157, 64, 22);
  lBitrateUnit.setGeometry(370, 160, 50, 18);
  lWebcam.setGeometry(12, 194, 124, 18);
  cmbWebcamPos.setGeometry(140, 190, 150, 24);
  lWebcamSize.setGeometry(12, 226, 124, 18);
  cmbWebcamSize.setGeometry(140, 222, 150, 24);
  ProgressBar1.setGeometry(12, 262, 456, 16);
  ProgressBar1.SetRange(0, 100);
  txtConvert.setGeometry(12, 284, 456, 18);
  cmdPublish.setGeometry(286, 314, 88, 26);
  cmdCancel.setGeometry(380, 314, 88, 26);
  for (ui::Label* l : {&lPath, &lCurRes, &txtConvert}) l->SetUseMnemonic(false);
  // The number boxes take digits only.
  for (ui::TextBox* t : {&txtWidth, &txtHeight, &TxtCustomBitrate}) {
    t->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), t));
    t->installEventFilter(this);
  }
  chkKeepRatio.SetValue(1);

  cmbResolution.OnClick = [this] {
    const bool custom = cmbResolution.ListIndex() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{&lWidth, &txtWidth, &lHeight, &txtHeight, &chkKeepRatio})
      w->setVisible(custom);
    if (!custom) lTip.hide();
  };
  cmbQuality.OnClick = [this] {
    const bool custom = cmbQuality.ListIndex() == 1;
    TxtCustomBitrate.setVisible(custom);
    lBitrateUnit.setVisible(custom);
  };
  cmbWebcamPos.OnClick = [this] { cmbWebcamSize.setEnabled(cmbWebcamPos.ListIndex() != kNoCamera); };
  txtWidth.OnChange = [this] { lTip.setVisible(Trimmed(txtWidth.Text()) != std::to_string(applied_.width)); };
  txtHeight.OnChange = [this] { lTip.setVisible(Trimmed(txtHeight.Text()) != std::to_string(applied_.height)); };
  cmdPublish.OnClick = [this] { cmdPublish_Click(); };
  cmdCancel.OnClick = [this] { cmdCancel_Click(); };
  Timer1.OnTimer = [this] { Timer1_Timer(); };
}

void frmExportMp4::Form_Load() {
  msgCancel_ = modLanguage::GetLangText("frmCommon", "msgCancel");
  btnExit_ = modLanguage::GetLangText("frmCommon", "btnExit");
  msg2GB_ = modLanguage::GetLangText(kSection, "msg2GB");
  txtConvertMp4_ = modLanguage::GetLangText(kSection, "txtConvertMp4");
  msgExport_ = modLanguage::GetLangText(kSection, "msgExport", "Publish");
  lPathText_ = modLanguage::GetLangText(kSection, "lPath", "Path:");
  msgCustom_ = modLanguage::GetLangText(kSection, "msgCustom", "Custom");
  msgDefault_ = modLanguage::GetLangText(kSection, "msgDefault", "Default");
  cancelText_ = modLanguage::GetLangText(kSection, "cmdCancel", "Cancel");
  msgGetCoverError_ = modLanguage::GetLangText(kSection, "msgGetCoverError");
  msgGetKeyframeError_ = modLanguage::GetLangText(kSection, "msgGetKeyframeError");
  msgExportMp4Success_ = modLanguage::GetLangText(kSection, "msgExportMp4Success");
  msgConvertError_ = modLanguage::GetLangText(kSection, "msgConvertError");
  const char* positions[][2] = {{"msgRT", "top-right"},
                                {"msgRB", "bottom-right"},
                                {"msgLT", "top-left"},
                                {"msgLB", "bottom-left"},
                                {"msgNoVideo", "none"}};

  modLanguage::LoadFormLang(this);
  lBitrateUnit.SetCaption("kbps");
  cmdPublish.SetCaption(msgExport_);
  cmdCancel.SetCaption(btnExit_);

  outputFolder_ = ChooseOutputFolder(session_.MediaFile());
  ShowPath();

  int32_t w = 0, h = 0;
  if (bindings::CoreLib().GetFileHeaderDim) bindings::CoreLib().GetFileHeaderDim(session_.MediaFile().c_str(), &w, &h);
  media_ = {RoundDown4(w), RoundDown4(h)};
  const std::string dims = std::to_string(media_.width) + "x" + std::to_string(media_.height);
  lCurRes.SetCaption(lCurRes.Caption() + dims);

  cmbResolution.Clear();
  cmbResolution.AddItem(dims);
  cmbResolution.AddItem(msgCustom_);
  cmbResolution.SetListIndex(0);
  cmbQuality.Clear();
  cmbQuality.AddItem(msgDefault_);
  cmbQuality.AddItem(msgCustom_);
  cmbQuality.SetListIndex(0);
  cmbWebcamPos.Clear();
  for (const auto& [key, def] : positions) cmbWebcamPos.AddItem(modLanguage::GetLangText(kSection, key, def));
  cmbWebcamPos.SetListIndex(kTopRight);

  const int32_t code =
      bindings::CoreLib().GetVideoAttribute ? bindings::CoreLib().GetVideoAttribute(session_.MediaFile().c_str()) : 0;
  cmbWebcamSize.Clear();
  for (const std::string& s : CameraSizes(code)) cmbWebcamSize.AddItem(s);
  cmbWebcamSize.SetListIndex(0);
  if (code == 0) {
    cmbWebcamPos.SetListIndex(kNoCamera);
    cmbWebcamPos.setEnabled(false);
    cmbWebcamSize.setEnabled(false);
  }

  applied_ = output_ = media_;
  txtWidth.SetText(std::to_string(media_.width));
  txtHeight.SetText(std::to_string(media_.height));
  // The first entries are chosen: the custom boxes stay out of sight.
  cmbResolution.OnClick();
  cmbQuality.OnClick();
  lTip.hide();
  TxtCustomBitrate.SetText(std::to_string(DefaultBitrate(media_.width, media_.height)));
  txtConvert.SetCaption("");

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void frmExportMp4::ShowPath() { lPath.SetCaption(lPathText_ + " " + outputFolder_); }

void frmExportMp4::ShowStatus(const std::string& text, bool grey) {
  ui::SetForeColor(&txtConvert, grey ? kGrey : 0);
  txtConvert.SetCaption(text);
}

bool frmExportMp4::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == &txtWidth) ApplyWidth();
      else if (watched == &txtHeight) ApplyHeight();
      else return Form::eventFilter(watched, event);
      return true;  // swallowed
    }
  } else if (event->type() == QEvent::FocusOut) {
    if (watched == &txtWidth) ApplyWidth();
    else if (watched == &txtHeight) ApplyHeight();
    else if (watched == &TxtCustomBitrate) TxtCustomBitrate_LostFocus();
  }
  return Form::eventFilter(watched, event);
}

void frmExportMp4::ApplyWidth() {
  const Size s = zqexport::ApplyWidth(BoxNumber(txtWidth.Text()), media_, chkKeepRatio.Value() == 1, applied_.height);
  if (chkKeepRatio.Value() == 1) {
    txtHeight.SetText(std::to_string(s.height));
    applied_.height = s.height;
  }
  applied_.width = s.width;
  txtWidth.SetText(std::to_string(s.width));
  txtWidth.selectAll();
  lTip.hide();
}

void frmExportMp4::ApplyHeight() {
  const Size s =
      zqexport::ApplyHeight(BoxNumber(txtHeight.Text()), media_, chkKeepRatio.Value() == 1, applied_.width);
  if (chkKeepRatio.Value() == 1) {
    txtWidth.SetText(std::to_string(s.width));
    applied_.width = s.width;
  }
  applied_.height = s.height;
  txtHeight.SetText(std::to_string(s.height));
  txtHeight.selectAll();
  lTip.hide();
}

void frmExportMp4::TxtCustomBitrate_LostFocus() {
  TxtCustomBitrate.SetText(std::to_string(ClampBitrate(TxtCustomBitrate.Text())));
}

void frmExportMp4::cmdPublish_Click() {
  cmdCancel.SetCaption(cancelText_);
  if (cmbResolution.ListIndex() == 1) output_ = {BoxNumber(txtWidth.Text()), BoxNumber(txtHeight.Text())};
  cmdPublish.setEnabled(false);
  running_ = true;
  Timer1.SetEnabled(true);
}

void frmExportMp4::cmdCancel_Click() {
  if (cmdCancel.Caption() == btnExit_) {
    Unload();
    return;
  }
  cancelRequest_ = true;
}

void frmExportMp4::Timer1_Timer() {
  Timer1.SetEnabled(false);
  RunJob();
}

void frmExportMp4::EndJob() {
  running_ = false;
  cmdCancel.SetCaption(btnExit_);
}

void frmExportMp4::RunJob() {
  try {
    modDebug::DebugStep = "Copy mp4 folder";
    std::error_code ec;
    if (std::filesystem::exists(outputFolder_, ec)) {
      outputFolder_ = ChooseOutputFolder(session_.MediaFile());
      ShowPath();
    }
    CProjectFile& project = session_.Project();
    std::string error;
    if (!CopyMp4Folder(outputFolder_, project, error)) {
      modDebug::ShowDebugMsg(error, kSection);
      EndJob();
      Unload();
      return;
    }

    modDebug::DebugStep = "ConvertToMp4";
    if (!ConvertToMp4()) {
      EndJob();
      return;
    }

    const PackageResult done = BuildMp4Package(outputFolder_, output_, project);
    switch (done.end) {
      case PackageEnd::CoverFailed:
      case PackageEnd::KeyframeFailed:
        ShowStatus(done.end == PackageEnd::CoverFailed ? msgGetCoverError_ : msgGetKeyframeError_, true);
        EndJob();
        return;
      case PackageEnd::Error:
        modDebug::ShowDebugMsg(done.error, kSection);
        EndJob();
        Unload();
        return;
      case PackageEnd::Success:
        break;
    }
    EndJob();
    if (ui::MsgBox(msgExportMp4Success_, ui::vbYesNo) == ui::vbYes) {
      std::string openError;
      if (!plat::ShellOpen(plat::PathJoin(outputFolder_, "index.html"), false, &openError))
        modDebug::AppendErrLog("Opening the package page failed: " + openError);
    }
    Unload();
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), kSection);
    EndJob();
    Unload();
  }
}

bool frmExportMp4::ConvertToMp4() {
  try {
    cancelRequest_ = false;
    const std::string& media = session_.MediaFile();
    const int64_t duration = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(media.c_str()) : 0;
    // A movie of part of the recording would pass for the whole of it.
    if (!MediaFileExportable(media)) {
      ShowStatus(txtConvertMp4_ + " ... " + msgConvertError_, true);
      modGlobal::RemoveFolder(outputFolder_);
      return false;
    }
    const bindings::ConvertLibrary& api = bindings::ConvertLib();
    if (!api.zq2mp4 || !api.getZq2mp4Status || !api.stopZq2mp4 || !api.SetCustomBitrate || !api.GetVideoMinDim ||
        !api.SetVideoAreaInMp4) {
      ui::MsgBox(plat::LibraryMissingText(bindings::kConvertLibrary), ui::vbOKOnly, "ConvertToMp4");
      ShowStatus(txtConvertMp4_ + " ... " + msgConvertError_, true);
      return false;
    }

    int32_t camW = 0, camH = 0;
    if (api.GetVideoMinDim(media.c_str(), &camW, &camH) == 1) {
      if (const auto area = CameraPlacement(cmbWebcamPos.ListIndex(), cmbWebcamSize.Text(), output_))
        api.SetVideoAreaInMp4(area->width, area->height, area->top, area->left);
    }
    api.SetCustomBitrate(cmbQuality.ListIndex() == 1 ? BoxNumber(TxtCustomBitrate.Text()) : 0);

    int32_t width = output_.width, height = output_.height, profile = kProfile;
    const int32_t realCursor = static_cast<int32_t>(LeadingNumber(session_.Project().RealCursor));
    const std::string program = plat::ProgramFolder();
    const int32_t started = api.zq2mp4(media.c_str(), session_.Folder().c_str(), outputFolder_.c_str(),
                                       program.c_str(), &width, &height, &profile, realCursor, 0);
    clock_.Restart();
    appbase::PolledJob job;
    job.start = [started] { return started != 0; };
    job.position = api.getZq2mp4Status;
    job.stop = [&] {
      api.stopZq2mp4();
      ShowStatus(txtConvertMp4_ + " ... " + msgCancel_, true);
    };
    job.intervalMs = kPollMs;
    // The end value after a stop still tells a size limit.
    job.pollAfterStop = true;
    job.progress = [&](int32_t s) {
      if (const auto p = PercentOf(s, duration)) {
        ProgressBar1.SetValue(static_cast<int>(RoundHalfEven(*p)));
        ShowStatus(clock_.With(ProgressText(txtConvertMp4_, *p), *p), false);
      }
    };
    job.cancelled = [this] { return cancelRequest_; };
    const appbase::JobResult r = appbase::WaitForJob(job);
    // A job that never started has no movie to package.
    const int32_t s = r.code == appbase::kJobNotStarted ? -2 : r.code;
    if (s == -256) {
      ShowStatus(txtConvertMp4_ + " ... " + msg2GB_, true);
      return false;
    }
    if (cancelRequest_) {
      ShowStatus(txtConvertMp4_ + " ... " + msgCancel_, true);
      plat::Sleep(1000);
      modGlobal::RemoveFolder(outputFolder_);
      return false;
    }
    if (s != -1) {
      // The converter failed: nothing of a package is worth keeping.
      ShowStatus(txtConvertMp4_ + " ... " + msgConvertError_, true);
      modGlobal::RemoveFolder(outputFolder_);
      return false;
    }
    ProgressBar1.SetValue(100);
    ShowStatus(ProgressText(txtConvertMp4_, 100), false);
    return true;
  } catch (const std::exception& e) {
    ui::MsgBox(e.what(), ui::vbOKOnly, "ConvertToMp4");
    return false;
  }
}

void frmExportMp4::Form_QueryUnload(bool& cancel, ui::UnloadMode mode) {
  // While the job runs only its own end closes the dialog.
  if (running_ && mode != ui::UnloadMode::FormCode) cancel = true;
}
