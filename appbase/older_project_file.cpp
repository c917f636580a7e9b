#include "appbase/older_project_file.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "appbase/debug_log.h"
#include "appbase/globals.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace appbase {
namespace {

// A project file is a few kilobytes; anything far larger is no project.
constexpr std::uintmax_t kMaxProjectFile = 16 << 20;

void Step(std::string step) { modDebug::DebugStep = std::move(step); }

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The older editions require every element they name: a missing one fails
// the load (or the write) at its step.
pugi::xml_node Need(const plat::XmlDocument& doc, const std::string& path) {
  const pugi::xml_node n = modXml::SelectNodeByPath(doc, path);
  if (!n) throw std::runtime_error("The element " + path + " is missing");
  return n;
}

std::string TextAt(const plat::XmlDocument& doc, const std::string& path) { return plat::NodeText(Need(doc, path)); }

pugi::xml_attribute FirstAttr(const plat::XmlDocument& doc, const std::string& path) {
  const pugi::xml_attribute a = Need(doc, path).first_attribute();
  if (!a) throw std::runtime_error("The element " + path + " has no attribute");
  return a;
}

std::optional<int64_t> WholeNumber(std::string_view text) {
  const std::string t = Trim(text);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

bool OlderProjectFile::Load(std::string_view fileView, int edition) {
  const char* procName = edition == 5 ? "CZqpCvt.Load_B5" : edition == 6 ? "CZqpCvt.Load_B6" : "CZqpCvt.Load_Q7";
  CProjectFile& p = project_;
  p.CheckIndexPos = true;
  const std::string file(fileView);
  if (!plat::IsFile(file)) return false;
  try {
    p.m_fileName = file;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > kMaxProjectFile || ec || !p.m_xmlDoc.Load(file))
      throw std::runtime_error("The project file cannot be read");
    const plat::XmlDocument& doc = p.m_xmlDoc;

    Step("set default value");
    p.title = "Quorvel Title";
    AudioSampleRate = "32000";
    p.AudioBitRate = "32";
    p.VideoBitRate = "96";
    p.videoSize.clear();
    p.VideoPreview = "0";
    p.template_ = "default";
    p.PhotoSize = "160x120";
    p.PhotoFile = "photo.gif";
    p.SoundVolume = "3";
    p.SoundFile.clear();
    p.ShowCursor = "1";
    p.IndexItem.clear();
    p.IndexType = "OL";

    const pugi::xml_attribute first = doc.DocumentElement().first_attribute();
    if (!first) throw std::runtime_error("The project file has no version");
    p.version = first.value();
    if (edition == 5 && (p.version.empty() || p.version[0] != '5')) {
      ui::MsgBox("Version unmatched!\r\nThis project's version is \"" + p.version + "\"", ui::vbOKOnly);
      return false;
    }
    // Edition 5 keeps its tree directly under the root.
    const std::string at = edition == 5 ? "" : "project.";

    Step("abstract");
    p.title = TextAt(doc, at + "abstract.title");
    p.Author = TextAt(doc, at + "abstract.author");
    p.Manager = TextAt(doc, at + "abstract.manager");
    p.company = TextAt(doc, at + "abstract.company");
    p.Category = TextAt(doc, at + "abstract.category");
    p.Keywords = TextAt(doc, at + "abstract.keywords");
    p.Comments = TextAt(doc, at + "abstract.comments");

    Step("configure");
    p.template_ = TextAt(doc, at + "configure.template");
    p.PhotoFile = TextAt(doc, at + "configure.photo");
    p.PhotoSize = FirstAttr(doc, at + "configure.photo").value();
    p.SoundFile = TextAt(doc, at + "configure.sound");
    p.SoundVolume = FirstAttr(doc, at + "configure.sound").value();
    pugi::xml_node configure = Need(doc, at + "configure");
    if (const pugi::xml_node cursor = configure.child("showcursor"))
      p.ShowCursor = plat::NodeText(cursor);
    else
      configure.append_child("showcursor");

    Step("Configure.profile.audio");
    AudioSampleRate = Trim(TextAt(doc, at + "configure.profile.audio.samplerate"));
    if (edition == 7) p.AudioBitRate = Trim(TextAt(doc, at + "configure.profile.audio.bitrate"));

    Step("Configure.profile.video");
    p.VideoBitRate = Trim(TextAt(doc, at + "configure.profile.video.bitrate"));
    p.videoSize = Trim(TextAt(doc, at + "configure.profile.video.size"));
    p.VideoPreview = TextAt(doc, at + "configure.profile.video.preview");

    // The camera settings the current format accepts.
    if (p.VideoBitRate != "96" && p.VideoBitRate != "192" && p.VideoBitRate != "320")
      p.VideoBitRate = p.videoSize == "320x240" ? "320" : p.videoSize == "240x180" ? "192" : "96";
    if (!p.videoSize.empty() && p.videoSize != "160x120" && p.videoSize != "240x180" && p.videoSize != "320x240") {
      p.videoSize = "160x120";
      p.VideoBitRate = "96";
    }

    if (edition != 5) {
      Step("Configure.profile.screen");
      p.MaxScreenSize = Trim(TextAt(doc, at + "configure.profile.screen.size"));
    }

    Step("index");
    const pugi::xml_node index = Need(doc, at + "index");
    if (const pugi::xml_attribute type = index.attribute("type")) p.IndexType = type.value();

    Step("index.duration");
    const pugi::xml_attribute duration = index.attribute("duration");
    if (!duration) throw std::runtime_error("The index has no duration");
    p.m_duration = duration.value();

    int i = 0;
    std::optional<int64_t> previous;
    for (pugi::xml_node item : index.children()) {
      if (item.type() != pugi::node_element) continue;
      const std::string n = "index.item(" + std::to_string(++i) + ")";
      Step(n + ".title");
      const pugi::xml_node t = item.child("title");
      if (!t) throw std::runtime_error("The element title is missing");
      Step(n + ".pos");
      const pugi::xml_node posNode = item.child("pos");
      if (!posNode) throw std::runtime_error("The element pos is missing");
      const std::string pos = plat::NodeText(posNode);
      const std::optional<int64_t> v = WholeNumber(pos);
      if (!v) throw std::runtime_error("The position \"" + pos + "\" is no whole number");
      if (*v >= 0) {
        if (previous && *v < *previous)
          throw std::runtime_error("The position " + pos + " lies before the one above it");
        previous = *v;
      }
      Step(n + ".recdate");
      const pugi::xml_node date = item.child("recdate");
      if (!date) throw std::runtime_error("The element recdate is missing");
      Step(n + ".url");
      std::string url;
      if (pos == "-1") {
        const pugi::xml_node u = item.child("url");
        if (!u) throw std::runtime_error("The element url is missing");
        url = plat::NodeText(u);
      }
      // The position text stays as the older file has it.
      p.AddIndex(plat::NodeText(t), pos, plat::NodeText(date), url, "", "", false, 0);
    }
    return true;
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), procName);
    return false;
  }
}

bool OlderProjectFile::Save(std::string_view fileName) { return Write(fileName, true); }

bool OlderProjectFile::SaveToXml(std::string_view fileName) { return Write(fileName, false); }

bool OlderProjectFile::Write(std::string_view fileNameView, bool fromTemplate) {
  CProjectFile& p = project_;
  try {
    if (fromTemplate) {
      const std::string templ = plat::PathJoin(plat::ProgramFolder(), "default.zqp");
      if (!p.m_xmlDoc.Load(templ)) throw std::runtime_error("Cannot read " + templ);
    }
    const std::string fileName = fileNameView.empty() ? p.m_fileName : std::string(fileNameView);
    if (fileName.empty() || !p.m_xmlDoc.DocumentElement()) throw std::runtime_error("No project document");
    pugi::xml_attribute first = p.m_xmlDoc.DocumentElement().first_attribute();
    if (!first) throw std::runtime_error("The project document has no version");
    first.set_value(p.version.c_str());

    Step("configure.profile.audio");
    if (!plat::SetNodeText(Need(p.m_xmlDoc, "project.configure.profile.audio.samplerate"), AudioSampleRate))
      throw std::runtime_error("Cannot write the sample rate");

    // The model keeps every entry while the duration is zero or less (a
    // project without media yet); an older project's entries are measured
    // against its duration whatever it is.
    const std::optional<int64_t> d = CTime::GetSecond(p.m_duration);
    if (p.CheckIndexPos && d && *d <= 0) {
      std::erase_if(p.IndexItem, [&d](const CIndexItem& item) {
        const std::optional<double> pos = ParseNumber(item.pos);
        return pos && *pos >= static_cast<double>(*d);
      });
    }

    // The current edition's own values (the real cursor, the screen name and
    // the upload target) keep the template's; the loaded document keeps its
    // audio bit rate and screen size.
    if (!p.WriteDocument({.realCursor = false,
                          .audioBitrate = fromTemplate,
                          .screenSize = fromTemplate,
                          .screenNameAndServer = false}))
      throw std::runtime_error("No project document");
    // As the converter has always written it: the root on the declaration's
    // line.
    return p.WriteFormatted(fileName, !fromTemplate, false);
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), "zqp.Save");
    return false;
  }
}

}  // namespace appbase
