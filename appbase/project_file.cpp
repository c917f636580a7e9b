#include "appbase/project_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "appbase/common_text.h"
#include "appbase/debug_log.h"
#include "appbase/encoded_settings.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace {

// Far beyond any project description; a larger file is not read into memory.
constexpr off_t kMaxProjectFile = 64 << 20;

off_t FileSize(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_size : 0;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::optional<std::string> TextAt(const plat::XmlDocument& doc, std::string_view path) {
  pugi::xml_node n = modXml::SelectNodeByPath(doc, path);
  if (!n) return std::nullopt;
  return plat::NodeText(n);
}

std::optional<std::string> FirstAttrAt(const plat::XmlDocument& doc, std::string_view path) {
  pugi::xml_node n = modXml::SelectNodeByPath(doc, path);
  if (!n || !n.first_attribute()) return std::nullopt;
  return std::string(n.first_attribute().value());
}

// The element at a dotted path below parent, made (appended at the end of
// each parent) where a part is missing.
pugi::xml_node Ensure(pugi::xml_node parent, std::string_view path) {
  size_t start = 0;
  while (parent) {
    size_t dot = path.find('.', start);
    std::string name(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    pugi::xml_node child = parent.child(name.c_str());
    if (!child) child = parent.append_child(name.c_str());
    parent = child;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parent;
}

void SetFirstAttr(pugi::xml_node n, const char* nameWhenNone, const std::string& value) {
  pugi::xml_attribute a = n.first_attribute();
  if (!a) a = n.append_attribute(nameWhenNone);
  a.set_value(value.c_str());
}

// CR LF after every ">" that a "<" follows, so that each tag after another
// starts a line.
std::string OneTagPerLine(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '<') out += "\r\n";
  }
  return out;
}

void Message(const std::string& text) { ui::MsgBox(text, ui::vbOKOnly, modLanguage::kProductName); }

// The skip prompt of Load: OK goes on (and marks the project for saving),
// Cancel ends the load.
class StepPrompt {
 public:
  bool Skip() {
    std::string text = modLanguage::GetLangText("frmCommon", "msgZqpError", "") + " " + modDebug::DebugStep + "\n" +
                       modLanguage::GetLangText("frmCommon", "msgZqpErrorSkip", "");
    if (ui::MsgBox(text, ui::vbOKCancel, "Load project.zqp") != ui::vbOK) return false;
    dirty = true;
    return true;
  }
  bool dirty = false;
};

void Step(std::string_view name) { modDebug::DebugStep = std::string(name); }

}  // namespace

int64_t CProjectFile::duration() const { return ProjectDurationMs(m_duration); }

bool CProjectFile::HasDuration() const { return CTime::GetSecond(m_duration).has_value(); }

void CProjectFile::set_duration(int64_t ms) { m_duration = ProjectDurationText(ms); }

bool CProjectFile::Load(std::string_view fileView) {
  CheckIndexPos = true;
  const std::string file = plat::NormalizeSeparators(fileView);
  if (!plat::IsFile(file)) return false;
  m_fileName = file;
  // A file that does not parse (or is far too large) leaves an empty document.
  if (FileSize(file) > kMaxProjectFile || !m_xmlDoc.Load(file)) m_xmlDoc.Doc().reset();
  StepPrompt prompt;

  // Each read either gives its value or asks whether to go on without it.
  auto read = [&](std::string_view path, std::string& field, bool trim) {
    std::optional<std::string> v = TextAt(m_xmlDoc, path);
    if (!v) return prompt.Skip();
    field = trim ? Trim(*v) : *v;
    return true;
  };
  auto readAttr = [&](std::string_view path, std::string& field) {
    std::optional<std::string> v = FirstAttrAt(m_xmlDoc, path);
    if (!v) return prompt.Skip();
    field = *v;
    return true;
  };

  Step("set default value");
  title = std::string(modLanguage::kProductName) + " Title";
  template_ = "default";
  PhotoFile = "photo.gif";
  PhotoSize = "160x120";
  SoundFile.clear();
  SoundVolume = "3";
  AudioBitRate = "32";
  VideoBitRate = "96";
  videoSize.clear();
  VideoPreview = "0";
  ShowCursor = "1";
  RealCursor = "0";

  pugi::xml_node root = m_xmlDoc.DocumentElement();
  if (root && root.first_attribute()) {
    version = root.first_attribute().value();
  } else {
    version.clear();
    if (!prompt.Skip()) return false;
  }
  // A version that does not start with a digit is a failure of this step
  // whatever the answer; only format 8 is read here.
  if (version.empty() || version[0] < '0' || version[0] > '9') {
    prompt.Skip();
    return false;
  }
  if (version[0] != '8') return false;

  Step("abstract");
  for (auto [name, field] : {std::pair{"title", &title}, {"author", &Author}, {"manager", &Manager},
                             {"company", &company}, {"category", &Category}, {"keywords", &Keywords},
                             {"comments", &Comments}})
    if (!read(std::string("project.abstract.") + name, *field, false)) return false;

  Step("configure");
  if (!read("project.configure.template", template_, false)) return false;
  if (!read("project.configure.photo", PhotoFile, false)) return false;
  if (!readAttr("project.configure.photo", PhotoSize)) return false;
  if (!read("project.configure.sound", SoundFile, false)) return false;
  if (!readAttr("project.configure.sound", SoundVolume)) return false;
  if (pugi::xml_node configure = modXml::SelectNodeByPath(m_xmlDoc, "project.configure")) {
    if (pugi::xml_node show = configure.child("showcursor")) {
      ShowCursor = plat::NodeText(show);
    } else {
      // Older projects lack the player's cursor script as well.
      configure.append_child("showcursor");
      if (!modGlobal::ProjectFolder.empty())
        modGlobal::CopyFileTo(plat::PathJoin(plat::PathJoin(plat::ProgramFolder(), "encfiles"), "zqc.js"),
                              plat::PathJoin(modGlobal::ProjectFolder, "zqc.js"));
    }
  } else if (!prompt.Skip()) {
    return false;
  }
  if (!read("project.configure.realcursor", RealCursor, false)) return false;

  Step("Configure.profile.audio");
  if (!read("project.configure.profile.audio.bitrate", AudioBitRate, true)) return false;
  Step("Configure.profile.video");
  if (!read("project.configure.profile.video.bitrate", VideoBitRate, true)) return false;
  if (!read("project.configure.profile.video.size", videoSize, true)) return false;
  if (!read("project.configure.profile.video.preview", VideoPreview, true)) return false;

  if (VideoBitRate != "96" && VideoBitRate != "192" && VideoBitRate != "320") {
    VideoBitRate = videoSize == "320x240" ? "320" : videoSize == "240x180" ? "192" : "96";
    prompt.dirty = true;
  }
  if (!videoSize.empty() && videoSize != "160x120" && videoSize != "240x180" && videoSize != "320x240") {
    videoSize = "160x120";
    VideoBitRate = "96";
    prompt.dirty = true;
  }

  Step("Configure.profile.screen");
  if (!read("project.configure.profile.screen.size", MaxScreenSize, true)) return false;
  if (pugi::xml_node name = modXml::SelectNodeByPath(m_xmlDoc, "project.configure.profile.screen.name")) {
    std::optional<std::string> plain = modEncoder::DecodeText(plat::NodeText(name));
    if (plain) {
      ScreenName = *plain;
    } else {
      ScreenName.clear();
      if (!prompt.Skip()) return false;
    }
  } else {
    ScreenName.clear();
    if (pugi::xml_node screen = modXml::SelectNodeByPath(m_xmlDoc, "project.configure.profile.screen"))
      screen.append_child("name");
  }

  // The last upload target is optional: without it there is none.
  {
    std::optional<std::string> url = TextAt(m_xmlDoc, "project.norvinfo.server.url");
    std::optional<std::string> folder = TextAt(m_xmlDoc, "project.norvinfo.server.folderID");
    std::optional<std::string> content = TextAt(m_xmlDoc, "project.norvinfo.server.contentID");
    if (url && folder && content) {
      NorvServerUrl = Trim(*url);
      NorvServerFolderID = Trim(*folder);
      NorvServerContentID = Trim(*content);
    } else {
      NorvServerUrl.clear();
      NorvServerFolderID.clear();
      NorvServerContentID = "0";
    }
  }

  Step("index");
  IndexItem.clear();
  pugi::xml_node index = modXml::SelectNodeByPath(m_xmlDoc, "project.index");
  if (!index) {
    if (!prompt.Skip()) return false;
  } else {
    pugi::xml_attribute type = index.attribute("type");
    IndexType = type ? type.value() : "OL";
    Step("index.duration");
    if (pugi::xml_attribute d = index.attribute("duration")) {
      m_duration = d.value();
    } else if (!prompt.Skip()) {
      return false;
    }

    bool havePrev = false;
    double prevPos = 0;
    int n = 0;
    for (pugi::xml_node item : index.children()) {
      if (item.type() != pugi::node_element) continue;
      ++n;
      const std::string stepBase = "index.item(" + std::to_string(n) + ")";
      bool ok = true;
      std::string itemTitle, pos, recdate, url, size;

      Step(stepBase + ".title");
      if (pugi::xml_node t = item.child("title")) {
        itemTitle = plat::NodeText(t);
      } else {
        ok = false;
        if (!prompt.Skip()) return false;
      }

      Step(stepBase + ".pos");
      pugi::xml_node p = item.child("pos");
      std::optional<double> posValue = p ? ParseNumber(plat::NodeText(p)) : std::nullopt;
      if (posValue) {
        pos = Trim(plat::NodeText(p));
        if (*posValue >= 0) {
          const bool outOfOrder = havePrev && *posValue < prevPos;
          // Later entries are compared with this one even when it is dropped.
          prevPos = *posValue;
          havePrev = true;
          if (outOfOrder) {
            ok = false;
            if (!prompt.Skip()) return false;
          }
        }
      } else {
        ok = false;
        if (!prompt.Skip()) return false;
      }

      Step(stepBase + ".recdate");
      if (pugi::xml_node r = item.child("recdate")) {
        recdate = plat::NodeText(r);
      } else {
        ok = false;
        if (!prompt.Skip()) return false;
      }

      Step(stepBase + ".url");
      if (pos == "-1") {
        if (pugi::xml_node u = item.child("url")) {
          url = plat::NodeText(u);
        } else {
          ok = false;
          if (!prompt.Skip()) return false;
        }
      }
      // An inserted item's size is written by Save; reading it back keeps it
      // across a load and save.
      if (pugi::xml_node s = item.child("size")) size = plat::NodeText(s);

      if (ok) {
        AddIndex(itemTitle, pos, recdate, url, "", "", false, 0);
        IndexItem.back().size = size;
      }
    }
  }

  if (prompt.dirty) Save("");
  return true;
}

int CProjectFile::AddIndex(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                           std::string_view strUrl, std::string_view strLen, std::string_view strEnd, bool bSelected,
                           int iBefore) {
  InsertIndexItem(IndexItem, MakeIndexItem(strTitle, strPos, strDate, strUrl, strLen, strEnd, bSelected), iBefore);
  return 0;
}

int CProjectFile::RemoveIndex(int row) {
  RemoveIndexItem(IndexItem, row);
  return 0;
}

void CProjectFile::SetTitle(int row, std::string_view strTitle) { SetIndexTitle(IndexItem, row, strTitle); }

void CProjectFile::SetLastItem(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                               std::string_view strUrl, std::string_view, std::string_view, bool) {
  SetLastIndexItem(IndexItem, strTitle, strPos, strDate, strUrl);
}

bool CProjectFile::WriteDocument(const Written& values) {
  pugi::xml_node root = m_xmlDoc.DocumentElement();
  if (!root) return false;
  pugi::xml_node project = Ensure(root, "project");
  auto set = [&](std::string_view path, const std::string& text) {
    plat::SetNodeText(Ensure(project, path), text);
  };

  Step("abstract");
  for (auto [name, field] : {std::pair{"title", &title}, {"author", &Author}, {"manager", &Manager},
                             {"company", &company}, {"category", &Category}, {"keywords", &Keywords},
                             {"comments", &Comments}})
    set(std::string("abstract.") + name, modGlobal::StripTabs(*field));

  Step("configure");
  set("configure.template", template_);
  set("configure.photo", PhotoFile);
  SetFirstAttr(Ensure(project, "configure.photo"), "size", PhotoSize);
  set("configure.sound", SoundFile);
  SetFirstAttr(Ensure(project, "configure.sound"), "volume", SoundVolume);
  set("configure.showcursor", ShowCursor);
  if (values.realCursor) set("configure.realcursor", RealCursor);
  Step("configure.profile.audio");
  if (values.audioBitrate) set("configure.profile.audio.bitrate", AudioBitRate);
  Step("configure.profile.video");
  set("configure.profile.video.bitrate", VideoBitRate);
  set("configure.profile.video.size", videoSize);
  set("configure.profile.video.preview", VideoPreview);
  if (values.screenSize) {
    Step("configure.profile.screen");
    set("configure.profile.screen.size", MaxScreenSize);
  }
  if (values.screenNameAndServer) {
    set("configure.profile.screen.name", modEncoder::EncodeText(ScreenName));

    if (project.child("norvinfo")) {
      set("norvinfo.server.url", NorvServerUrl);
      set("norvinfo.server.folderID", NorvServerFolderID);
      set("norvinfo.server.contentID", NorvServerContentID);
    } else {
      Step("CreateNorvInfo");
      pugi::xml_node server = project.append_child("norvinfo").append_child("server");
      plat::SetNodeText(server.append_child("url"), NorvServerUrl);
      plat::SetNodeText(server.append_child("folderID"), NorvServerFolderID);
      plat::SetNodeText(server.append_child("contentID"), NorvServerContentID);
    }
  }

  Step("RemoveIndexNode");
  while (pugi::xml_node old = project.child("index")) project.remove_child(old);
  pugi::xml_node index = project.append_child("index");
  index.append_attribute("duration").set_value(m_duration.c_str());
  index.append_attribute("type").set_value(IndexType.c_str());

  // A duration of 0 means no media to measure against: nothing is dropped.
  const int64_t limit = CheckIndexPos && HasDuration() ? duration() : 0;
  std::vector<size_t> dropped;
  for (size_t i = 0; i < IndexItem.size(); ++i) {
    const CIndexItem& e = IndexItem[i];
    Step("index.item(" + std::to_string(i + 1) + ")");
    std::optional<double> pos = ParseNumber(e.pos);
    if (limit > 0 && pos && *pos >= static_cast<double>(limit)) {
      dropped.push_back(i);
      continue;
    }
    pugi::xml_node item = index.append_child("item");
    plat::SetNodeText(item.append_child("title"), modGlobal::StripTabs(e.title));
    plat::SetNodeText(item.append_child("recdate"), e.RecDate);
    plat::SetNodeText(item.append_child("pos"), e.pos);
    if (!e.Url.empty()) plat::SetNodeText(item.append_child("url"), e.Url);
    if (!e.size.empty()) plat::SetNodeText(item.append_child("size"), e.size);
  }
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) IndexItem.erase(IndexItem.begin() + *it);
  return true;
}

bool CProjectFile::WriteFormatted(const std::string& fileName, bool flatten, bool lineAfterDeclaration) {
  Step("prepare xmlBuf");
  std::string text;
  if (flatten) {
    // The player copy is made from a copy: the document keeps its project level.
    plat::XmlDocument flat;
    flat.Doc().reset(m_xmlDoc.Doc());
    pugi::xml_node root = flat.DocumentElement();
    if (pugi::xml_node project = root.child("project")) {
      for (pugi::xml_node c = project.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        root.insert_move_before(c, project);
        c = next;
      }
      root.remove_child(project);
    }
    text = OneTagPerLine(flat.Xml());
  } else {
    text = OneTagPerLine(m_xmlDoc.Xml());
  }

  Step("LoadXML xmlBuf");
  plat::XmlDocument formatted;
  plat::XmlDocument& target = flatten ? formatted : m_xmlDoc;
  if (!target.LoadXml(text, true)) {
    modDebug::ShowDebugMsg("The project text does not parse", "zqp.Save");
    return false;
  }

  Step("Save FileName");
  const std::string tmp = fileName + ".tmp";
  plat::XmlDocument check;
  // Also the line after the declaration, which the document does not keep,
  // where the file has one.
  const std::string written = lineAfterDeclaration ? OneTagPerLine(target.Xml()) : target.Xml();
  if (!plat::WriteFileAtomic(tmp, written) || !check.Load(tmp)) {
    Message("Save 'project.zqp' error!");
    return false;
  }
  // Renamed over the old file: it is replaced only by a complete new one,
  // which keeps the old one's permissions.
  plat::KeepModeOf(fileName, tmp);
  if (std::rename(tmp.c_str(), fileName.c_str()) != 0) {
    Message("Save 'project.zqp' error! The updated project is saved as 'project.zqp.tmp'");
    return false;
  }
  return true;
}

bool CProjectFile::Save(std::string_view fileNameView) {
  const std::string fileName = fileNameView.empty() ? m_fileName : plat::NormalizeSeparators(fileNameView);
  if (fileName.empty() || !WriteDocument({})) {
    modDebug::ShowDebugMsg("No project document", "zqp.Save");
    return false;
  }
  return WriteFormatted(fileName, false);
}

bool CProjectFile::SaveToXml(std::string_view fileNameView) {
  const std::string fileName = fileNameView.empty() ? m_fileName : plat::NormalizeSeparators(fileNameView);
  // No screen values and no upload target in the player copy.
  const Written values{.realCursor = true, .audioBitrate = true, .screenSize = false, .screenNameAndServer = false};
  if (fileName.empty() || !WriteDocument(values)) {
    modDebug::ShowDebugMsg("No project document", "zqp.Save");
    return false;
  }
  return WriteFormatted(fileName, true);
}

namespace modGlobal {

CProjectFile& CurrentProject() {
  static CProjectFile* project = new CProjectFile;  // lives as long as the program
  return *project;
}

}  // namespace modGlobal
