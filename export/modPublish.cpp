#include "export/modPublish.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/project_file.h"
#include "appbase/project_helpers.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/text.h"
#include "plat/base/ticks.h"
#include "plat/proc/process.h"

namespace modPublish {
namespace fs = std::filesystem;

namespace {

constexpr char kMediaName[] = "media.zq";
// A zip that runs this long has hung.
constexpr uint64_t kZipLimitMs = 30 * 60 * 1000;

std::string ZipProgram() {
  const std::string own = plat::PathJoin(plat::ProgramFolder(), "zip");
  return plat::IsFile(own) ? own : "zip";
}

// A name beside target that nothing uses yet.
std::string PartName(const std::string& target) {
  for (unsigned n = static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(plat::GetTickCount64());; ++n) {
    const std::string p = target + ".part" + std::to_string(n % 1000000u);
    std::error_code ec;
    if (!fs::exists(p, ec) && !ec) return p;
  }
}

bool CopyTree(const std::string& from, const std::string& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (!ec) fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) error = "Cannot copy " + from + " to " + to + ": " + ec.message();
  return !ec;
}

// The project folder with its media beside the course page.  The working
// folder holds no media of its own; a media file already named so stays.
bool StageCourse(const appbase::ProjectSession& session, const std::string& course, std::string& error) {
  if (!CopyTree(session.Folder(), course, error)) return false;
  if (!CompletePage(course, error)) return false;
  const std::string media = session.MediaFile();
  if (media.empty()) return true;
  if (!plat::IsFile(media)) {
    error = "The media file is missing: " + media;
    return false;
  }
  if (!modGlobal::CopyFileTo(media, plat::PathJoin(course, kMediaName))) {
    error = "Cannot copy " + media + " into the package";
    return false;
  }
  return true;
}

std::string NewStaging(const char* name, std::string& error) {
  std::string folder = name;
  if (!modGlobal::MakeTempFolder(folder)) {
    error = "Cannot create a temporary folder";
    return {};
  }
  return folder;
}

std::string zipStaging;

}  // namespace

std::string XmlEscape(std::string_view text) { return plat::XmlEscape(text); }

ScormIds DrawScormIds(std::mt19937& rng) {
  std::uniform_int_distribution<int> n(1, 10000);
  ScormIds ids;
  ids.item = "p" + std::to_string(n(rng)) + "_" + std::to_string(n(rng));
  ids.resource = "p" + std::to_string(n(rng)) + "_" + std::to_string(n(rng)) + "_" + std::to_string(n(rng));
  return ids;
}

std::string ScormManifest(std::string_view title, const ScormIds& ids, const std::vector<std::string>& files) {
  std::vector<std::string> lines = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<manifest identifier=\"" + XmlEscape(ManifestIdentifier) + "\" version=\"1.1\"",
      "xmlns=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2\"",
      "xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_rootv1p2\"",
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
      "xsi:schemaLocation=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd",
      "http://www.imsglobal.org/xsd/imsmd_rootv1p2p1 imsmd_rootv1p2p1.xsd",
      "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd\">",
      "<metadata>",
      "<schema>ADL SCORM</schema>",
      "<schemaversion>1.2</schemaversion>",
      "</metadata>",
      "<organizations default=\"I_Course1\">",
      "<organization identifier=\"I_Course1\" structure=\"hierarchical\">",
      "<title>Quorvel</title>",
      "<item identifier=\"" + ids.item + "\" identifierref=\"" + ids.resource + "\" isvisible=\"true\">",
      "<title>" + XmlEscape(title) + "</title>",
      "</item>",
      "</organization>",
      "</organizations>",
      "<resources>",
      "<resource identifier=\"" + ids.resource +
          "\" type=\"webcontent\" adlcp:scormtype=\"sco\" href=\"scormWrapper.html\">",
  };
  for (const std::string& f : files) lines.push_back("<file href=\"" + XmlEscape(HrefOf(f)) + "\"/>");
  for (const char* closing : {"</resource>", "</resources>", "</manifest>"}) lines.emplace_back(closing);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string HrefOf(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", ch)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> PackageFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string rel = fs::relative(it->path(), folder, ec).generic_string();
    if (!ec && rel != "imsmanifest.xml") files.push_back(rel);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool ZipFolderTo(const std::string& folder, const std::string& target, std::string& error, const Pump& pump) {
  const std::string part = PartName(target);
  plat::Process zip;
  plat::StartOptions opts;
  opts.hidden = true;
  opts.workDir = folder;
  // "." rather than "*": hidden files are packed too, and no shell expands
  // anything.
  if (!zip.Start({ZipProgram(), "-r", "-q", part, "."}, opts)) {
    error = "The zip program cannot be started: " + zip.Error();
    return false;
  }
  const uint64_t end = plat::GetTickCount64() + kZipLimitMs;
  while (!zip.Wait(250)) {
    if (pump) pump();
    if (plat::GetTickCount64() > end) {
      zip.Terminate();
      zip.Wait(5000);
      break;
    }
  }
  const uint32_t code = zip.ExitCode();
  std::error_code ec;
  if (code != 0 || !fs::is_regular_file(part, ec)) {
    fs::remove(part, ec);
    error = "The zip program failed (exit code " + std::to_string(code) + ")";
    return false;
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    error = "Cannot move the archive into place: " + ec.message();
    return false;
  }
  return true;
}

bool CompletePage(const std::string& folder, std::string& error) {
  const fs::path to = folder, program = plat::ProgramFolder();
  std::error_code ec;
  for (const char* part : {"template/default", "encfiles"}) {
    const fs::path from = program / part;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const fs::path target = to / fs::relative(it->path(), from, ec);
      if (ec) break;
      if (it->is_directory(ec))
        fs::create_directories(target, ec);
      else if (!fs::exists(target, ec))
        fs::copy_file(it->path(), target, ec);
      if (ec) break;
    }
    if (ec) {
      error = "Cannot copy the page from " + from.string() + ": " + ec.message();
      return false;
    }
  }
  // The page reads the project as project.xml.
  if (!fs::exists(to / "project.xml", ec) && fs::exists(to / "project.zqp", ec))
    fs::copy_file(to / "project.zqp", to / "project.xml", ec);
  if (ec) {
    error = "Cannot write project.xml: " + ec.message();
    return false;
  }
  return true;
}

std::string PackageBase(const appbase::ProjectSession& session) {
  const std::string& folder = session.Folder();
  const std::string& media = session.MediaFile();
  // A recording inside the project folder: the folder is the user's own.
  if (media.size() > folder.size() && media.compare(0, folder.size(), folder) == 0 && media[folder.size()] == '/')
    return folder;
  // Else the folder is the working copy of a project file, gone when the
  // project closes: the package goes beside the file, as the other exports'.
  return media;
}

Outcome PublishScorm(const appbase::ProjectSession& session, const Pump& pump) {
  Outcome r;
  r.archive = PackageBase(session) + ".scorm.zip";
  r.errorTitle = "Save to Scorm Format Error!";
  std::mt19937 rng(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  RemoveStaging();
  ScormTempFolder = NewStaging("_zq2scorm_", r.error);
  if (ScormTempFolder.empty()) return r;
  if (!CopyTree(plat::PathJoin(plat::ProgramFolder(), "scorm"), ScormTempFolder, r.error)) return r;
  if (!StageCourse(session, plat::PathJoin(ScormTempFolder, "course"), r.error)) return r;
  // UTF-8 with its byte-order mark, as a text stream of that charset writes it.
  // Every file of the package is named under the one resource: LMSs that
  // check the manifest refuse a package with files it does not list.
  const std::string manifest = "\xEF\xBB\xBF" + ScormManifest(session.Project().title, DrawScormIds(rng),
                                                              PackageFiles(ScormTempFolder));
  if (!plat::WriteFileAtomic(plat::PathJoin(ScormTempFolder, "imsmanifest.xml"), manifest)) {
    r.error = "Cannot write imsmanifest.xml";
    return r;
  }
  if (!ZipFolderTo(ScormTempFolder, r.archive, r.error, pump)) r.errorTitle = "Zip Files";
  return r;
}

Outcome PublishZip(const appbase::ProjectSession& session, const Pump& pump) {
  Outcome r;
  r.archive = PackageBase(session) + ".zip";
  r.errorTitle = "Save to Zip Format Error!";
  RemoveStaging();
  zipStaging = NewStaging("_zq2zip_", r.error);
  if (zipStaging.empty()) return r;
  if (!StageCourse(session, zipStaging, r.error)) return r;
  if (!ZipFolderTo(zipStaging, r.archive, r.error, pump)) r.errorTitle = "Zip Files";
  return r;
}

void RemoveStaging() {
  for (std::string* f : {&ScormTempFolder, &zipStaging}) {
    if (!f->empty()) modGlobal::RemoveFolder(*f);
    f->clear();
  }
}

}  // namespace modPublish
