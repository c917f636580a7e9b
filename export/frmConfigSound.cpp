#include "export/frmConfigSound.h"

#include <filesystem>

#include "appbase/debug_log.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "export/bg_music.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

using namespace zqexport;
namespace fs = std::filesystem;

namespace {
constexpr const char* kSection = "frmConfigSound";
}

frmConfigSound::frmConfigSound(const appbase::ProjectSession& session)
    : Form(kSection),
      UniFrame1(this, "UniFrame1", "UniFrame"),
      lNote(this, "lNote", "UniLabel"),
      lFile(this, "lFile", "UniLabel"),
      lVolume(this, "lVolume", "UniLabel"),
      ie(this),
      txtFile(this, "txtFile", "UniTextBox"),
      cmdBrowse(this, "cmdBrowse", "UniButton"),
      cmdSave(this, "cmdSave", "UniButton"),
      cmdExit(this, "cmdExit", "UniButton"),
      sldVolume(this, "sldVolume"),
      session_(session) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(560, 470);
  setFixedSize(size());
  UniFrame1.setGeometry(10, 6, 540, 300);
  lNote.setGeometry(22, 28, 516, 34);
  lNote.setWordWrap(true);
  ie.setGeometry(22, 66, 516, 228);
  ie.setAccessibleName("Page preview");
  lFile.setGeometry(12, 322, 90, 22);
  txtFile.setGeometry(104, 320, 346, 24);
  cmdBrowse.setGeometry(458, 319, 92, 26);
  lVolume.setGeometry(12, 360, 90, 22);
  sldVolume.setGeometry(104, 358, 346, 26);
  sldVolume.setOrientation(Qt::Horizontal);
  sldVolume.setRange(0, 10);
  sldVolume.setTickPosition(QSlider::TicksBelow);
  cmdSave.setGeometry(362, 430, 92, 28);
  cmdExit.setGeometry(458, 430, 92, 28);
  cmdBrowse.OnClick = [this] { cmdBrowse_Click(); };
  cmdSave.OnClick = [this] { cmdSave_Click(); };
  cmdExit.OnClick = [this] { Unload(); };
  sldVolume.OnChange = [this] { SendVolume(); };
  sldVolume.OnScroll = [this] { SendVolume(); };
  ie.DocumentComplete = [this](const std::string& url) { DocumentComplete(url); };
}

void frmConfigSound::Form_Load() {
  pageReady_ = false;
  const CProjectFile& project = session_.Project();
  sldVolume.SetValue(static_cast<int>(LeadingNumber(project.SoundVolume)));
  // The sound file's name comes from the project: only a file of its folder.
  const std::string music = plat::PathInFolder(session_.Folder(), project.SoundFile);
  if (!music.empty() && plat::IsFile(music)) txtFile.SetText(music);
  modLanguage::LoadFormLang(this);
  ie.Navigate(plat::PathJoin(session_.Folder(), "index.html"), session_.Folder());
}

void frmConfigSound::DocumentComplete(const std::string& url) {
  std::string tail = url.size() > 12 ? url.substr(url.size() - 12) : url;
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail.find("index.html") == std::string::npos) return;
  pageReady_ = true;
  SendFile();
}

void frmConfigSound::SendFile() {
  const std::string chosen = txtFile.Text();
  if (!pageReady_ || chosen.empty() || !plat::IsFile(chosen)) return;
  ie.RunScript(BgsFileScript(chosen));
}

void frmConfigSound::SendVolume() {
  const std::string chosen = txtFile.Text();
  if (!pageReady_ || chosen.empty() || !plat::IsFile(chosen)) return;
  ie.RunScript(BgsVolumeScript(sldVolume.Value()));
}

void frmConfigSound::cmdBrowse_Click() {
  const std::string last = modEncoder::GetEncodedSetting("configure", "bgMusic", "");
  ui::FileDialogOptions o;
  o.title = "Select a background music file";
  o.filter = "sound (*.mid, *.mp3, *.wma)|*.mid;*.mp3;*.wma;";
  o.initDir = last.empty() ? "" : plat::FolderOf(plat::NormalizeSeparators(last));
  if (!ui::ShowOpen(o) || o.fileName.empty() || !plat::IsFile(o.fileName)) return;
  std::error_code ec;
  const auto bytes = fs::file_size(o.fileName, ec);
  if (ec) return;
  if (!MusicSizeAccepted(static_cast<int64_t>(bytes))) {
    ui::MsgBox(FileSizeWarningText(modLanguage::GetLangText(kSection, "FileSizeWarning", "Music file is too large")));
    return;
  }
  modEncoder::SaveEncodedSetting("configure", "bgMusic", o.fileName);
  txtFile.SetText(o.fileName);
  const std::string copy = plat::PathJoin(session_.Folder(), PreviewName(o.fileName));
  // An earlier preview copy of this dialog goes; the new one replaces it.
  if (!previewCopy_.empty() && previewCopy_ != copy) modGlobal::RemoveFile(previewCopy_);
  if (modGlobal::CopyFileTo(o.fileName, copy)) previewCopy_ = copy;
  SendFile();
  SendVolume();
}

void frmConfigSound::cmdSave_Click() {
  CProjectFile& project = session_.Project();
  std::string error;
  const std::string sound = SaveMusicChoice(session_.Folder(), txtFile.Text(), project.SoundFile, error);
  if (!error.empty()) {
    ui::MsgBox(error);
    return;
  }
  project.SoundFile = sound;
  project.SoundVolume = std::to_string(sldVolume.Value());
  modGlobal::SaveProject(session_);
  Unload();
}

void frmConfigSound::Form_Unload(bool& cancel) {
  (void)cancel;
  // Only the copy this dialog made: other files of the folder are the user's.
  if (!previewCopy_.empty() && plat::IsFile(previewCopy_)) modGlobal::RemoveFile(previewCopy_);
  previewCopy_.clear();
}
