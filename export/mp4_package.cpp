#include "export/mp4_package.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/json.h"
#include "appbase/language.h"
#include "appbase/project_index.h"
#include "appbase/xml_utils.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/proc/process.h"

namespace fs = std::filesystem;

namespace zqexport {
namespace {

constexpr const char* kSection = "frmExportMp4";
// The outside programs work on our own movie; one that hangs is ended.
constexpr uint32_t kProgramWaitMs = 120000;
constexpr int64_t kSnapMs = 200;

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

bool StartsWithDots(const std::string& s) { return s.rfind("...", 0) == 0; }

// Runs a package program unseen in folder and waits for it; a run that
// does not end in time is ended.
void RunAndWait(const std::vector<std::string>& argv, const std::string& folder) {
  plat::Process p;
  if (!p.Start(argv, plat::StartOptions{true, folder})) return;
  if (!p.Wait(kProgramWaitMs)) {
    p.Terminate();
    p.Wait(5000);
  }
}

}  // namespace

KeyframeList ReadKeyframeList(const std::string& path) {
  KeyframeList list;
  std::string text;
  if (!plat::IsFile(path) || !plat::ReadWholeFile(path, text)) return list;
  list.exists = true;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string line = Trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (line.empty()) break;
    double seconds = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), seconds);
    if (ec != std::errc() || end != line.data() + line.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 1e9)
      return list;
    list.times.push_back(RoundHalfEven(seconds * 1000.0));
  }
  list.valid = !list.times.empty();
  return list;
}

void FixIndexTimes(std::vector<CIndexItem>& items, const std::vector<int64_t>& t) {
  const size_t k = t.size();
  if (k < 2) return;
  for (size_t i = 1; i < items.size(); ++i) {
    const int64_t p = static_cast<int64_t>(LeadingNumber(items[i].pos));
    size_t l = 1;
    while (l < k - 1 && t[l] <= p) ++l;
    const int64_t moved = t[l] - p <= kSnapMs ? t[l] : t[l - 1];
    items[i].pos = std::to_string(moved);
  }
}

void RemoveInsertedItems(CProjectFile& project) {
  for (int n = static_cast<int>(project.IndexItem.size()); n >= 1; --n)
    if (!project.IndexItem[n - 1].Url.empty()) project.RemoveIndex(n);
}

std::string ConfigScript(const CProjectFile& copy, const std::string& indexType, Size out) {
  using JSON::JsonValue;
  auto config = JSON::NewObject();
  config->Add("title", copy.title);
  config->Add("poster", "cover.jpg");
  auto author = JSON::NewObject();
  author->Add("name", copy.Author);
  author->Add("photo", "author.png");
  config->Add("author", author);
  config->Add("width", out.width);
  config->Add("height", out.height);
  config->Add("hideSN", indexType == "OL" ? 0 : 1);
  config->Add("duration", CTime::GetString(copy.duration(), "sec"));
  auto src = JSON::NewArray();
  auto movie = JSON::NewObject();
  movie->Add("src", "media.mp4");
  auto size = JSON::NewObject();
  size->Add("width", out.width);
  size->Add("height", out.height);
  movie->Add("size", size);
  src->push_back(movie);
  config->Add("src", src);
  auto index = JSON::NewArray();
  int id = 0;
  for (const CIndexItem& item : copy.IndexItem) {
    const std::string number = std::to_string(++id);
    const bool indent = StartsWithDots(item.title);
    auto entry = JSON::NewObject();
    entry->Add("id", number);
    entry->Add("time", item.pos);
    entry->Add("title", indent ? item.title.substr(3) : item.title);
    entry->Add("indent", indent ? "1" : "0");
    entry->Add("sn", number);
    index->push_back(entry);
  }
  config->Add("index", index);
  // The JSON writer escapes quotes, line breaks and every character outside
  // 32..126, so any title makes a valid script literal.
  return "var config = " + JSON::ToJsonString(config);
}

std::string QuizScript() {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"submit", "quiz_submit"},           {"continue", "quiz_continue"},
      {"bypass", "quiz_bypass"},           {"right", "quiz_right"},
      {"choose", "quiz_choose"},           {"hide", "quiz_hide"},
      {"quizResizer", "quiz_quizResizer"}, {"wrongAnswer", "quiz_wrongAnswer"},
      {"showAnswer", "quiz_showAnswer"},
  };
  auto lang = JSON::NewObject();
  for (const auto& [key, textKey] : kTexts) lang->Add(key, modLanguage::GetLangText(kSection, textKey));
  return "var quiz = [];var quizLang = " + JSON::ToJsonString(lang) + ";";
}

std::string PackageProgram(const std::string& name) {
  const std::string own = plat::PathJoin(plat::ProgramFolder(), name);
  return plat::IsFile(own) ? own : name;
}

bool CopyMp4Folder(const std::string& outFolder, const CProjectFile& project, std::string& error) {
  modDebug::DebugStep = "Copy mp4 folder";
  const std::string templ = plat::PathJoin(plat::ProgramFolder(), "mp4");
  std::error_code ec;
  fs::create_directories(outFolder, ec);
  if (!ec)
    fs::copy(templ, outFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "Cannot copy " + templ + " to " + outFolder + ": " + ec.message();
    return false;
  }
  const std::string author = plat::PathJoin(outFolder, "author.png");
  modGlobal::MoveFileTo(plat::PathJoin(outFolder, "author_120.png"), author, true);
  // The photo's name comes from the project file: it must name a file of
  // the project folder.
  const std::string photo = plat::PathInFolder(modGlobal::ProjectFolder, project.PhotoFile);
  if (!photo.empty() && plat::IsFile(photo) && bindings::CoreLib().DrawImageToFit)
    bindings::CoreLib().DrawImageToFit(author.c_str(), photo.c_str());
  return true;
}

PackageResult BuildMp4Package(const std::string& outFolder, Size out, const CProjectFile& project) {
  PackageResult result;
  auto fail = [&](PackageEnd end) {
    // What is left must not pass for a finished package.
    modGlobal::RemoveFile(plat::PathJoin(outFolder, "index.html"));
    result.end = end;
    return result;
  };
  auto error = [&](std::string description) {
    result.end = PackageEnd::Error;
    result.error = std::move(description);
    return result;
  };

  modDebug::DebugStep = "Generate cover.jpg";
  const std::string projectXml = plat::PathJoin(outFolder, "project.xml");
  if (!modGlobal::CopyFileTo(plat::PathJoin(modGlobal::ProjectFolder, modGlobal::ProjectFileName), projectXml))
    return error("Cannot copy the project file to " + projectXml);
  CProjectFile copy;
  if (!copy.Load(projectXml)) return error("Cannot load " + projectXml);
  const std::string size = std::to_string(out.width) + "x" + std::to_string(out.height);
  RunAndWait({PackageProgram("ffmpeg"), "-nostdin", "-v", "error", "-y", "-i", "media.mp4", "-ss", "0.1",
              "-vframes", "1", "-s", size, "-f", "image2", "cover.jpg"},
             outFolder);
  if (!plat::IsFile(plat::PathJoin(outFolder, "cover.jpg"))) return fail(PackageEnd::CoverFailed);

  modDebug::DebugStep = "Generate keyframe.txt";
  const std::string keyframes = plat::PathJoin(outFolder, "keyframe.txt");
  RunAndWait({PackageProgram("Keyrell"), plat::PathJoin(outFolder, "media.mp4"), keyframes}, plat::ProgramFolder());
  const KeyframeList list = ReadKeyframeList(keyframes);
  if (!list.exists) return fail(PackageEnd::KeyframeFailed);

  modDebug::DebugStep = "Remove inserted file";
  RemoveInsertedItems(copy);

  modDebug::DebugStep = "Check and Fix Index time";
  if (!list.valid) return error("The key-frame list " + keyframes + " holds no key-frame time");
  FixIndexTimes(copy.IndexItem, list.times);

  modDebug::DebugStep = "Generate config.js";
  if (!plat::WriteFileAtomic(plat::PathJoin(outFolder, "config.js"), ConfigScript(copy, project.IndexType, out)))
    return error("Cannot write config.js");
  if (!plat::WriteFileAtomic(plat::PathJoin(outFolder, "ques_config.js"), QuizScript()))
    return error("Cannot write ques_config.js");

  modDebug::DebugStep = "Delete tmp file";
  modGlobal::RemoveFile(projectXml);
  modGlobal::RemoveFile(keyframes);

  const std::string page = plat::PathJoin(outFolder, "index.html");
  std::string html;
  if (!plat::IsFile(page) || !plat::ReadWholeFile(page, html)) return error("File not found: " + page);
  const std::string version = modZqpXml::GetXmlRootAttr(plat::PathJoin(plat::ProgramFolder(), "default.zqp"));
  html += "\n<!-- Quorvel " + version + " --!>";
  if (!plat::WriteFileAtomic(page, html)) return error("Cannot write " + page);
  result.end = PackageEnd::Success;
  return result;
}

}  // namespace zqexport
