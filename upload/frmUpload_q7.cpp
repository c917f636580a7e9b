// The version-7 package of frmUpload: a copy of the project in the
// previous edition (template, project file, converted media, thumbnails),
// its slide pictures and profile, zipped.  The copy lives in the temporary
// folder for one job and is removed when the job ends.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/bindings/morlet_library.h"
#include "appbase/child_programs.h"
#include "appbase/debug_log.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/polled_job.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "plat/base/library_text.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "plat/xml/xml_document.h"
#include "shared/q7/q7_package.h"
#include "upload/frmUpload.h"
#include "upload/q7_upload.h"

namespace {

std::string T(const char* key, const std::string& def = "") { return modLanguage::GetLangText("frmUpload", key, def); }

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Bounds of the outside work, far above what a long lecture needs.
constexpr uint64_t kPicturesBoundMs = 10 * 60 * 1000;
constexpr uint64_t kPageBoundMs = 60 * 1000;
constexpr uint64_t kZipBoundMs = 30 * 60 * 1000;

std::string OwnOrSystem(const char* name) {
  const std::string own = plat::PathJoin(plat::ProgramFolder(), name);
  return plat::IsFile(own) ? own : name;
}

}  // namespace

void frmUpload::RemoveQ7Copy() {
  if (strQ7Folder_.empty()) return;
  modGlobal::RemoveFolder(strQ7Folder_);
  strQ7Folder_.clear();
}

void frmUpload::PrepareQ7Copy() {
  bPreparing_ = true;
  RemoveQ7Copy();
  strQ7Folder_ = upload::ChooseQ7TempFolder();
  modDebug::DebugStep = "Copy Quorvel7 folder";
  CProjectFile& project = session_.Project();
  try {
    if (strQ7Folder_.empty()) throw std::runtime_error("the working folder cannot be made");
    zqexport::CopyQ7Templates(strQ7Folder_, project);
    zqexport::ExtractProject(session_.MediaFile(), strQ7Folder_);
    zqexport::AdaptProjectForQ7(strQ7Folder_);
    plat::XmlDocument doc;
    if (!doc.Load(plat::PathJoin(strQ7Folder_, "project.zqp")))
      throw std::runtime_error("The version-7 project file cannot be read");
    strQ7Version_ = doc.DocumentElement().attribute("ver").value();
    bCancel_ = false;
    if (ConvertToQ7()) {
      zqexport::CreateIndexPictures(strQ7Folder_, session_.MediaFile(), project.IndexItem, "thumbnails", 120, 90, {},
                                    kPicturesBoundMs);
    } else {
      RemoveQ7Copy();
    }
  } catch (const std::exception& e) {
    // A copy that cannot be made is the job's failure: nothing half made
    // goes to the server.
    RemoveQ7Copy();
    ui::MsgBox(e.what(), ui::vbOKOnly, "PrepareQ7Copy");
  }
  bPreparing_ = false;
}

bool frmUpload::ConvertToQ7() {
  const bindings::MorletLibrary& api = bindings::MorletLib();
  if (!api.Q8DowngradeQ7 || !api.GetConvertTime || !api.StopConvert)
    throw std::runtime_error(plat::LibraryMissingText(bindings::kMorletLibrary));
  const std::string target = plat::PathJoin(strQ7Folder_, "media.zq");
  if (api.Q8DowngradeQ7(session_.MediaFile().c_str(), target.c_str()) == 0)
    throw std::runtime_error("The recording " + session_.MediaFile() + " cannot be converted");
  const int64_t length = bindings::CoreLib().GetLength ? bindings::CoreLib().GetLength(session_.MediaFile().c_str()) : 0;
  const std::string what = T("txtConvertQuorvel7", "Converting to the previous edition");
  appbase::PolledJob convert;
  convert.position = api.GetConvertTime;
  convert.stop = [&] {
    api.StopConvert();
    lStatus.SetCaption(T("msgUploadCancel", "Uploading data to " + server_.host + " ... Canceled!"));
    ui::MsgBox(T("msgUploadCancel", "Upload canceled."));
  };
  convert.intervalMs = 100;
  convert.pollAfterStop = true;
  convert.progress = [&](int32_t t) {
    if (length > 0) {
      const double pct = static_cast<double>(t) * 100.0 / static_cast<double>(length);
      if (pct >= 0 && pct <= 100) {
        ProgressBar1.SetValue(static_cast<int>(pct + 0.5));
        char text[32];
        std::snprintf(text, sizeof text, "%05.2f", pct);
        lStatus.SetCaption(what + " ... " + text + "%");
      }
    }
  };
  convert.cancelled = [this] { return bCancel_; };
  const appbase::JobResult r = appbase::WaitForJob(convert);
  const bool stopped = r.end == appbase::JobEnd::Stopped;
  const int32_t t = r.code;
  if (stopped || bCancel_) return false;
  if (t != -1 || !plat::IsFile(target))
    throw std::runtime_error("The recording " + session_.MediaFile() + " could not be converted to the previous edition");
  return true;
}

void frmUpload::CreateSlides() {
  const std::string slides = plat::PathJoin(strQ7Folder_, "slides");
  const std::string staging = plat::PathJoin(strQ7Folder_, ".slidepos");
  modGlobal::RemoveFolder(slides);
  modGlobal::RemoveFolder(staging);
  const std::vector<CIndexItem>& items = session_.Project().IndexItem;
  // The pictures are named by their key frame's time, not by the row's
  // position: each row takes the first one at or after it.
  const bool complete = zqexport::CreateIndexPictures(
      strQ7Folder_, session_.MediaFile(), items, ".slidepos", iSlideWidth_, iSlideHeight_,
      [this](int32_t t) {
        if (t > 0) lStatus.SetCaption("Process media ..." + std::to_string(t / 1000) + "s");
      },
      kPicturesBoundMs);
  if (!complete) throw std::runtime_error("The slide pictures took too long");
  std::error_code ec;
  std::filesystem::create_directories(slides, ec);
  const std::string tool = plat::PathJoin(plat::ProgramFolder(), "thumb");
  for (size_t i = 0; i < items.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const std::string out = plat::PathJoin(slides, std::to_string(n) + ".jpg");
    lStatus.SetCaption("Creating slides ... " + std::to_string(n));
    ui::DoEvents();
    const auto pos = ParseNumber(items[i].pos);
    if (pos && *pos >= 0) {
      const std::string picture = upload::PictureAtOrAfter(staging, static_cast<int64_t>(*pos));
      // A row the recording has no picture for stays without one: the
      // package is then incomplete and not sent.
      if (!picture.empty()) upload::WriteSlidePicture(picture, out, iSlideWidth_, iSlideHeight_);
      continue;
    }
    if (pos && *pos == -1) {
      const auto args = upload::SlidePageArgs(tool, strQ7Folder_, items[i].Url, n, iSlideWidth_, iSlideHeight_);
      if (!args.empty()) basSendData::RunHiddenWaitBounded(args, kPageBoundMs);
    }
    // A page that could not be captured, or a row of no known kind.
    if (!plat::IsFile(out)) MakeBlankPicture(out, iSlideWidth_, iSlideHeight_);
  }
  modGlobal::RemoveFolder(staging);
  const std::string first = plat::PathJoin(slides, "1.jpg");
  if (plat::IsFile(first)) upload::WriteCover(first, plat::PathJoin(slides, "cover.jpg"), 160, 120);
}

void frmUpload::MakeBlankPicture(const std::string& path, int32_t width, int32_t height) {
  upload::WriteBlankPicture(path, width, height);
}

void frmUpload::WriteNorvProfile() {
  const CProjectFile& project = session_.Project();
  upload::NorvProfile p;
  p.title = Trim(txtTitle.text().toStdString());
  p.author = Trim(txtAuthor.text().toStdString());
  p.keywords = project.Keywords;
  p.abstract_ = project.Comments;
  // The server is told the media's name, never where it lies on this machine.
  p.project = plat::FileNameOf(session_.MediaFile());
  std::string error;
  if (!upload::WriteNorvProfile(strQ7Folder_, p, &error)) throw std::runtime_error(error);
}

bool frmUpload::PackFiles(const std::string& folder) {
  const std::string zip = plat::PathJoin(folder, "norv_file.zip");
  if (modGlobal::RecreateFolder(folder) != 0) {
    ui::MsgBox("Cannot make the folder " + folder, ui::vbOKOnly, "Packing upload file error!");
    return false;
  }
  lStatus.SetCaption(T("msgPack", "Packing files."));
  TmrAnimation.SetEnabled(true);
  // "." rather than "*": names starting with a dot are part of the copy.
  const auto code =
      basSendData::RunHiddenWaitBounded({OwnOrSystem("zip"), "-r", "-q", zip, "."}, kZipBoundMs, strQ7Folder_);
  TmrAnimation.SetEnabled(false);
  if (bCancel_) {
    modGlobal::RemoveFolder(folder);
    return false;
  }
  if (!code || *code != 0) {
    modGlobal::RemoveFile(zip);
    ui::MsgBox(code ? "The zip program failed (" + std::to_string(*code) + ")." : "The zip program did not end.",
               ui::vbOKOnly, "Packing upload file error!");
    return false;
  }
  return plat::IsFile(zip);
}

std::string frmUpload::MissingFromPackage(const std::string& zip) const {
  const auto inZip = upload::ZipFileNames(zip);
  if (!inZip) return "the package is no zip archive";
  const std::vector<std::string> copy = upload::FilesUnder(strQ7Folder_);
  for (const std::string& f : copy)
    if (!std::binary_search(inZip->begin(), inZip->end(), f)) return f;
  const bool slides = bWantSlides_;
  for (const std::string& f : upload::RequiredPackageFiles(session_.Project().IndexItem.size(), slides))
    if (!std::binary_search(inZip->begin(), inZip->end(), f)) return f;
  return "";
}
