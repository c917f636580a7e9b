#include "shared/q7/q7_package.h"

#include <filesystem>
#include <stdexcept>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/polled_job.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/base/ticks.h"
#include "plat/xml/xml_document.h"

namespace fs = std::filesystem;

namespace zqexport {

std::string ChooseQ7Folder(const std::string& mediaFile) {
  std::string folder = mediaFile + ".zqp";
  for (int n = 1; plat::IsFolder(folder) || plat::IsFile(folder); ++n)
    folder = mediaFile + ".zqp(" + std::to_string(n) + ")";
  return folder;
}

std::string Q7Version(const std::string& version) {
  const size_t dot = version.find('.');
  return dot == std::string::npos ? "7" : "7" + version.substr(dot);
}

void AdaptProjectForQ7(const std::string& folder) {
  const std::string file = plat::PathJoin(folder, "project.zqp");
  plat::XmlDocument doc;
  if (!doc.Load(file)) throw std::runtime_error("Cannot read " + file);
  pugi::xml_node root = doc.DocumentElement();
  const pugi::xml_attribute first = root.first_attribute();
  if (!first) throw std::runtime_error("The project file " + file + " has no version");
  const std::string version = Q7Version(first.value());
  (root.attribute("ver") ? root.attribute("ver") : root.append_attribute("ver")).set_value(version.c_str());

  const pugi::xml_node photo = modXml::SelectNodeByPath(doc, "project.configure.photo");
  const std::string name = photo ? photo.text().get() : "";
  // The photo's name comes from the project: only a plain name of the folder.
  const std::string target = name.empty() ? "" : plat::PathInFolder(folder, name);
  if (!target.empty() && !plat::IsFile(target))
    modGlobal::MoveFileTo(plat::PathJoin(folder, "photo.gif"), target, true);

  pugi::xml_node audio = modXml::SelectNodeByPath(doc, "project.configure.profile.audio");
  pugi::xml_node codec = audio ? audio.child("codec") : pugi::xml_node();
  if (!codec) throw std::runtime_error("The project file " + file + " names no sound codec");
  codec.text().set("OGG");
  if (!doc.Save(file)) throw std::runtime_error("Cannot write " + file);
}

std::string ThumbListText(const std::vector<CIndexItem>& items) {
  std::string text;
  for (const CIndexItem& it : items) {
    const auto v = ParseNumber(it.pos);
    if (!v || *v < 0 || *v != static_cast<int64_t>(*v)) continue;
    text += it.pos + "\r\n";
  }
  return text;
}

void CopyQ7Templates(const std::string& folder, CProjectFile& project) {
  const std::string program = plat::ProgramFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::copy_options options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  const std::string enc = plat::PathJoin(program, "encfiles_q7");
  if (!ec) fs::copy(enc, folder, options, ec);
  if (ec) throw std::runtime_error("Cannot copy " + enc + " to " + folder + ": " + ec.message());
  // The template's name comes from the project: it must name a folder of
  // template_q7, else the default one is taken.
  const std::string templates = plat::PathJoin(program, "template_q7");
  std::string source = plat::PathInFolder(templates, project.template_);
  if (source.empty() || !plat::IsFolder(source)) {
    project.template_ = "default";
    source = plat::PathJoin(templates, "default");
  }
  fs::copy(source, folder, options, ec);
  if (ec) throw std::runtime_error("Cannot copy " + source + " to " + folder + ": " + ec.message());
  for (const char* name : {"index.jpg", "pic.jpg"}) {
    const std::string f = plat::PathJoin(folder, name);
    if (plat::IsFile(f)) modGlobal::RemoveFile(f);
  }
}

void ExtractProject(const std::string& media, const std::string& folder) {
  const auto& core = bindings::CoreLib();
  std::error_code ec;
  fs::create_directories(plat::PathJoin(folder, "icons"), ec);
  if (!core.GetExtendDataFromProject ||
      core.GetExtendDataFromProject(media.c_str(), plat::PathJoin(folder, "project.zqp").c_str(),
                                    plat::PathJoin(folder, "icons/cursor.gif").c_str(),
                                    plat::PathJoin(folder, "photo.gif").c_str(),
                                    plat::PathJoin(folder, "inteIndex.txt").c_str()) != 0 ||
      !plat::IsFile(plat::PathJoin(folder, "project.zqp")))
    throw std::runtime_error("The project cannot be read from " + media);
}

bool CreateIndexPictures(const std::string& folder, const std::string& media, const std::vector<CIndexItem>& items,
                         const std::string& sub, int32_t width, int32_t height,
                         const std::function<void(int32_t)>& poll, uint64_t boundMs) {
  const auto& core = bindings::CoreLib();
  const std::string list = plat::PathJoin(folder, "thumbList.txt");
  if (plat::IsFile(list)) modGlobal::RemoveFile(list);
  if (!plat::WriteFileAtomic(list, ThumbListText(items))) throw std::runtime_error("Cannot write " + list);
  // The pictures land beside the file the job reads: a link to the
  // recording in the folder.
  const std::string source = plat::PathJoin(folder, ".thumbsource.qvm");
  std::error_code ec;
  fs::remove(source, ec);
  fs::create_symlink(fs::absolute(media), source, ec);
  if (ec) {
    modGlobal::RemoveFile(list);
    throw std::runtime_error("Cannot link the recording for its pictures: " + ec.message());
  }
  const bool started = core.ThumbCreate2 && core.ThumbTime &&
                       core.ThumbCreate2(source.c_str(), list.c_str(), sub.c_str(), width, height) != 0;
  bool overran = false;
  if (started) {
    const uint64_t end = plat::GetTickCount64() + boundMs;
    appbase::PolledJob job;
    job.position = core.ThumbTime;
    job.stop = [&] {
      if (core.ThumbStop) core.ThumbStop();
      overran = true;
    };
    job.intervalMs = 200;
    job.progress = poll;
    job.cancelled = [end] { return plat::GetTickCount64() > end; };
    appbase::WaitForJob(job);
  }
  fs::remove(source, ec);
  modGlobal::RemoveFile(list);
  if (!started) throw std::runtime_error("The index pictures cannot be made");
  return !overran;
}

}  // namespace zqexport
