#include "fmtcvt/CZqpCvt.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "appbase/common_text.h"
#include "appbase/debug_log.h"
#include "appbase/globals.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace {

// A project file is a few kilobytes; anything far larger is no project.
constexpr int64_t kMaxProjectFile = 16 << 20;
// A written project file of this size or less lost its content.
constexpr std::uintmax_t kSmallestProjectFile = 499;

void Step(std::string step) { modDebug::DebugStep = std::move(step); }

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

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

void SetText(const plat::XmlDocument& doc, const std::string& path, std::string_view text) {
  if (!plat::SetNodeText(Need(doc, path), text)) throw std::runtime_error("Cannot write " + path);
}

// One tag per line, as the suite writes its project files.
std::string OneTagPerLine(const std::string& xml) {
  std::string out;
  out.reserve(xml.size() + xml.size() / 8);
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml[i] == '>' && i + 1 < xml.size() && xml[i + 1] == '<') out += "\r\n";
  }
  return out;
}

void SaveMessage(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly); }

}  // namespace

bool CZqpCvt::Load(std::string_view fileView, int edition) {
  const char* procName = edition == 5 ? "CZqpCvt.Load_B5" : edition == 6 ? "CZqpCvt.Load_B6" : "CZqpCvt.Load_Q7";
  CheckIndexPos = true;
  const std::string file(fileView);
  if (!plat::IsFile(file)) return false;
  try {
    m_fileName = file;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > static_cast<std::uintmax_t>(kMaxProjectFile) || ec ||
        !m_xmlDoc.Load(file))
      throw std::runtime_error("The project file cannot be read");

    Step("set default value");
    title = "Quorvel Title";
    AudioSampleRate = "32000";
    AudioBitrate = "32";
    VideoBitRate = "96";
    videoSize.clear();
    VideoPreview = "0";
    template_ = "default";
    PhotoSize = "160x120";
    PhotoFile = "photo.gif";
    SoundVolume = "3";
    SoundFile.clear();
    ShowCursor = "1";
    IndexItem.clear();
    IndexType = "OL";

    const pugi::xml_attribute first = m_xmlDoc.DocumentElement().first_attribute();
    if (!first) throw std::runtime_error("The project file has no version");
    version = first.value();
    if (edition == 5 && (version.empty() || version[0] != '5')) {
      ui::MsgBox("Version unmatched!\r\nThis project's version is \"" + version + "\"", ui::vbOKOnly);
      return false;
    }
    const std::string p = edition == 5 ? "" : "project.";

    Step("abstract");
    title = TextAt(m_xmlDoc, p + "abstract.title");
    Author = TextAt(m_xmlDoc, p + "abstract.author");
    Manager = TextAt(m_xmlDoc, p + "abstract.manager");
    Company = TextAt(m_xmlDoc, p + "abstract.company");
    Category = TextAt(m_xmlDoc, p + "abstract.category");
    Keywords = TextAt(m_xmlDoc, p + "abstract.keywords");
    Comments = TextAt(m_xmlDoc, p + "abstract.comments");

    Step("configure");
    template_ = TextAt(m_xmlDoc, p + "configure.template");
    PhotoFile = TextAt(m_xmlDoc, p + "configure.photo");
    PhotoSize = FirstAttr(m_xmlDoc, p + "configure.photo").value();
    SoundFile = TextAt(m_xmlDoc, p + "configure.sound");
    SoundVolume = FirstAttr(m_xmlDoc, p + "configure.sound").value();
    pugi::xml_node configure = Need(m_xmlDoc, p + "configure");
    if (const pugi::xml_node cursor = configure.child("showcursor"))
      ShowCursor = plat::NodeText(cursor);
    else
      configure.append_child("showcursor");

    Step("Configure.profile.audio");
    AudioSampleRate = Trim(TextAt(m_xmlDoc, p + "configure.profile.audio.samplerate"));
    if (edition == 7) AudioBitrate = Trim(TextAt(m_xmlDoc, p + "configure.profile.audio.bitrate"));

    Step("Configure.profile.video");
    VideoBitRate = Trim(TextAt(m_xmlDoc, p + "configure.profile.video.bitrate"));
    videoSize = Trim(TextAt(m_xmlDoc, p + "configure.profile.video.size"));
    VideoPreview = TextAt(m_xmlDoc, p + "configure.profile.video.preview");

    // The camera settings the current format accepts.
    if (VideoBitRate != "96" && VideoBitRate != "192" && VideoBitRate != "320")
      VideoBitRate = videoSize == "320x240" ? "320" : videoSize == "240x180" ? "192" : "96";
    if (!videoSize.empty() && videoSize != "160x120" && videoSize != "240x180" && videoSize != "320x240") {
      videoSize = "160x120";
      VideoBitRate = "96";
    }

    if (edition != 5) {
      Step("Configure.profile.screen");
      MaxScreenSize = Trim(TextAt(m_xmlDoc, p + "configure.profile.screen.size"));
    }

    Step("index");
    const pugi::xml_node index = Need(m_xmlDoc, p + "index");
    if (const pugi::xml_attribute type = index.attribute("type")) IndexType = type.value();

    Step("index.duration");
    const pugi::xml_attribute duration = index.attribute("duration");
    if (!duration) throw std::runtime_error("The index has no duration");
    m_duration = duration.value();

    IndexItem.clear();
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
        if (previous && *v < *previous) throw std::runtime_error("The position " + pos + " lies before the one above it");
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
      AddIndex(plat::NodeText(t), pos, plat::NodeText(date), url, "", "", false, 0);
    }
    return true;
  } catch (const std::exception& e) {
    modDebug::ShowDebugMsg(e.what(), procName);
    return false;
  }
}

bool CZqpCvt::Save(std::string_view fileName) { return Write(fileName, true); }

bool CZqpCvt::SaveToXml(std::string_view fileName) { return Write(fileName, false); }

bool CZqpCvt::Write(std::string_view fileNameView, bool fromTemplate) {
  std::string tmp;
  try {
    if (fromTemplate) {
      const std::string templ = plat::PathJoin(plat::ProgramFolder(), "default.zqp");
      if (!m_xmlDoc.Load(templ)) throw std::runtime_error("Cannot read " + templ);
    }
    const std::string fileName = fileNameView.empty() ? m_fileName : std::string(fileNameView);
    if (fileName.empty() || !m_xmlDoc.DocumentElement()) throw std::runtime_error("No project document");
    pugi::xml_attribute first = m_xmlDoc.DocumentElement().first_attribute();
    if (!first) throw std::runtime_error("The project document has no version");
    first.set_value(version.c_str());

    Step("abstract");
    SetText(m_xmlDoc, "project.abstract.title", modGlobal::StripTabs(title));
    SetText(m_xmlDoc, "project.abstract.author", modGlobal::StripTabs(Author));
    SetText(m_xmlDoc, "project.abstract.manager", modGlobal::StripTabs(Manager));
    SetText(m_xmlDoc, "project.abstract.company", modGlobal::StripTabs(Company));
    SetText(m_xmlDoc, "project.abstract.category", modGlobal::StripTabs(Category));
    SetText(m_xmlDoc, "project.abstract.keywords", modGlobal::StripTabs(Keywords));
    SetText(m_xmlDoc, "project.abstract.comments", modGlobal::StripTabs(Comments));

    Step("configure");
    SetText(m_xmlDoc, "project.configure.template", template_);
    SetText(m_xmlDoc, "project.configure.photo", PhotoFile);
    FirstAttr(m_xmlDoc, "project.configure.photo").set_value(PhotoSize.c_str());
    SetText(m_xmlDoc, "project.configure.sound", SoundFile);
    FirstAttr(m_xmlDoc, "project.configure.sound").set_value(SoundVolume.c_str());
    SetText(m_xmlDoc, "project.configure.showcursor", ShowCursor);

    Step("configure.profile.audio");
    SetText(m_xmlDoc, "project.configure.profile.audio.samplerate", AudioSampleRate);
    if (fromTemplate) SetText(m_xmlDoc, "project.configure.profile.audio.bitrate", AudioBitrate);

    Step("configure.profile.video");
    SetText(m_xmlDoc, "project.configure.profile.video.bitrate", VideoBitRate);
    SetText(m_xmlDoc, "project.configure.profile.video.size", videoSize);
    SetText(m_xmlDoc, "project.configure.profile.video.preview", VideoPreview);

    if (fromTemplate) {
      Step("configure.profile.screen");
      SetText(m_xmlDoc, "project.configure.profile.screen.size", MaxScreenSize);
    }

    Step("RemoveIndexNode");
    const pugi::xml_node oldIndex = Need(m_xmlDoc, "project.index");
    pugi::xml_node project = oldIndex.parent();
    pugi::xml_node index = project.insert_child_before("index", oldIndex);
    project.remove_child(oldIndex);
    index.append_attribute("duration").set_value(m_duration.c_str());
    index.append_attribute("type").set_value(IndexType.c_str());

    // Without a readable duration no entry is known to lie beyond it.
    const std::optional<int64_t> d = CTime::GetSecond(m_duration);
    std::vector<int> setAside;
    for (size_t i = 0; i < IndexItem.size(); ++i) {
      const CIndexItem& it = IndexItem[i];
      Step("index.item(" + std::to_string(i + 1) + ")");
      const std::optional<double> pos = ParseNumber(it.pos);
      if (CheckIndexPos && d && pos && *pos >= static_cast<double>(*d)) {
        setAside.push_back(static_cast<int>(i + 1));
        continue;
      }
      pugi::xml_node item = index.append_child("item");
      auto child = [&item](const char* name, const std::string& value) {
        pugi::xml_node c = item.append_child(name);
        if (!value.empty()) c.text().set(value.c_str());
      };
      child("title", modGlobal::StripTabs(it.title));
      child("recdate", it.RecDate);
      child("pos", it.pos);
      if (!it.Url.empty()) child("url", it.Url);
      if (!it.size.empty()) child("size", it.size);
    }
    for (auto r = setAside.rbegin(); r != setAside.rend(); ++r) RemoveIndex(*r);

    Step("prepare xmlBuf");
    std::string text = OneTagPerLine(m_xmlDoc.Xml());
    if (!fromTemplate) {
      modGlobal::ReplaceAll(text, "<project>", "");
      modGlobal::ReplaceAll(text, "</project>", "");
    }
    Step("LoadXML xmlBuf");
    plat::XmlDocument flat;
    plat::XmlDocument& target = fromTemplate ? m_xmlDoc : flat;
    if (!target.LoadXml(text, true)) throw std::runtime_error("The project text does not parse");

    Step("Save FileName");
    tmp = fileName + ".tmp";
    if (!target.Save(tmp)) throw std::runtime_error("Cannot write " + tmp);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(tmp, ec);
    // The new file only replaces the old one whole; a failure leaves neither
    // a temporary file nor a half-written target.
    if (ec || size <= kSmallestProjectFile) {
      std::filesystem::remove(tmp, ec);
      SaveMessage("Save 'project.zqp' error!");
      return false;
    }
    plat::KeepModeOf(fileName, tmp);
    std::filesystem::rename(tmp, fileName, ec);
    if (ec || !plat::IsFile(fileName)) {
      std::filesystem::remove(tmp, ec);
      SaveMessage("Save 'project.zqp' error!");
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    if (!tmp.empty()) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
    }
    modDebug::ShowDebugMsg(e.what(), "zqp.Save");
    return false;
  }
}

int CZqpCvt::AddIndex(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                      std::string_view strUrl, std::string_view strLen, std::string_view strEnd, bool bSelected,
                      int iBefore) {
  InsertIndexItem(IndexItem, MakeIndexItem(strTitle, strPos, strDate, strUrl, strLen, strEnd, bSelected), iBefore);
  return static_cast<int>(IndexItem.size());
}

int CZqpCvt::RemoveIndex(int row) {
  RemoveIndexItem(IndexItem, row);
  return 0;
}

void CZqpCvt::SetTitle(int row, std::string_view strTitle) { SetIndexTitle(IndexItem, row, strTitle); }

void CZqpCvt::SetLastItem(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                          std::string_view strUrl) {
  SetLastIndexItem(IndexItem, strTitle, strPos, strDate, strUrl);
}

int64_t CZqpCvt::duration() const { return ProjectDurationMs(m_duration); }

void CZqpCvt::set_duration(int64_t ms) { m_duration = ProjectDurationText(ms); }
