#include "appbase/media_zq.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/file_ops.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "appbase/project_file.h"
#include "appbase/project_media.h"
#include "appbase/project_session.h"
#include "appbase/time_text.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace modMediaZq {
namespace {

std::string KeyFrameList;

// The lines of the list that ListIndex writes at listPath; the file is
// deleted.  nullopt when it could not be made or read.
std::optional<std::vector<std::string>> ReadKeyList(const std::string& listPath, const std::string& media) {
  auto list = bindings::CoreLib().ListIndex;
  if (!list) return std::nullopt;
  ::unlink(listPath.c_str());
  list(listPath.c_str(), media.c_str());
  std::string text;
  const bool read = plat::ReadWholeFile(listPath, text);
  ::unlink(listPath.c_str());
  if (!read) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The first 50 characters (not bytes) and " ..." for a longer title.
std::string ShortTitle(const std::string& title) {
  size_t chars = 0, i = 0;
  while (i < title.size() && chars < 50) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    ++chars;
  }
  if (i >= title.size()) return title;
  return title.substr(0, i) + " ...";
}

bool Fail(const std::string& description) {
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgFixProjErr", "") + " (" + description + ")", ui::vbOKOnly,
             modLanguage::kProductName);
  return false;
}

// The whole numbers of a key-frame list (" t1 t2 ... "), as IsKeyFrameTime
// matches them.
std::unordered_set<std::string> KeyFrameTimes(const std::string& list) {
  std::unordered_set<std::string> out;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = list.find(' ', start);
    const size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > start) out.insert(list.substr(start, stop - start));
    start = stop + 1;
  }
  return out;
}

// As many lines of a message box as the screen shows with room for its
// caption, text and button.
size_t LinesOnAScreen() {
  constexpr size_t kWithoutScreen = 30, kAtLeast = 5;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return kWithoutScreen;
  const int lineHeight = std::max(1, QFontMetrics(QApplication::font()).lineSpacing());
  const int room = screen->availableGeometry().height() - 8 * lineHeight;
  return std::max<size_t>(kAtLeast, room > 0 ? static_cast<size_t>(room / lineHeight) : 0);
}

// The removed entries for the message: at most a screenful (one line of it
// saying how many more there are).
std::string RemovedList(const std::vector<std::string>& removed) {
  const size_t fit = LinesOnAScreen();
  const size_t shown = removed.size() <= fit ? removed.size() : fit - 1;
  std::string text;
  for (size_t i = 0; i < shown; ++i) text += removed[i];
  if (shown < removed.size()) {
    std::string more = modLanguage::GetLangText("frmCommon", "msgZqpIndexErrMore", "... and %d more");
    const size_t at = more.find("%d");
    if (at != std::string::npos) more.replace(at, 2, std::to_string(removed.size() - shown));
    text += more + "\n";
  }
  return text;
}

}  // namespace

std::optional<int32_t> GetLastKeyFrameTime(const appbase::ProjectSession& session) {
  const std::string& media = session.MediaFile();
  if (!plat::IsFile(media)) return -1;
  auto isEmpty = bindings::CoreLib().IsEmptyProject;
  if (!isEmpty || isEmpty(media.c_str()) != 0) return -1;
  const std::string folder = session.Folder().empty() ? plat::FolderOf(media) : session.Folder();
  auto lines = ReadKeyList(plat::PathJoin(folder, "media.key"), media);
  if (!lines || lines->empty()) return std::nullopt;
  std::optional<double> v = ParseNumber(lines->back());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<int32_t> GetLastKeyFrameTime() { return GetLastKeyFrameTime(appbase::ProjectSession::Program()); }

std::string GetKeyFrameList(std::string_view mediaFileView) {
  const std::string media = plat::NormalizeSeparators(mediaFileView);
  std::string out = " ";
  auto lines = ReadKeyList(plat::PathJoin(plat::FolderOf(media), "media.key"), media);
  if (lines)
    for (const std::string& l : *lines) out += l + " ";
  return out;
}

bool IsKeyFrameTime(int64_t time, bool bRefresh, std::string_view mediaFile) {
  if (KeyFrameList.empty() || bRefresh) KeyFrameList = GetKeyFrameList(mediaFile);
  return KeyFrameList.find(" " + std::to_string(time) + " ") != std::string::npos;
}

void ResetKeyFrameList() { KeyFrameList.clear(); }

bool RepairProjectIndex() {
  CProjectFile& project = modGlobal::CurrentProject();
  const std::string& media = modGlobal::MediaFile;
  auto& items = project.IndexItem;
  bool changed = false;

  for (const CIndexItem& e : items) {
    if (e.pos == "-1") continue;
    if (ParseNumber(e.pos) != std::optional<double>(0)) {
      project.AddIndex("----", "0", modGlobal::GetNowStr(), "", "", "", false, 1);
      changed = true;
    }
    break;
  }

  // Without a readable media file there are no key frames to hold the
  // entries against: none is removed.
  const bool haveMedia = plat::IsFile(media);
  if (haveMedia) KeyFrameList = GetKeyFrameList(media);
  if (haveMedia && KeyFrameList != " ") {
    // One pass over the entries against a set of the key frames: a project
    // of many thousand entries is repaired in moments.
    const std::unordered_set<std::string> keyFrames = KeyFrameTimes(KeyFrameList);
    std::vector<std::string> removed;
    std::vector<bool> gone(items.size(), false);
    for (size_t n = 0; n < items.size(); ++n) {
      std::optional<double> pos = ParseNumber(items[n].pos);
      if (pos && (*pos < 0 || keyFrames.count(std::to_string(static_cast<int64_t>(*pos))))) continue;
      gone[n] = true;
      removed.push_back("Slide " + std::to_string(n + 1) + " :  \"" + ShortTitle(items[n].title) + "\"\n");
    }
    if (!removed.empty()) {
      std::vector<CIndexItem> kept;
      kept.reserve(items.size() - removed.size());
      for (size_t n = 0; n < items.size(); ++n)
        if (!gone[n]) kept.push_back(std::move(items[n]));
      items = std::move(kept);
      changed = true;
      ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgZqpIndexErr", "") + "\n" + RemovedList(removed),
                 ui::vbOKOnly, modLanguage::kProductName);
    }
  }

  if (changed) {
    const std::string zqp = plat::PathJoin(modGlobal::ProjectFolder, "project.zqp");
    // The old index is kept before the repaired one replaces it.
    if (plat::IsFile(zqp) && !modGlobal::CopyFileTo(zqp, zqp + ".__")) return Fail("cannot back up " + zqp);
    modGlobal::SaveProject();
  }

  if (!haveMedia) return true;
  auto length = bindings::CoreLib().GetLength;
  if (!length) return Fail("libzqLib.so GetLength missing");
  const int32_t mediaLength = length(media.c_str());
  if (project.HasDuration() && mediaLength == project.duration()) return true;
  if (ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgZqpDurationErr", ""), ui::vbYesNo,
                 modLanguage::kProductName) != ui::vbYes)
    return false;
  if (!modGlobal::VerifyProjectMedia(media, true, false)) return false;
  project.set_duration(mediaLength);
  modGlobal::SaveProject();
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgRepairSucceed", ""), ui::vbOKOnly, modLanguage::kProductName);
  return true;
}

}  // namespace modMediaZq
