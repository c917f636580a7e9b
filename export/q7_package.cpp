#include "export/q7_package.h"

#include <stdexcept>

#include "appbase/file_ops.h"
#include "appbase/xml_utils.h"
#include "plat/base/paths.h"
#include "plat/xml/xml_document.h"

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

}  // namespace zqexport
